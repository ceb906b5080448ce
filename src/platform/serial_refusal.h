// What the system can tell about a serial device it refused, so that the
// user can be told what to do about it. Looked into only after openSerial
// refused the device, from names, owners and the process table: no device
// is opened here.
//
// Implemented by serial_refusal-posix.cc and serial_refusal-win32.cc for the
// real systems and serial_refusal-fake.cc, which knows nothing and speaks
// as a POSIX shell, for the tests.
#pragma once

#include <array>
#include <string>
#include <vector>

/// How the user names a device and sets a variable where the tool runs:
/// a device's path in a POSIX shell (ZOLMAR_COM1=/dev/ttyUSB0), or a COM
/// port in cmd (set ZOLMAR_COM1=COM7).
enum class UserTerms { kPosixShell, kWindowsCmd };

/// A process that has the device.
struct DeviceHolder {
  int pid = 0;
  std::string name;  ///< its command name; empty when it cannot be read
};

/// What is known; each part is filled for the refusals it explains and left
/// empty when the system does not tell.
struct SerialRefusalFacts {
  /// The words the advice is given in.
  UserTerms terms = UserTerms::kPosixShell;

  /// A device that is not there, or no hardware behind its node (on
  /// Windows also a name that is no port): where serial devices were
  /// looked for, and those found there other than the refused one, by the
  /// name ZOLMAR_COMn takes.
  std::string searched;
  std::vector<std::string> serialDevices;
  /// The device each of the options /1 to /4 opens, in the same form, so
  /// that the advice can offer the option that reaches a device found;
  /// empty where the system does not tell.
  std::array<std::string, 4> optionDevices;

  /// Permission denied: the device's group and whether its permission bits
  /// let that group read and write, and the user (empty when the password
  /// file has no name for it) and whether they are in that group now (this
  /// process) or only in the group database (added since they logged in).
  std::string group;
  bool groupMayOpen = false;
  std::string user;
  bool inGroupNow = false;
  bool inGroupListed = false;

  /// Held by another program: who holds it, and the lock file through which
  /// it does, if it does so by one.
  std::vector<DeviceHolder> holders;
  std::string lockFile;
};

/// The words advice is given in where the tool runs.
UserTerms userTerms();

/// The first USB serial device there is, as a POSIX shell names it
/// ("/dev/ttyUSB0"), told from names alone; empty when there is none, and
/// on Windows, where advice names a COM port by its number.
std::string firstUsbSerialDevice();

/// What the system tells about the refusal `error` of the device at `path`.
SerialRefusalFacts lookIntoSerialRefusal(const std::string& path, int error);
