// What Windows says of a refusal: the system's message for the Win32 error
// behind it, in English where the system has English messages.
//
// Principles of operation. The platform's calls return errno values, which
// keep less than the Win32 error they came from. So each refusal is noted
// with its Win32 error for the thread that got it, and systemErrorText,
// asked right after (when the cause is written), gives that error's message
// when the errno is the one noted. A later refusal replaces the note.
#include <system_error>

#include "platform/system_errors-win32.h"
#include "platform/system_errors.h"
#include "platform/utf16-win32.h"

// The table's numbers are the system's.
static_assert(win32::kInvalidFunction == ERROR_INVALID_FUNCTION);
static_assert(win32::kFileNotFound == ERROR_FILE_NOT_FOUND);
static_assert(win32::kPathNotFound == ERROR_PATH_NOT_FOUND);
static_assert(win32::kTooManyOpenFiles == ERROR_TOO_MANY_OPEN_FILES);
static_assert(win32::kAccessDenied == ERROR_ACCESS_DENIED);
static_assert(win32::kInvalidHandle == ERROR_INVALID_HANDLE);
static_assert(win32::kNotEnoughMemory == ERROR_NOT_ENOUGH_MEMORY);
static_assert(win32::kOutOfMemory == ERROR_OUTOFMEMORY);
static_assert(win32::kInvalidDrive == ERROR_INVALID_DRIVE);
static_assert(win32::kWriteProtect == ERROR_WRITE_PROTECT);
static_assert(win32::kNotReady == ERROR_NOT_READY);
static_assert(win32::kCrc == ERROR_CRC);
static_assert(win32::kSectorNotFound == ERROR_SECTOR_NOT_FOUND);
static_assert(win32::kWriteFault == ERROR_WRITE_FAULT);
static_assert(win32::kReadFault == ERROR_READ_FAULT);
static_assert(win32::kGenFailure == ERROR_GEN_FAILURE);
static_assert(win32::kSharingViolation == ERROR_SHARING_VIOLATION);
static_assert(win32::kLockViolation == ERROR_LOCK_VIOLATION);
static_assert(win32::kHandleDiskFull == ERROR_HANDLE_DISK_FULL);
static_assert(win32::kNotSupported == ERROR_NOT_SUPPORTED);
static_assert(win32::kBadNetPath == ERROR_BAD_NETPATH);
static_assert(win32::kDevNotExist == ERROR_DEV_NOT_EXIST);
static_assert(win32::kBadNetName == ERROR_BAD_NET_NAME);
static_assert(win32::kFileExists == ERROR_FILE_EXISTS);
static_assert(win32::kInvalidParameter == ERROR_INVALID_PARAMETER);
static_assert(win32::kDriveLocked == ERROR_DRIVE_LOCKED);
static_assert(win32::kBrokenPipe == ERROR_BROKEN_PIPE);
static_assert(win32::kDiskFull == ERROR_DISK_FULL);
static_assert(win32::kInvalidName == ERROR_INVALID_NAME);
static_assert(win32::kBadPathname == ERROR_BAD_PATHNAME);
static_assert(win32::kAlreadyExists == ERROR_ALREADY_EXISTS);
static_assert(win32::kFilenameExcedRange == ERROR_FILENAME_EXCED_RANGE);
static_assert(win32::kDirectory == ERROR_DIRECTORY);
static_assert(win32::kNoMediaInDrive == ERROR_NO_MEDIA_IN_DRIVE);
// ERROR_DISK_QUOTA_EXCEEDED (1295) is not in mingw-w64's winerror.h.

namespace {

struct NotedRefusal {
  int error = 0;
  DWORD win32 = 0;
};

thread_local NotedRefusal noted;

std::wstring formatted(DWORD win32, DWORD language) {
  wchar_t* text = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
      nullptr, win32, language, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message(text != nullptr ? text : L"", length);
  if (text != nullptr) LocalFree(text);
  return message;
}

/// The system's message as one line, without the final period that Linux's
/// texts do not have either; empty when the system has none.
std::string messageOf(DWORD win32) {
  std::wstring message =
      formatted(win32, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  if (message.empty()) message = formatted(win32, 0);
  while (!message.empty() &&
         (message.back() == L' ' || message.back() == L'\r' ||
          message.back() == L'\n' || message.back() == L'.')) {
    message.pop_back();
  }
  return toUtf8(message);
}

}  // namespace

int refusalAs(DWORD win32, int error) {
  noted = NotedRefusal{error, win32};
  return error;
}

int refusalOf(DWORD win32) {
  return refusalAs(win32, errnoOfWin32Error(win32));
}

int lastRefusal() { return refusalOf(GetLastError()); }

std::string systemErrorText(int error) {
  if (noted.win32 != 0 && noted.error == error) {
    std::string message = messageOf(noted.win32);
    if (!message.empty()) return message;
  }
  if (error == kNoMediumError) return "No medium found";
  if (const char* own = ownErrorText(error)) return own;
  return std::generic_category().message(error);
}
