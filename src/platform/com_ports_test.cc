// The COM ports of a Windows machine from the system's answers given by
// hand: Wine keeps no device-setup entry for its ports.
#include "platform/com_ports.h"

#include <gtest/gtest.h>

namespace {

TEST(ComPorts, TheUsbIdsOfAHardwareId) {
  struct Case {
    const char* hardwareId;
    const char* usbId;
  };
  const Case cases[] = {
      {"USB\\VID_0403&PID_6001&REV_0600", "0403:6001"},
      {"FTDIBUS\\COMPORT&VID_0403&PID_6015", "0403:6015"},
      {"usb\\vid_067B&pid_2303", "067b:2303"},
      {"ACPI\\PNP0501", ""},
      {"USB\\VID_0403", ""},
      {"USB\\VID_04G3&PID_6001", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hardwareId);
    EXPECT_EQ(usbIdOfHardwareId(c.hardwareId), c.usbId);
  }
}

// The registry's ports in the order of their numbers, each with its
// Device Manager entry; the entries of other ports (a printer port, one
// not present) are left out.
TEST(ComPorts, TheRegistrysPortsWithTheirDeviceManagerNames) {
  const std::vector<SerialPortFacts> ports = comPortsOf(
      {"COM10", "COM7", "COM1", "COM7"},
      {{"LPT1", "Printer Port (LPT1)", "(Standard port types)", "", "Parport"},
       {"com7", "USB Serial Port (COM7)", "FTDI",
        "FTDIBUS\\COMPORT&VID_0403&PID_6001", "FTDIBUS"},
       {"COM1", "Communications Port (COM1)", "(Standard port types)",
        "ACPI\\PNP0501", "Serial"}});
  ASSERT_EQ(ports.size(), 3u);
  EXPECT_EQ(ports[0].device, "COM1");
  EXPECT_EQ(ports[0].name, "Communications Port (COM1)");
  EXPECT_EQ(ports[0].usbId, "");
  EXPECT_EQ(ports[0].driver, "Serial");
  EXPECT_EQ(ports[1].device, "COM7");
  EXPECT_EQ(ports[1].name, "USB Serial Port (COM7)");
  EXPECT_EQ(ports[1].manufacturer, "FTDI");
  EXPECT_EQ(ports[1].usbId, "0403:6001");
  EXPECT_EQ(ports[1].driver, "FTDIBUS");
  EXPECT_EQ(ports[2].device, "COM10");
  EXPECT_EQ(ports[2].name, "");
  for (const SerialPortFacts& port : ports) EXPECT_TRUE(port.listed);
}

}  // namespace
