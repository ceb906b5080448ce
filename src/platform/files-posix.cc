// Files and folders on Linux: each call is one system call or a short loop
// around one, and returns 0 or its errno.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/files.h"
#include "platform/system_errors.h"

namespace {

int descriptorOf(const FileHandle& file) {
  return static_cast<int>(file.get());
}

/// 0 for a regular file's mode; what checkRegularFile says of the others.
int kindRefusal(mode_t mode) {
  if (S_ISREG(mode)) return 0;
  if (S_ISDIR(mode)) return EISDIR;
  if (S_ISFIFO(mode)) return kFifoError;
  if (S_ISSOCK(mode)) return kSocketError;
  return kDeviceError;  // a character or block device
}

}  // namespace

void FileHandle::close() {
  if (file_ == kNoFile) return;
  // Not retried on EINTR: on Linux the descriptor is gone either way.
  ::close(static_cast<int>(file_));
  file_ = kNoFile;
}

int statPath(const std::string& path, PathFacts& facts) {
  facts = PathFacts{};
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return errno == ENOENT ? 0 : errno;
  facts.exists = true;
  facts.isDirectory = S_ISDIR(status.st_mode);
  facts.isRegular = S_ISREG(status.st_mode);
  facts.mode = status.st_mode & 07777;
  facts.owner = status.st_uid;
  facts.group = status.st_gid;
  return 0;
}

int resolveLinks(const std::string& path, std::string& resolved) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return errno;
  if (!S_ISLNK(status.st_mode)) {
    resolved = path;
    return 0;
  }
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return errno;
  resolved = real;
  std::free(real);
  return 0;
}

int checkWritable(const std::string& path) {
  return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

int modificationTime(const std::string& path, std::int64_t& ns) {
  ns = 0;
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return errno;
  ns = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 +
       status.st_mtim.tv_nsec;
  return 0;
}

int listFolder(const std::string& folder, std::vector<std::string>& names) {
  names.clear();
  DIR* directory = opendir(folder.c_str());
  if (directory == nullptr) return errno;
  int result = 0;
  while (true) {
    errno = 0;
    const dirent* entry = readdir(directory);
    if (entry == nullptr) {
      result = errno;
      break;
    }
    if (std::strcmp(entry->d_name, ".") == 0 ||
        std::strcmp(entry->d_name, "..") == 0) {
      continue;
    }
    names.emplace_back(entry->d_name);
  }
  closedir(directory);
  return result;
}

bool lookUpIgnoresCase() { return false; }

bool fileNamesHoldQuotes() { return true; }

bool lastExtensionHidden() { return false; }

int absolutePath(const std::string& path, std::string& absolute) {
  char* real = realpath(path.empty() ? "." : path.c_str(), nullptr);
  if (real == nullptr) return errno;
  absolute = real;
  std::free(real);
  return 0;
}

bool utf8FilesTakeAMark() { return false; }

int lookUpName(const std::string& path, std::string& spelled) {
  spelled.clear();
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return errno;
  spelled = path.substr(folderPartLength(path));
  return 0;
}

int checkRegularFile(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return errno;
  return kindRefusal(status.st_mode);
}

int openForReading(const std::string& path, FileHandle& file) {
  if (int error = checkRegularFile(path)) return error;
  // What is there may have changed since the look: the open neither waits
  // for a FIFO's writer nor takes a terminal, and the file opened is looked
  // at again. (O_NONBLOCK means nothing to the reads of a regular file.)
  int descriptor =
      open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (descriptor < 0) return errno;
  FileHandle opened(descriptor);
  struct stat status {};
  if (fstat(descriptor, &status) != 0) return errno;
  if (int error = kindRefusal(status.st_mode)) return error;
  file = std::move(opened);
  return 0;
}

namespace {

/// Creates a file for writing, with the flags given beside O_CREAT.
int createWith(const std::string& path, int flags, unsigned mode,
               FileHandle& file) {
  int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags,
                        static_cast<mode_t>(mode));
  if (descriptor < 0) return errno;
  file = FileHandle(descriptor);
  return 0;
}

}  // namespace

int createExclusive(const std::string& path, unsigned mode, FileHandle& file) {
  return createWith(path, O_EXCL, mode, file);
}

int createReplacing(const std::string& path, unsigned mode, FileHandle& file) {
  return createWith(path, O_TRUNC, mode, file);
}

int openInPlace(const std::string& path, InPlaceAccess access,
                FileHandle& file) {
  int flags = access == InPlaceAccess::kReadWrite   ? O_RDWR
              : access == InPlaceAccess::kWriteOnly ? O_WRONLY
                                                    : O_RDONLY;
  int descriptor = open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY);
  if (descriptor < 0) return errno;
  file = FileHandle(descriptor);
  return 0;
}

int readSome(FileHandle& file, std::uint8_t* buffer, std::size_t size,
             std::size_t& got) {
  got = 0;
  while (true) {
    ssize_t count = read(descriptorOf(file), buffer, size);
    if (count >= 0) {
      got = static_cast<std::size_t>(count);
      return 0;
    }
    if (errno != EINTR) return errno;
  }
}

int rewindFile(FileHandle& file) {
  return lseek(descriptorOf(file), 0, SEEK_SET) == 0 ? 0 : errno;
}

int writeAll(FileHandle& file, const std::uint8_t* data, std::size_t size,
             std::size_t& written) {
  written = 0;
  while (written < size) {
    ssize_t count = write(descriptorOf(file), data + written, size - written);
    if (count > 0) {
      written += static_cast<std::size_t>(count);
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else {
      // A write that takes nothing and reports nothing would loop forever.
      return count < 0 ? errno : EIO;
    }
  }
  return 0;
}

int syncFile(FileHandle& file) {
  return fsync(descriptorOf(file)) == 0 ? 0 : errno;
}

int setMode(FileHandle& file, unsigned mode) {
  return fchmod(descriptorOf(file), static_cast<mode_t>(mode)) == 0 ? 0 : errno;
}

int setOwner(FileHandle& file, unsigned owner, unsigned group) {
  return fchown(descriptorOf(file), static_cast<uid_t>(owner),
                static_cast<gid_t>(group)) == 0
             ? 0
             : errno;
}

int renameReplacing(const std::string& from, const std::string& to) {
  return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

bool renameRefusalMayPass(int) { return false; }

int removeFile(const std::string& path) {
  return unlink(path.c_str()) == 0 ? 0 : errno;
}

int syncFolder(const std::string& folder) {
  int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder this user may write and pass through but not read (mode -wx)
  // cannot be opened to sync it; the rename in it stands all the same.
  if (descriptor < 0) return errno == EACCES ? 0 : errno;
  FileHandle handle(descriptor);
  if (fsync(descriptor) == 0) return 0;
  // Some file systems cannot sync a folder; the rename is as safe as they
  // make it, which is not a failure of the tool.
  return errno == EINVAL || errno == EROFS ? 0 : errno;
}
