// The serial ports of the machine and the devices COM1 to COM4 name, as
// the system describes them, for the user to choose from. Gathered without
// opening any device: from sysfs, /dev and the process table on Linux,
// from the registry's list of serial ports and the device-setup interface
// on Windows. What the user is shown of it is the download room's
// (port_listing.h).
//
// Two implementations: serial_ports-posix.cc and serial_ports-win32.cc,
// which share the two plain helpers of serial_ports.cc.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/serial_refusal.h"

/// One device, and what the system says it is. Every text is empty where
/// the system says nothing.
struct SerialPortFacts {
  std::string device;  ///< as ZOLMAR_COMn takes it: "/dev/ttyUSB0", "COM7"
  /// Whether the system lists it as a serial port; a device that only a
  /// COM port names (a pseudo-terminal, a file) is not.
  bool listed = true;
  std::string name;          ///< "USB Serial Port (COM7)", "FT232R USB UART",
                             ///< "16550A UART", "pseudo-terminal"
  std::string manufacturer;  ///< "FTDI"
  std::string usbId;         ///< the USB vendor and product, "0403:6001"
  std::string driver;        ///< "ftdi_sio", "FTDIBUS"
  std::string byId;          ///< its /dev/serial/by-id/ path (Linux)
  /// Who has it now, where the system tells without opening it.
  std::vector<DeviceHolder> holders;
  std::string lockFile;  ///< the lock file through which the holder has it
};

/// What COM port n names now.
struct ComPortNaming {
  std::string device;  ///< as the user names it: "/dev/ttyS0", "COM1"
  bool named = false;  ///< by ZOLMAR_COMn, not by default
  /// The index in SerialPortsFound::ports of the device it opens; -1 when
  /// no device is there.
  int port = -1;
  /// With no device there: a node is, with no hardware behind it (a ttyS
  /// node with no UART).
  bool nodeWithoutHardware = false;
};

/// Every serial port of the machine (listed), then the devices that COM
/// ports name and the system does not list; and what each COM port names.
struct SerialPortsFound {
  UserTerms terms = UserTerms::kPosixShell;
  std::string searched;  ///< where the serial ports were looked for
  std::vector<SerialPortFacts> ports;
  std::array<ComPortNaming, 4> comPorts;
};

/// The index of the port whose device is `device`; -1 when none is.
int portIndexOf(const std::vector<SerialPortFacts>& ports,
                const std::string& device);

/// Adds a device there that the system does not list as a serial port, for
/// a COM port that names it; its index.
int addUnlistedPort(std::vector<SerialPortFacts>& ports,
                    SerialPortFacts device);

/// What the system shows now. Opens no device.
SerialPortsFound lookForSerialPorts();
