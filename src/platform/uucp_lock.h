// UUCP lock files: how minicom, cu, picocom and their kind tell each other
// that they hold a serial device. Such a program may not take the device
// exclusively (flock, TIOCEXCL), so its lock file is the only sign that a
// download through the device would lose the terminal's answers to it.
//
// zolmar reads lock files and never writes, changes or removes one: a stale
// lock (its process gone) is ignored and left for its owner's kind to clean.
//
// Implemented in uucp_lock-posix.cc; the real system only. Windows has no
// such convention (a COM port is exclusive there by itself), so its serial
// files use none, and there is no Windows form of this header.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Where the lock files are kept; /var/lock is often a link to /run/lock,
/// and both are looked at either way.
inline const std::vector<std::string> kUucpLockFolders = {"/run/lock",
                                                          "/var/lock"};

/// The lock file's name for a device, given its path with every symbolic
/// link resolved: "LCK.." and the path below /dev/ with each "/" as "_"
/// ("/dev/ttyUSB0" is "LCK..ttyUSB0", "/dev/pts/3" is "LCK..pts_3").
/// Nothing for a path outside /dev/.
std::optional<std::string> uucpLockName(std::string_view resolvedPath);

/// The process id a lock file holds: ASCII digits with blanks around them
/// (as "%10d\n" writes them), or a 4-byte binary int in the machine's order
/// (the older convention). Nothing when it is neither or not above 0.
std::optional<int> uucpLockPid(std::string_view content);

/// A lock file that holds a device, and its live process.
struct UucpLock {
  std::string file;
  int pid = 0;
};

/// The lock on the device at `resolvedPath`: its lock file in the first of
/// `folders` that has one whose process is alive (kill(pid, 0) succeeds or
/// is refused with EPERM). A lock naming this very process is stale too,
/// since zolmar writes none.
std::optional<UucpLock> findUucpLock(
    std::string_view resolvedPath,
    const std::vector<std::string>& folders = kUucpLockFolders);

/// 0 when no live lock holds the device at `path` (resolved here); EBUSY
/// when one does; the errno of resolving the path otherwise.
int checkUucpLock(const std::string& path);
