// What the user is told, on standard error, when a COM port was refused:
// the port and its device, what the system said, and what to do about it.
#pragma once

#include <string>
#include <vector>

#include "platform/serial_refusal.h"

/// How the notices name a port: "COM1 (/dev/ttyUSB0)".
std::string portLabel(int port, const std::string& device);

/// Who holds a device, as the causes and the port listing say it: "held
/// by process 812 (minicom) through the lock file /run/lock/LCK..ttyUSB0".
/// Empty when no holder is known.
std::string heldByText(const std::vector<DeviceHolder>& holders,
                       const std::string& lockFile);

/// That no serial device was found where they were looked for, in the
/// system's words: "no serial device found (looked for ...): plug the
/// adapter in".
std::string noneFoundText(UserTerms terms, const std::string& searched);

/// The cause of the refusal `error` of COM port `port`, whose device is
/// `device`, from what the system tells of it. `named`: the user named the
/// device (serialDeviceNamed), so the advice may speak of the variable as
/// theirs; otherwise it says that the device is the port's default. The
/// advice is worded for the system's shell (facts.terms): a device path on
/// POSIX systems, a cmd command with a COM port on Windows, with the
/// options that reach a port found. One line.
std::string portRefusalCause(int port, const std::string& device, bool named,
                             int error, const SerialRefusalFacts& facts);

/// The cause for a port option the tool does not have, typed as `typed`
/// ("/7", number 7), with `command`, the one that reaches a port through /1
/// ("zolmar /C /1 DEMO"), worded for the system's shell: in cmd "there is no
/// option /7: /1 to /4 choose COM1 to COM4; to use COM7, set
/// ZOLMAR_COM1=COM7 and give /1: zolmar /C /1 DEMO"; in a POSIX shell, after
/// the same first part, the command with the variable naming `usbDevice`,
/// or DEVICE when that is empty.
std::string unknownPortOptionCause(const std::string& typed, int number,
                                   const std::string& command, UserTerms terms,
                                   const std::string& usbDevice);

/// The notice for a variable named `name`, the variable of COM port `port`
/// with blanks around it, which names no device: how to write it in the
/// system's shell, with `device`, what its value names (the placeholder
/// when nothing): "the variable \"ZOLMAR_COM1 \" has a blank in its name,
/// so COM1 keeps its device: write set ZOLMAR_COM1=COM7, with no blank
/// around =".
std::string blankNamedVariableNotice(const std::string& name, int port,
                                     const std::string& device,
                                     UserTerms terms);
