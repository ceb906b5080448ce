// The COM ports of a Windows machine, put together from what two parts of
// the system tell: the registry's list of serial ports
// (HARDWARE\DEVICEMAP\SERIALCOMM, which every serial driver fills in, a
// USB adapter's too: the names alone) and the device-setup interface's
// entries of the class Ports (the Device Manager's names, "USB Serial Port
// (COM7)", the maker, the hardware id and the driver's service). Only the
// registry's ports are taken: the class Ports holds the printer ports too.
// Pure functions, no system calls, so that what Wine does not show (it
// keeps no device-setup entry for its ports) is tested with entries given
// by hand, on every system.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/serial_ports.h"

/// One device of the class Ports as the device-setup interface gives it.
struct SetupPortEntry {
  std::string portName;      ///< its PortName, "COM7"
  std::string friendlyName;  ///< "USB Serial Port (COM7)"
  std::string manufacturer;  ///< "FTDI"
  std::string hardwareId;    ///< "USB\VID_0403&PID_6001&REV_0600"
  std::string service;       ///< "FTDIBUS"
};

/// The USB vendor and product of a hardware id, "0403:6001" (lower case)
/// of "USB\VID_0403&PID_6001&REV_0600" or "FTDIBUS\VID_0403+PID_6001+A5";
/// empty when it names neither.
std::string usbIdOfHardwareId(std::string_view hardwareId);

/// The port names of the registry, each once, in the order of their
/// numbers (COM2 before COM10).
std::vector<std::string> inPortOrder(std::vector<std::string> names);

/// The registry's ports (already named as cmd takes them, "COM7") in port
/// order, each with what its device-setup entry, if it has one, says.
std::vector<SerialPortFacts> comPortsOf(
    const std::vector<std::string>& registered,
    const std::vector<SetupPortEntry>& entries);
