// Which nodes are offered as serial devices, from facts given by hand, and
// the facts read from a scratch folder that stands for / (its dev and sys
// hold plain files and links, so no device is there to be opened).
#include "platform/serial_nodes.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// hasSerialHardware asks in a fixed order: a name that does not start with ttyS passes at once,
// then a readable type decides alone, and the parent counts only when the type is empty. ttyS2
// pins that order: its type "0" rejects it although its parent "00:05" would have let it through.
TEST(SerialNodes, ATtySNodeCountsOnlyWithHardwareBehindIt) {
  struct Case {
    TtyNode node;
    bool hardware;
  };
  // Each node gives only name, uartType and parent, in that order; the other members keep their
  // empty defaults.
  const Case cases[] = {
      {{"ttyS0", "4", "00:04"}, true},        // a 16550A found by the firmware
      {{"ttyS1", "0", "serial8250"}, false},  // room made, no UART
      {{"ttyS2", "0", "00:05"}, false},       // the kind tells first
      {{"ttyS4", "", "0000:05:00.0"}, true},  // kind unreadable: a PCI card
      {{"ttyS3", "", "serial8250"}, false},
      {{"ttyS5", "", ""}, false},  // sysfs tells nothing
      {{"ttyUSB0", "", ""}, true},
      {{"ttyACM0", "", ""}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.node.name);
    EXPECT_EQ(hasSerialHardware(c.node), c.hardware);
  }
}

// Both lists are given out of order, since the two are sorted separately before they are joined.
// ttyS0 and ttyS2 drop out through their type "0".
TEST(SerialNodes, TheNamesByIdComeFirstThenTheNodesWithHardware) {
  SerialNodes nodes;
  nodes.byId = {"usb-FTDI_B-if00-port0", "usb-FTDI_A-if00-port0"};
  nodes.ttys = {{"ttyUSB1", "", ""},
                {"ttyS0", "0", "serial8250"},
                {"ttyS1", "4", "00:04"},
                {"ttyACM0", "", ""},
                {"ttyS2", "0", "serial8250"}};
  EXPECT_EQ(
      serialDevicesAmong(nodes),
      (std::vector<std::string>{"/dev/serial/by-id/usb-FTDI_A-if00-port0",
                                "/dev/serial/by-id/usb-FTDI_B-if00-port0",
                                "/dev/ttyACM0", "/dev/ttyS1", "/dev/ttyUSB1"}));
  EXPECT_TRUE(serialDevicesAmong({}).empty());
}

// ttyS1 has hardware but is passed over for its name, and the by-id name is not consulted at all.
TEST(SerialNodes, TheFirstUsbDeviceIsTheFirstUsbNodeByName) {
  SerialNodes nodes;
  nodes.byId = {"usb-FTDI_A-if00-port0"};
  nodes.ttys = {
      {"ttyS1", "4", "00:04"}, {"ttyUSB1", "", ""}, {"ttyUSB0", "", ""}};
  EXPECT_EQ(firstUsbDevice(nodes), "/dev/ttyUSB0");
  // Added last yet expected first: the paths are sorted, and "ttyACM0" comes before "ttyUSB0".
  nodes.ttys.push_back({"ttyACM0", "", ""});
  EXPECT_EQ(firstUsbDevice(nodes), "/dev/ttyACM0");
  nodes.ttys = {{"ttyS0", "4", "00:04"}};
  EXPECT_EQ(firstUsbDevice(nodes), "");
}

TEST(SerialNodes, AreReadFromDevAndSysfsUnderTheRoot) {
  const fs::path root = fs::path(testing::TempDir()) / "zolmar-nodes";
  // A run that stopped early may have left its folder behind, and create_symlink throws when the
  // link's name is already taken.
  fs::remove_all(root);
  fs::create_directories(root / "dev/serial/by-id");
  // tty1 and console match none of the prefixes looked for, so three of these five names should
  // come back.
  for (const char* name : {"ttyS0", "ttyS1", "ttyUSB0", "tty1", "console"}) {
    std::ofstream(root / "dev" / name) << "";
  }
  std::ofstream(root / "dev/serial/by-id/usb-FTDI-if00-port0") << "";
  const fs::path tty = root / "sys/class/tty";
  fs::create_directories(tty / "ttyS0");
  fs::create_directories(tty / "ttyS1");
  fs::create_directories(root / "sys/devices/pnp0/00:04");
  fs::create_directories(root / "sys/devices/platform/serial8250");
  // ttyS1 gets no type file, which leaves its parent alone to decide about it.
  std::ofstream(tty / "ttyS0/type") << "4\n";
  fs::create_symlink("../../../devices/pnp0/00:04", tty / "ttyS0/device");
  fs::create_symlink("../../../devices/platform/serial8250",
                     tty / "ttyS1/device");
  // Since Linux 6.5 the serial core's own devices (bus serial-base, drivers
  // port and ctrl) stand between the tty and the device that found it.
  const fs::path pnp = root / "sys/devices/pnp0/00:04";
  // The walk for the driver starts at 00:04:0.0, goes on to 00:04:0 and reaches 00:04 as the third
  // of the four levels it may look at.
  fs::create_directories(pnp / "00:04:0/00:04:0.0");
  fs::create_directories(root / "sys/bus/serial-base/drivers/port");
  fs::create_directories(root / "sys/bus/pnp/drivers/serial");
  fs::create_symlink(root / "sys/bus/serial-base",
                     pnp / "00:04:0/00:04:0.0/subsystem");
  // Without the check of the subsystem link, the walk would stop here and report "port" as the
  // driver.
  fs::create_symlink(root / "sys/bus/serial-base/drivers/port",
                     pnp / "00:04:0/00:04:0.0/driver");
  fs::create_symlink(root / "sys/bus/pnp/drivers/serial", pnp / "driver");
  // The link has to go before it can be made anew, now to the deeper device.
  fs::remove(tty / "ttyS0/device");
  fs::create_symlink(pnp / "00:04:0/00:04:0.0", tty / "ttyS0/device");
  // A USB adapter: its port, the interface, the USB device with its ids.
  const fs::path usb = root / "sys/devices/pci0000:00/usb1/1-1";
  fs::create_directories(usb / "1-1:1.0/ttyUSB0");
  fs::create_directories(root / "sys/bus/usb-serial/drivers/ftdi_sio");
  fs::create_symlink(root / "sys/bus/usb-serial/drivers/ftdi_sio",
                     usb / "1-1:1.0/ttyUSB0/driver");
  // These files lie two folders above the tty's device, so the ids are found at the third level,
  // while the driver is already found at the first.
  std::ofstream(usb / "idVendor") << "0403\n";
  std::ofstream(usb / "idProduct") << "6001\n";
  std::ofstream(usb / "manufacturer") << "FTDI\n";
  std::ofstream(usb / "product") << "FT232R USB UART\n";
  fs::create_directories(tty / "ttyUSB0");
  fs::create_symlink(usb / "1-1:1.0/ttyUSB0", tty / "ttyUSB0/device");
  // A plain file has no link target to read, so only a link whose target ends in "ttyUSB0" can tie
  // the by-id name to that node.
  fs::remove(root / "dev/serial/by-id/usb-FTDI-if00-port0");
  fs::create_symlink("../../ttyUSB0",
                     root / "dev/serial/by-id/usb-FTDI-if00-port0");

  const SerialNodes nodes = serialNodesUnder(root.string());
  EXPECT_EQ(nodes.byId, std::vector<std::string>{"usb-FTDI-if00-port0"});
  // Stops the test on a wrong count, because the lines below index up to ttys[2].
  ASSERT_EQ(nodes.ttys.size(), 3u);
  EXPECT_EQ(nodes.ttys[0].name, "ttyS0");
  EXPECT_EQ(nodes.ttys[0].uartType, "4");
  // The parent is the last part of the device link itself, so it names the serial core's device
  // and not 00:04, where the driver was found.
  EXPECT_EQ(nodes.ttys[0].parent, "00:04:0.0");
  EXPECT_EQ(nodes.ttys[0].driver, "serial");
  EXPECT_EQ(nodes.ttys[0].usbVendor, "");
  EXPECT_EQ(nodes.ttys[1].name, "ttyS1");
  EXPECT_EQ(nodes.ttys[1].uartType, "");
  EXPECT_EQ(nodes.ttys[1].parent, "serial8250");
  EXPECT_EQ(nodes.ttys[2].name, "ttyUSB0");
  EXPECT_EQ(nodes.ttys[2].driver, "ftdi_sio");
  EXPECT_EQ(nodes.ttys[2].byId, "usb-FTDI-if00-port0");
  EXPECT_EQ(portFactsOf(nodes.ttys[2]).device, "/dev/ttyUSB0");
  EXPECT_EQ(portFactsOf(nodes.ttys[2]).name, "FT232R USB UART");
  EXPECT_EQ(portFactsOf(nodes.ttys[2]).manufacturer, "FTDI");
  EXPECT_EQ(portFactsOf(nodes.ttys[2]).usbId, "0403:6001");
  EXPECT_EQ(portFactsOf(nodes.ttys[2]).byId,
            "/dev/serial/by-id/usb-FTDI-if00-port0");
  // ttyS1 is missing because its type is empty and its parent is serial8250.
  EXPECT_EQ(serialDevicesAmong(nodes),
            (std::vector<std::string>{"/dev/serial/by-id/usb-FTDI-if00-port0",
                                      "/dev/ttyS0", "/dev/ttyUSB0"}));
  fs::remove_all(root);
}

// A USB adapter by what it says of itself, a UART by its kind.
TEST(SerialNodes, TellWhatEachPortIs) {
  struct Case {
    TtyNode node;
    std::string name;
    std::string usbId;
  };
  // The USB vendor id, not the node's name, makes portFactsOf take the product as the name and
  // join the ids as "2341:0043".
  TtyNode adapter{"ttyACM0", "", "1-1:1.0"};
  adapter.usbVendor = "2341";
  adapter.usbProduct = "0043";
  adapter.product = "Arduino Uno";
  // The type is an index into a table of 15 entries: 4 gives "16550A" and 1 gives "8250", while 40
  // lies past the end and is reported by its number. An empty type gives an empty name.
  const Case cases[] = {
      {{"ttyS0", "4", "00:04"}, "16550A UART", ""},
      {{"ttyS1", "1", "00:05"}, "8250 UART", ""},
      {{"ttyS4", "40", "0000:05:00.0"}, "UART of kind 40", ""},
      {{"ttyS5", "", "0000:05:00.0"}, "", ""},
      {adapter, "Arduino Uno", "2341:0043"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.node.name);
    const SerialPortFacts facts = portFactsOf(c.node);
    EXPECT_EQ(facts.device, "/dev/" + c.node.name);
    EXPECT_EQ(facts.name, c.name);
    EXPECT_EQ(facts.usbId, c.usbId);
    // No node here has a by-id name, and the bare folder path must not be reported in its place.
    EXPECT_EQ(facts.byId, "");
  }
}

}  // namespace
