/*
 * Checks the listing and the notice as whole texts, so order, separators and line ends all count.
 * Small builders make the facts by hand, and no real device is needed. A case starts from found(),
 * which gives COM1 to COM4 default names, and then wraps it in naming() to point single COM ports
 * elsewhere.
 */
#include "download/port_listing.h"

#include <gtest/gtest.h>

namespace {

SerialPortFacts usbAdapter() {
  SerialPortFacts port;
  port.device = "/dev/ttyUSB0";
  port.name = "FT232R USB UART";
  port.manufacturer = "FTDI";
  port.usbId = "0403:6001";
  port.driver = "ftdi_sio";
  port.byId = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A5-if00-port0";
  return port;
}

// Has no maker, USB id or by-id path, so its line also shows that absent facts leave no stray
// separator.
SerialPortFacts uart(std::vector<DeviceHolder> holders = {}) {
  SerialPortFacts port;
  port.device = "/dev/ttyS0";
  port.name = "16550A UART";
  port.driver = "serial";
  port.holders = std::move(holders);
  return port;
}

SerialPortFacts pseudoTerminal(std::string lockFile = "") {
  SerialPortFacts port;
  port.device = "/dev/pts/3";
  port.listed = false;
  port.name = "pseudo-terminal";
  // The holder comes only with a lock file; without one the device is unheld.
  if (!lockFile.empty()) port.holders = {{812, "minicom"}};
  port.lockFile = std::move(lockFile);
  return port;
}

/// COM1 to COM4 as the defaults name them on Linux, none of them there.
SerialPortsFound found(std::vector<SerialPortFacts> ports) {
  SerialPortsFound found;
  found.searched = "/dev/ttyUSB*";
  found.ports = std::move(ports);
  for (int n = 1; n <= 4; ++n) {
    // Only the device is set. The expected "missing" lines rely on the default `port` being
    // negative and the default `named` being false.
    found.comPorts[n - 1].device = "/dev/ttyS" + std::to_string(n - 1);
  }
  return found;
}

// Takes and returns the facts by value, so calls can be nested, one for each COM port. `n` counts
// from 1, while `port` is an index into `found.ports` from 0, or -1 for a device that is not
// there.
SerialPortsFound naming(SerialPortsFound found, int n, std::string device,
                        bool named, int port, bool nodeOnly = false) {
  found.comPorts[n - 1] = {std::move(device), named, port, nodeOnly};
  return found;
}

TEST(PortListing, OneLineADeviceWithWhatItIsItsComPortsAndItsHolder) {
  struct Case {
    const char* what;
    SerialPortsFound found;
    std::string lines;
  };
  // Leaves out /dev/ttyS0, since the cases that use this text point COM1 at a device that is
  // there.
  const std::string missing =
      "/dev/ttyS1: missing; COM2 by default\n"
      "/dev/ttyS2: missing; COM3 by default\n"
      "/dev/ttyS3: missing; COM4 by default\n";
  // Ends without a line break so that a case can add the COM port that names the adapter.
  const std::string adapter =
      "/dev/ttyUSB0: FT232R USB UART, FTDI, USB 0403:6001, driver ftdi_sio; "
      "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A5-if00-port0";
  // In the pseudo-terminal case COM3 no longer names /dev/ttyS2, so that device gets no missing
  // line. In the last case COM1, COM2 and COM4 share one line, placed before that of COM3 because
  // COM1 comes first.
  const Case cases[] = {
      {"the defaults, the first one there and held",
       naming(found({uart({{610, "agetty"}}), usbAdapter()}), 1, "/dev/ttyS0",
              false, 0),
       "/dev/ttyS0: 16550A UART, driver serial; COM1 by default; held by "
       "process 610 (agetty)\n" +
           adapter + "\n" + missing},
      {"a variable names the adapter through its by-id link",
       naming(found({uart(), usbAdapter()}), 1,
              "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A5-if00-port0", true,
              1),
       "/dev/ttyS0: 16550A UART, driver serial\n" + adapter +
           "; COM1 by ZOLMAR_COM1\n" + missing},
      {"a pseudo-terminal held through a lock file, named twice",
       naming(naming(found({pseudoTerminal("/run/lock/LCK..pts_3")}), 1,
                     "/dev/pts/3", true, 0),
              3, "/dev/pts/3", true, 0),
       "/dev/pts/3: pseudo-terminal; COM1 by ZOLMAR_COM1, COM3 by "
       "ZOLMAR_COM3; held by process 812 (minicom) through the lock file "
       "/run/lock/LCK..pts_3\n"
       "/dev/ttyS1: missing; COM2 by default\n"
       "/dev/ttyS3: missing; COM4 by default\n"},
      {"the same missing device named by several, a node with no UART",
       naming(naming(naming(naming(found({}), 1, "/nonexistent", true, -1), 2,
                            "/nonexistent", true, -1),
                     3, "/dev/ttyS2", false, -1, true),
              4, "/nonexistent", true, -1),
       "/nonexistent: missing; COM1 by ZOLMAR_COM1, COM2 by ZOLMAR_COM2, "
       "COM4 by ZOLMAR_COM4\n"
       "/dev/ttyS2: missing: no serial hardware behind the node; COM3 by "
       "default\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(portListing(c.found), c.lines);
  }
}

// What the system does not say is left out; a device it says nothing of is
// still named as a serial port, or as none when it does not list it.
TEST(PortListing, SaysOnlyWhatTheSystemTells) {
  // `listed` keeps its default, which has to be true for the line to read "serial port" and not
  // the text for an unlisted device.
  SerialPortFacts bare;
  bare.device = "COM3";
  SerialPortFacts managed = bare;
  managed.device = "COM7";
  managed.name = "USB Serial Port (COM7)";
  managed.usbId = "0403:6001";
  managed.driver = "FTDIBUS";
  SerialPortFacts file = bare;
  file.device = "NUL";
  file.listed = false;
  SerialPortsFound windows = found({bare, managed, file});
  windows.terms = UserTerms::kWindowsCmd;
  // Replaces all four Linux names set by found(). COM1 and COM4 name the same missing device, one
  // by default and one by variable, and must end up on one line. No COM port names index 0, so the
  // line of COM3 ends after what it is.
  windows.comPorts = {{{"COM1", false, -1},
                       {"COM7", true, 1},
                       {"NUL", true, 2},
                       {"COM1", true, -1}}};
  EXPECT_EQ(portListing(windows),
            "COM3: serial port\n"
            "COM7: USB Serial Port (COM7), USB 0403:6001, driver FTDIBUS; "
            "COM2 by ZOLMAR_COM2\n"
            "NUL: not a serial port the system lists; COM3 by ZOLMAR_COM3\n"
            "COM1: missing; COM1 by default, COM4 by ZOLMAR_COM4\n");
  // Two of the three devices are listed, which is enough to keep the notice empty.
  EXPECT_EQ(noSerialPortNotice(windows), "");
}

// With no serial port, a notice says where they were looked for; a device
// only a COM port names is no serial port of the machine.
TEST(PortListing, NoSerialPortIsNoticed) {
  // The pseudo-terminal is in `found.ports` and COM1 names it, yet the notice still appears
  // because `listed` is false.
  EXPECT_EQ(noSerialPortNotice(
                naming(found({pseudoTerminal()}), 1, "/dev/pts/3", true, 0)),
            "no serial device found (looked for /dev/ttyUSB*): plug the "
            "adapter in");
  // `terms` changes the wording as well as the place: "serial port" and "looked in" here, "serial
  // device" and "looked for" above.
  SerialPortsFound windows = found({});
  windows.terms = UserTerms::kWindowsCmd;
  windows.searched = "HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM";
  EXPECT_EQ(noSerialPortNotice(windows),
            "no serial port found (looked in "
            "HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM): plug the adapter in");
  // A listed port silences the notice even though no COM port points to it by index.
  EXPECT_EQ(noSerialPortNotice(found({uart()})), "");
}

}  // namespace
