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

TEST(SerialNodes, ATtySNodeCountsOnlyWithHardwareBehindIt) {
  struct Case {
    TtyNode node;
    bool hardware;
  };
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

TEST(SerialNodes, TheFirstUsbDeviceIsTheFirstUsbNodeByName) {
  SerialNodes nodes;
  nodes.byId = {"usb-FTDI_A-if00-port0"};
  nodes.ttys = {
      {"ttyS1", "4", "00:04"}, {"ttyUSB1", "", ""}, {"ttyUSB0", "", ""}};
  EXPECT_EQ(firstUsbDevice(nodes), "/dev/ttyUSB0");
  nodes.ttys.push_back({"ttyACM0", "", ""});
  EXPECT_EQ(firstUsbDevice(nodes), "/dev/ttyACM0");
  nodes.ttys = {{"ttyS0", "4", "00:04"}};
  EXPECT_EQ(firstUsbDevice(nodes), "");
}

TEST(SerialNodes, AreReadFromDevAndSysfsUnderTheRoot) {
  const fs::path root = fs::path(testing::TempDir()) / "zolmar-nodes";
  fs::remove_all(root);
  fs::create_directories(root / "dev/serial/by-id");
  for (const char* name : {"ttyS0", "ttyS1", "ttyUSB0", "tty1", "console"}) {
    std::ofstream(root / "dev" / name) << "";
  }
  std::ofstream(root / "dev/serial/by-id/usb-FTDI-if00-port0") << "";
  const fs::path tty = root / "sys/class/tty";
  fs::create_directories(tty / "ttyS0");
  fs::create_directories(tty / "ttyS1");
  fs::create_directories(root / "sys/devices/pnp0/00:04");
  fs::create_directories(root / "sys/devices/platform/serial8250");
  std::ofstream(tty / "ttyS0/type") << "4\n";
  fs::create_symlink("../../../devices/pnp0/00:04", tty / "ttyS0/device");
  fs::create_symlink("../../../devices/platform/serial8250",
                     tty / "ttyS1/device");

  const SerialNodes nodes = serialNodesUnder(root.string());
  EXPECT_EQ(nodes.byId, std::vector<std::string>{"usb-FTDI-if00-port0"});
  ASSERT_EQ(nodes.ttys.size(), 3u);
  EXPECT_EQ(nodes.ttys[0].name, "ttyS0");
  EXPECT_EQ(nodes.ttys[0].uartType, "4");
  EXPECT_EQ(nodes.ttys[0].parent, "00:04");
  EXPECT_EQ(nodes.ttys[1].name, "ttyS1");
  EXPECT_EQ(nodes.ttys[1].uartType, "");
  EXPECT_EQ(nodes.ttys[1].parent, "serial8250");
  EXPECT_EQ(nodes.ttys[2].name, "ttyUSB0");
  EXPECT_EQ(serialDevicesAmong(nodes),
            (std::vector<std::string>{"/dev/serial/by-id/usb-FTDI-if00-port0",
                                      "/dev/ttyS0", "/dev/ttyUSB0"}));
  fs::remove_all(root);
}

}  // namespace
