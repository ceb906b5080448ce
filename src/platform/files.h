// Files and folders, thinly over POSIX.
//
// Principles of operation. Every call returns 0 or the errno value of the
// system's refusal; nothing here throws or decides what a refusal means to
// the user, which the image subsystem does with its one table. Descriptors
// are owned by FileHandle, so a file is closed on every way out of the
// scope that opened it.
//
// Two implementations: files-posix.cc for the real system and files-fake.cc,
// an in-memory file system driven by fake_files.h that can inject a refusal
// into any call, for the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/// A move-only open file; closed when destroyed.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int descriptor) : descriptor_(descriptor) {}
  FileHandle(FileHandle&& other) noexcept : descriptor_(other.release()) {}
  FileHandle& operator=(FileHandle&& other) noexcept {
    if (this != &other) {
      close();
      descriptor_ = other.release();
    }
    return *this;
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() { close(); }

  int get() const { return descriptor_; }
  bool isOpen() const { return descriptor_ >= 0; }
  int release() {
    int descriptor = descriptor_;
    descriptor_ = -1;
    return descriptor;
  }
  /// Closes the file; closing never fails as far as the tool is concerned.
  void close();

 private:
  int descriptor_ = -1;
};

/// What lstat says of a path.
struct PathFacts {
  bool exists = false;
  bool isDirectory = false;
  bool isRegular = false;
  unsigned mode = 0;   ///< permission bits
  unsigned owner = 0;  ///< user id
  unsigned group = 0;  ///< group id
};

/// 0 with facts.exists false when nothing is there; errno otherwise.
int statPath(const std::string& path, PathFacts& facts);

/// The file a path names: the path itself, or where its symbolic links lead
/// (realpath), so that a file reached through a link is replaced in place
/// of its target and the link stays.
int resolveLinks(const std::string& path, std::string& resolved);

/// 0 when this process may write the existing file; EACCES, EROFS and the
/// like when it may not (faccessat with W_OK and the effective ids).
int checkWritable(const std::string& path);

/// The names in a folder ("." and ".." left out), in no particular order.
int listFolder(const std::string& folder, std::vector<std::string>& names);

/// Opens an existing file for reading only (O_RDONLY|O_CLOEXEC).
int openForReading(const std::string& path, FileHandle& file);

/// Creates a new file that must not exist yet (O_CREAT|O_EXCL|O_WRONLY).
int createExclusive(const std::string& path, unsigned mode, FileHandle& file);

/// One read(2) of at most `size` bytes; got is 0 at the end of the file.
int readSome(FileHandle& file, std::uint8_t* buffer, std::size_t size,
             std::size_t& got);

/// write(2) until all is written or the system refuses; written says how far
/// it got either way.
int writeAll(FileHandle& file, const std::uint8_t* data, std::size_t size,
             std::size_t& written);

int syncFile(FileHandle& file);
int setMode(FileHandle& file, unsigned mode);

/// For setOwner: leaves the owner or the group as it is.
constexpr unsigned kUnchangedId = ~0u;

/// fchown(2): gives the file this owner and group. EPERM when this process
/// may not (only root gives a file away; a user may give a group of its own).
int setOwner(FileHandle& file, unsigned owner, unsigned group);

/// rename(2): replaces `to` atomically.
int renameReplacing(const std::string& from, const std::string& to);
int removeFile(const std::string& path);

/// fsync of the folder, so that a rename in it lasts.
int syncFolder(const std::string& folder);
