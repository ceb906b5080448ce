// What `zolmar --ports` prints: one line a device, from what the system
// tells of its serial ports and of the devices COM1 to COM4 name
// (platform/serial_ports.h). Pure functions of those facts.
//
// A line is the device, what it is, its /dev/serial/by-id path, the COM
// ports that name it now and who holds it, parted by "; ":
//
//   /dev/ttyUSB0: FT232R USB UART, FTDI, USB 0403:6001, driver ftdi_sio;
//     /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A5-if00-port0; COM1 by
//     ZOLMAR_COM1; held by process 812 (minicom)
//
// (one line). The serial ports of the machine come first, as the system
// lists them; then the devices the COM ports name that it does not list
// (a pseudo-terminal); then, one line a device, those the COM ports name
// that are not there, as missing.
#pragma once

#include <string>

#include "platform/serial_ports.h"

/// The lines for standard output, each ending in "\n".
std::string portListing(const SerialPortsFound& found);

/// The notice for standard error when the system lists no serial port:
/// where they were looked for, and to plug the adapter in. Empty when it
/// lists one.
std::string noSerialPortNotice(const SerialPortsFound& found);
