// Files and folders on Windows: each call is one Win32 call or a short loop
// around one, with the names as UTF-16, and returns 0 or the errno of its
// Win32 error (platform/system_errors.h).
//
// Windows keeps no permission bits and no owner ids as Linux does: a file's
// mode is 0444 when it has the read-only attribute and 0666 otherwise, and
// setOwner changes nothing. The image room refuses a read-only image
// file from that mode itself, which matters where the system would not
// (Wine run as root opens such a file for writing, and replaces it).
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>

#include "platform/files.h"
#include "platform/system_errors-win32.h"
#include "platform/system_errors.h"
#include "platform/utf16-win32.h"

namespace {

HANDLE handleOf(const FileHandle& file) {
  return reinterpret_cast<HANDLE>(file.get());
}

/// The path as the system takes it; EILSEQ (64, a bad file name) for a
/// path that is no valid UTF-8.
int widePath(const std::string& path, std::wstring& wide) {
  return toUtf16(path, wide) ? 0 : refusalOf(ERROR_INVALID_NAME);
}

bool isSeparator(char c) { return c == '/' || c == '\\'; }

/// A pattern for FindFirstFileExW of everything in the folder.
std::string everythingIn(const std::string& folder) {
  if (folder.empty()) return "*";
  char last = folder.back();
  return folder + (isSeparator(last) || last == ':' ? "*" : "\\*");
}

int findFirst(const std::wstring& pattern, WIN32_FIND_DATAW& data,
              HANDLE& search) {
  search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data,
                            FindExSearchNameMatch, nullptr, 0);
  return search == INVALID_HANDLE_VALUE ? lastRefusal() : 0;
}

int openFile(const std::string& path, DWORD access, DWORD sharing,
             DWORD disposition, DWORD attributes, FileHandle& file) {
  file.close();
  std::wstring wide;
  if (int error = widePath(path, wide)) return error;
  HANDLE handle = CreateFileW(wide.c_str(), access, sharing, nullptr,
                              disposition, attributes, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return lastRefusal();
  file = FileHandle(reinterpret_cast<NativeFile>(handle));
  return 0;
}

/// The full path the system makes of a path; empty when it makes none.
std::wstring fullPathOf(const std::wstring& path) {
  DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return {};
  std::wstring full(size, L'\0');
  DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return {};
  full.resize(length);
  return full;
}

/// The longest name a folder holds on every file system Windows writes
/// (NTFS, FAT with long names, exFAT, ReFS), in UTF-16 units.
constexpr std::size_t kLongestName = 255;

/// True for a name the system takes for one of its devices (NUL, CON, AUX,
/// COM1, in a folder or with an extension too): its full path is then the
/// device's, \\.\NAME. A path typed in that form is left to the open.
bool namesDosDevice(const std::wstring& path) {
  if (path.starts_with(L"\\\\")) return false;
  return fullPathOf(path).starts_with(L"\\\\.\\");
}

/// True for a path of the system's pipes, \\.\pipe\NAME (or \\?\pipe\NAME),
/// which the system tells nothing of by name (Wine refuses to).
bool namesPipe(const std::wstring& path) {
  if (!path.starts_with(L"\\\\.\\") && !path.starts_with(L"\\\\?\\")) {
    return false;
  }
  std::wstring_view folder = std::wstring_view(path).substr(4, 5);
  return folder.size() == 5 && (folder[4] == L'\\' || folder[4] == L'/') &&
         CompareStringOrdinal(folder.data(), 4, L"pipe", 4, TRUE) == CSTR_EQUAL;
}

/// Sharing as Linux has it: another program may read, write, rename or
/// remove the file while this one has it open.
constexpr DWORD kShareAll =
    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

/// The most bytes one ReadFile or WriteFile call is given.
constexpr std::size_t kMostPerCall = std::numeric_limits<DWORD>::max();

}  // namespace

void FileHandle::close() {
  if (file_ == kNoFile) return;
  CloseHandle(reinterpret_cast<HANDLE>(file_));
  file_ = kNoFile;
}

std::size_t folderPartLength(std::string_view path) {
  std::size_t separator = path.find_last_of("/\\");
  if (separator != std::string_view::npos) return separator + 1;
  // "C:DEMO.TXT" is DEMO.TXT in drive C's current folder.
  bool drive = path.size() >= 2 && path[1] == ':' &&
               ((path[0] >= 'A' && path[0] <= 'Z') ||
                (path[0] >= 'a' && path[0] <= 'z'));
  return drive ? 2 : 0;
}

int statPath(const std::string& path, PathFacts& facts) {
  facts = PathFacts{};
  std::wstring wide;
  if (int error = widePath(path, wide)) return error;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
    DWORD win32 = GetLastError();
    // A missing folder on the way is nothing there, as a missing file is.
    if (win32 == ERROR_FILE_NOT_FOUND || win32 == ERROR_PATH_NOT_FOUND) {
      return 0;
    }
    return refusalOf(win32);
  }
  facts.exists = true;
  facts.isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  facts.isRegular = !facts.isDirectory &&
                    (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) == 0;
  // A folder's read-only attribute means nothing to its files on Windows.
  bool readOnly = !facts.isDirectory &&
                  (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  facts.mode = facts.isDirectory ? 0777 : readOnly ? 0444 : 0666;
  return 0;
}

int resolveLinks(const std::string& path, std::string& resolved) {
  // Symbolic links are rare on Windows and need rights to make; the path is
  // taken as the file itself.
  resolved = path;
  return 0;
}

int checkWritable(const std::string& path) {
  // The attributes alone: an open for writing would be refused while a
  // virus scanner or the indexer holds the file, which the retried rename
  // waits out; the file's security, which only the rename can show, then
  // refuses that rename as it would have refused this open.
  std::wstring wide;
  if (int error = widePath(path, wide)) return error;
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return lastRefusal();
  return (attributes & FILE_ATTRIBUTE_READONLY) != 0
             ? refusalOf(ERROR_ACCESS_DENIED)
             : 0;
}

int modificationTime(const std::string& path, std::int64_t& ns) {
  ns = 0;
  std::wstring wide;
  if (int error = widePath(path, wide)) return error;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
    return lastRefusal();
  }
  // 100-nanosecond ticks since 1601, moved to 1970.
  constexpr std::int64_t kTicksFrom1601To1970 = 116444736000000000;
  std::int64_t ticks =
      static_cast<std::int64_t>(data.ftLastWriteTime.dwHighDateTime) << 32 |
      data.ftLastWriteTime.dwLowDateTime;
  ns = (ticks - kTicksFrom1601To1970) * 100;
  return 0;
}

int listFolder(const std::string& folder, std::vector<std::string>& names) {
  names.clear();
  std::wstring pattern;
  if (int error = widePath(everythingIn(folder), pattern)) return error;
  WIN32_FIND_DATAW data{};
  HANDLE search;
  if (int error = findFirst(pattern, data, search)) {
    // A folder without even "." and "..": the root of an empty drive.
    return error == ENOENT ? 0 : error;
  }
  int result = 0;
  do {
    std::wstring_view name = data.cFileName;
    if (name != L"." && name != L"..") names.push_back(toUtf8(name));
  } while (FindNextFileW(search, &data));
  if (GetLastError() != ERROR_NO_MORE_FILES) result = lastRefusal();
  FindClose(search);
  return result;
}

bool lookUpIgnoresCase() { return true; }

bool fileNamesHoldQuotes() { return false; }

bool lastExtensionHidden() { return true; }

int absolutePath(const std::string& path, std::string& absolute) {
  std::wstring wide;
  if (int error = widePath(path.empty() ? "." : path, wide)) return error;
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetFullPathNameW(
        wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return lastRefusal();
    if (length < full.size()) {
      full.resize(length);
      break;
    }
    full.resize(length);
  }
  // "C:\work\" of "C:\work\.\" loses its separator; "C:\" keeps it.
  if (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) {
    full.pop_back();
  }
  absolute = toUtf8(full);
  return 0;
}

bool utf8FilesTakeAMark() { return true; }

int lookUpName(const std::string& path, std::string& spelled) {
  spelled.clear();
  std::string name = path.substr(folderPartLength(path));
  // A look-up by name takes * and ? as wildcards; no file name holds them.
  if (name.empty() || name.find_first_of("*?") != std::string::npos) {
    return refusalOf(ERROR_INVALID_NAME);
  }
  std::wstring wide;
  if (int error = widePath(path, wide)) return error;
  WIN32_FIND_DATAW data{};
  HANDLE search;
  int error = findFirst(wide, data, search);
  if (error == 0) {
    spelled = toUtf8(data.cFileName);
    FindClose(search);
    return 0;
  }
  // A folder this user may pass through but not list: the name is then
  // there as typed, or not at all.
  if (error == EACCES &&
      GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES) {
    spelled = name;
    return 0;
  }
  // A name no folder can hold is not missing but too long, which the
  // search does not say.
  std::wstring wideName;
  if (error == ENOENT && toUtf16(name, wideName) &&
      wideName.size() > kLongestName) {
    return refusalOf(ERROR_FILENAME_EXCED_RANGE);
  }
  return error;
}

int checkRegularFile(const std::string& path) {
  std::wstring wide;
  if (int error = widePath(path, wide)) return error;
  if (namesDosDevice(wide)) return kDeviceError;
  if (namesPipe(wide)) return kFifoError;
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return lastRefusal();
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EISDIR;
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return kDeviceError;
  return 0;
}

int openForReading(const std::string& path, FileHandle& file) {
  if (int error = checkRegularFile(path)) return error;
  // A path typed as \\.\... may still reach a device, which only the open
  // handle tells; it is closed again unread.
  FileHandle opened;
  if (int error = openFile(path, GENERIC_READ, kShareAll, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, opened)) {
    return error;
  }
  switch (GetFileType(handleOf(opened))) {
    case FILE_TYPE_DISK:
      file = std::move(opened);
      return 0;
    case FILE_TYPE_PIPE:
      return kFifoError;
    default:
      return kDeviceError;
  }
}

int createExclusive(const std::string& path, unsigned, FileHandle& file) {
  // FILE_SHARE_READ is meant: a virus scanner or the search indexer may
  // read the new file while it is written; refused, it would come back
  // once the file is closed, which is when it is to be renamed. Without
  // FILE_SHARE_WRITE and FILE_SHARE_DELETE nobody else changes, renames or
  // removes it before it replaces the image file.
  return openFile(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW,
                  FILE_ATTRIBUTE_NORMAL, file);
}

int openInPlace(const std::string& path, InPlaceAccess access,
                FileHandle& file) {
  DWORD rights = access == InPlaceAccess::kReadWrite
                     ? GENERIC_READ | GENERIC_WRITE
                 : access == InPlaceAccess::kWriteOnly ? GENERIC_WRITE
                                                       : GENERIC_READ;
  return openFile(path, rights, kShareAll, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                  file);
}

int createReplacing(const std::string& path, unsigned, FileHandle& file) {
  return openFile(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS,
                  FILE_ATTRIBUTE_NORMAL, file);
}

int readSome(FileHandle& file, std::uint8_t* buffer, std::size_t size,
             std::size_t& got) {
  got = 0;
  DWORD count = 0;
  if (!ReadFile(handleOf(file), buffer,
                static_cast<DWORD>(std::min(size, kMostPerCall)), &count,
                nullptr)) {
    DWORD win32 = GetLastError();
    // The writing end of a pipe has closed: the end of what it gives.
    if (win32 == ERROR_HANDLE_EOF || win32 == ERROR_BROKEN_PIPE) return 0;
    return refusalOf(win32);
  }
  got = count;
  return 0;
}

int rewindFile(FileHandle& file) {
  LARGE_INTEGER start{};
  return SetFilePointerEx(handleOf(file), start, nullptr, FILE_BEGIN)
             ? 0
             : lastRefusal();
}

int writeAll(FileHandle& file, const std::uint8_t* data, std::size_t size,
             std::size_t& written) {
  written = 0;
  while (written < size) {
    DWORD count = 0;
    if (!WriteFile(handleOf(file), data + written,
                   static_cast<DWORD>(std::min(size - written, kMostPerCall)),
                   &count, nullptr)) {
      return lastRefusal();
    }
    // A write that takes nothing and reports nothing would loop forever.
    if (count == 0) return EIO;
    written += count;
  }
  return 0;
}

int syncFile(FileHandle& file) {
  return FlushFileBuffers(handleOf(file)) ? 0 : lastRefusal();
}

int setMode(FileHandle& file, unsigned mode) {
  FILE_BASIC_INFO info{};
  if (!GetFileInformationByHandleEx(handleOf(file), FileBasicInfo, &info,
                                    sizeof info)) {
    return lastRefusal();
  }
  DWORD attributes = info.FileAttributes & ~FILE_ATTRIBUTE_READONLY;
  if ((mode & 0222) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
  if (attributes == info.FileAttributes) return 0;
  // Zero times leave the file's times as they are; zero attributes would
  // leave them too, so a file without any is NORMAL.
  FILE_BASIC_INFO change{};
  change.FileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
  return SetFileInformationByHandle(handleOf(file), FileBasicInfo, &change,
                                    sizeof change)
             ? 0
             : lastRefusal();
}

int setOwner(FileHandle&, unsigned, unsigned) { return 0; }

int renameReplacing(const std::string& from, const std::string& to) {
  std::wstring wideFrom, wideTo;
  if (int error = widePath(from, wideFrom)) return error;
  if (int error = widePath(to, wideTo)) return error;
  // The C library's rename would not replace `to`; written through, the
  // move has reached the disk when the call returns.
  return MoveFileExW(wideFrom.c_str(), wideTo.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
             ? 0
             : lastRefusal();
}

bool renameRefusalMayPass(int error) {
  // ERROR_SHARING_VIOLATION (and the locks, which the table hands on as the
  // same EBUSY), and ERROR_ACCESS_DENIED, which is what replacing a file
  // that another program holds open, or that waits to be deleted, gives.
  return error == EBUSY || error == EACCES;
}

int removeFile(const std::string& path) {
  std::wstring wide;
  if (int error = widePath(path, wide)) return error;
  return DeleteFileW(wide.c_str()) ? 0 : lastRefusal();
}

int syncFolder(const std::string&) {
  // The rename was written through (MOVEFILE_WRITE_THROUGH); Windows has no
  // sync of a folder's entries besides.
  return 0;
}
