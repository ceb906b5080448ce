// Who has a device on Linux, told without opening it: the live UUCP lock
// file's process (uucp_lock.h), else the processes holding an flock on it
// (/proc/locks), else those with a descriptor on it (/proc/PID/fd), as far
// as this user may look into them. A serial port taken with TIOCEXCL
// leaves no other trace.
//
// Implemented in device_holders-posix.cc; the real system only. Windows
// does not tell who holds a port, so there is no Windows form of this
// header.
#pragma once

#include <string>
#include <vector>

#include "platform/serial_refusal.h"

/// The processes that have a device, and the lock file through which they
/// do, if they do so by one.
struct DeviceHolding {
  std::vector<DeviceHolder> holders;
  std::string lockFile;
};

/// Who has the device at `path` (resolved here), this process left out.
/// Nothing when the path does not resolve.
DeviceHolding findDeviceHolders(const std::string& path);
