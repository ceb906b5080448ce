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
