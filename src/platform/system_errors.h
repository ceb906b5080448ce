// Refusals of the system as the platform hands them to the rooms:
// errno values on every system, so that files/file_failures.cc holds the
// one table that turns a refusal into a failure code. The Windows platform
// gives each Win32 error the errno whose failure code is the one intended,
// through the table below, and keeps the Win32 error itself for the text
// the user reads (systemErrorText).
//
// The table is plain data, so that the tests of every build check each of
// its rows against the failure codes; system_errors-win32.cc checks its numbers
// against the system's own names.
//
// systemErrorText is implemented by system_errors-posix.cc,
// system_errors-win32.cc and system_errors-fake.cc.
#pragma once

#include <cerrno>
#include <cstdint>
#include <string>

/// "No medium in the drive": ENOMEDIUM where the C library has it. The
/// Windows one (mingw's) has none; there the platform gives this value of
/// its own, far above its errno values, for a drive without its disk.
#ifdef ENOMEDIUM
inline constexpr int kNoMediumError = ENOMEDIUM;
#else
inline constexpr int kNoMediumError = 0x4E4D;
#endif

/// A path that names no regular file where one is wanted: a FIFO (on
/// Windows a pipe), a device or a socket. No errno says that; these values,
/// far above the system's own, do, as EISDIR does for a folder.
inline constexpr int kFifoError = 0x4E46;
inline constexpr int kDeviceError = 0x4E44;
inline constexpr int kSocketError = 0x4E53;

/// The text of the platform's own values above ("Is a FIFO"), as the C
/// library words EISDIR; nullptr for every other value.
constexpr const char* ownErrorText(int error) {
  switch (error) {
    case kFifoError:
      return "Is a FIFO";
    case kDeviceError:
      return "Is a device";
    case kSocketError:
      return "Is a socket";
    default:
      return nullptr;
  }
}

/// The Win32 errors the platform names, by their values (winerror.h).
namespace win32 {
inline constexpr std::uint32_t kInvalidFunction = 1;
inline constexpr std::uint32_t kFileNotFound = 2;
inline constexpr std::uint32_t kPathNotFound = 3;
inline constexpr std::uint32_t kTooManyOpenFiles = 4;
inline constexpr std::uint32_t kAccessDenied = 5;
inline constexpr std::uint32_t kInvalidHandle = 6;
inline constexpr std::uint32_t kNotEnoughMemory = 8;
inline constexpr std::uint32_t kOutOfMemory = 14;
inline constexpr std::uint32_t kInvalidDrive = 15;
inline constexpr std::uint32_t kWriteProtect = 19;
inline constexpr std::uint32_t kNotReady = 21;
inline constexpr std::uint32_t kCrc = 23;
inline constexpr std::uint32_t kSectorNotFound = 27;
inline constexpr std::uint32_t kWriteFault = 29;
inline constexpr std::uint32_t kReadFault = 30;
inline constexpr std::uint32_t kGenFailure = 31;
inline constexpr std::uint32_t kSharingViolation = 32;
inline constexpr std::uint32_t kLockViolation = 33;
inline constexpr std::uint32_t kHandleDiskFull = 39;
inline constexpr std::uint32_t kNotSupported = 50;
inline constexpr std::uint32_t kBadNetPath = 53;
inline constexpr std::uint32_t kDevNotExist = 55;
inline constexpr std::uint32_t kBadNetName = 67;
inline constexpr std::uint32_t kFileExists = 80;
inline constexpr std::uint32_t kInvalidParameter = 87;
inline constexpr std::uint32_t kDriveLocked = 108;
inline constexpr std::uint32_t kBrokenPipe = 109;
inline constexpr std::uint32_t kDiskFull = 112;
inline constexpr std::uint32_t kInvalidName = 123;
inline constexpr std::uint32_t kBadPathname = 161;
inline constexpr std::uint32_t kAlreadyExists = 183;
inline constexpr std::uint32_t kFilenameExcedRange = 206;
inline constexpr std::uint32_t kDirectory = 267;
inline constexpr std::uint32_t kNoMediaInDrive = 1112;
inline constexpr std::uint32_t kDiskQuotaExceeded = 1295;
}  // namespace win32

/// A Win32 error and the errno it is handed on as.
struct Win32ErrorRow {
  std::uint32_t win32;
  int error;
};

/// Every Win32 error of the files and the serial port that means something
/// particular to the user. The serial port reads some of them its own way
/// (serial-win32.cc).
inline constexpr Win32ErrorRow kWin32Errors[] = {
    {win32::kFileNotFound, ENOENT},
    {win32::kPathNotFound, ENOTDIR},
    {win32::kBadPathname, ENOTDIR},
    {win32::kBadNetPath, ENOTDIR},
    {win32::kBadNetName, ENOTDIR},
    {win32::kDirectory, ENOTDIR},
    {win32::kTooManyOpenFiles, EMFILE},
    {win32::kAccessDenied, EACCES},
    {win32::kInvalidHandle, EBADF},
    {win32::kNotEnoughMemory, ENOMEM},
    {win32::kOutOfMemory, ENOMEM},
    {win32::kInvalidDrive, ENODEV},
    {win32::kDevNotExist, ENODEV},
    {win32::kWriteProtect, EROFS},
    {win32::kNotReady, kNoMediumError},
    {win32::kNoMediaInDrive, kNoMediumError},
    {win32::kCrc, EIO},
    {win32::kSectorNotFound, EIO},
    {win32::kWriteFault, EIO},
    {win32::kReadFault, EIO},
    {win32::kGenFailure, EIO},
    {win32::kSharingViolation, EBUSY},
    {win32::kLockViolation, EBUSY},
    {win32::kDriveLocked, EBUSY},
    {win32::kHandleDiskFull, ENOSPC},
    {win32::kDiskFull, ENOSPC},
    {win32::kDiskQuotaExceeded, ENOSPC},
    {win32::kFileExists, EEXIST},
    {win32::kAlreadyExists, EEXIST},
    {win32::kInvalidName, EILSEQ},
    {win32::kFilenameExcedRange, ENAMETOOLONG},
    {win32::kInvalidFunction, EINVAL},
    {win32::kInvalidParameter, EINVAL},
    {win32::kNotSupported, EINVAL},
};

/// The errno of a Win32 error: its row's; EINVAL, whose failure code is the
/// one of any other file failure, for an error the table lacks.
constexpr int errnoOfWin32Error(std::uint32_t win32) {
  for (const Win32ErrorRow& row : kWin32Errors) {
    if (row.win32 == win32) return row.error;
  }
  return EINVAL;
}

/// What the system says of a refusal that a platform call returned, as one
/// line of UTF-8 without a final period ("Permission denied"): on Linux the
/// C library's text of the errno; on Windows the system's own message for
/// the Win32 error behind it, when the last refusal the platform gave this
/// thread was that errno, and the C library's text otherwise.
std::string systemErrorText(int error);
