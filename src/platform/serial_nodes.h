// Which nodes of /dev are serial ports with hardware behind them, told
// without opening any. Every PC has /dev/ttyS0 to /dev/ttyS3 whether a UART
// answers there or not, so the names alone would send the user to a port
// that is not there. sysfs tells the two apart: /sys/class/tty/ttySN/type
// is the kind of the UART (0 for none), and where its device link leads
// says whether the firmware or a bus found the port or the driver only
// made room for it (the platform device serial8250). The devices above
// it tell what the port is: the driver bound to it, and for a USB adapter
// the USB device's ids and names.
//
// Implemented in serial_nodes-posix.cc; the real system only. Windows keeps
// its own list of the ports that are there (serial_refusal-win32.cc), so
// there is no Windows form of this header.
#pragma once

#include <string>
#include <vector>

#include "platform/serial_ports.h"

/// Where serial devices are looked for, as the user is told it.
inline constexpr const char* kSerialNodesSearched =
    "/dev/serial/by-id/*, /dev/ttyUSB*, /dev/ttyACM*, and /dev/ttyS* with a "
    "UART";

/// A node of /dev that may be a serial port, and what sysfs tells of it.
struct TtyNode {
  std::string name;      ///< as in /dev: "ttyS0", "ttyUSB0"
  std::string uartType;  ///< the first line of its sysfs "type"; empty when
                         ///< that cannot be read
  std::string parent;    ///< the name of the device its sysfs "device" link
                         ///< leads to ("00:04", "serial8250"); empty for none
  std::string driver = "";  ///< the driver of the nearest device above it that
                            ///< has one, past the serial core's own devices
                            ///< ("ftdi_sio", "cdc_acm", "serial")
  std::string usbVendor = "";     ///< the USB device's idVendor ("0403"), when
  std::string usbProduct = "";    ///< it is on USB, its idProduct ("6001"),
  std::string manufacturer = "";  ///< and the names it gives itself ("FTDI",
  std::string product = "";       ///< "FT232R USB UART")
  std::string byId = "";  ///< the name in /dev/serial/by-id that leads to it
};

/// What the system shows of its serial devices.
struct SerialNodes {
  std::vector<std::string> byId;  ///< the names in /dev/serial/by-id
  std::vector<TtyNode> ttys;      ///< the ttyS*, ttyUSB* and ttyACM* of /dev
};

/// Whether a UART or an adapter is behind the node. A USB adapter's node
/// is there only while the adapter is; a ttyS node by its UART's kind, else
/// by its device, and not at all when sysfs tells neither.
bool hasSerialHardware(const TtyNode& node);

/// The serial devices to offer the user, by path: the names under
/// /dev/serial/by-id/ (they stay the same in any USB socket), then the
/// nodes of /dev that have hardware, each list sorted.
std::vector<std::string> serialDevicesAmong(const SerialNodes& nodes);

/// The first USB serial device among the nodes ("/dev/ttyACM0",
/// "/dev/ttyUSB0", in name order), as the user names it in advice; empty
/// when there is none.
std::string firstUsbDevice(const SerialNodes& nodes);

/// What the node is, as the system says it: the USB product and maker,
/// else the UART's kind; the USB ids, the driver and the /dev/serial/by-id
/// path. Neither holders nor COM ports: those are not the node's to tell.
SerialPortFacts portFactsOf(const TtyNode& node);

/// The path with every symbolic link resolved, as realpath gives it (which
/// opens nothing); empty when it does not resolve.
std::string resolvedPath(const std::string& path);

/// What the system under `root` shows ("/" for the real one; a test gives
/// a folder that stands for it): names in root/dev and root/dev/serial/by-id,
/// files and links in root/sys/class/tty. Nothing is opened in dev.
SerialNodes serialNodesUnder(const std::string& root);
