// Files and folders, thinly over the system's calls.
//
// Principles of operation. Every call returns 0 or the errno value of the
// system's refusal (on Windows the errno that platform/system_errors.h
// gives a Win32 error); nothing here throws or decides what a refusal means
// to the user, which the files room does with its one table. Open
// files are owned by FileHandle, so a file is closed on every way out of
// the scope that opened it.
//
// Three implementations: files-posix.cc and files-win32.cc for the real
// systems, and files-fake.cc, an in-memory file system driven by
// fake_files.h that can inject a refusal into any call, for the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// The system's own name of an open file: a descriptor on Linux, a HANDLE
/// on Windows; wide enough for either.
using NativeFile = std::intptr_t;

/// No open file: -1, which is no descriptor and INVALID_HANDLE_VALUE.
constexpr NativeFile kNoFile = -1;

/// A move-only open file; closed when destroyed.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(NativeFile file) : file_(file) {}
  FileHandle(FileHandle&& other) noexcept : file_(other.release()) {}
  FileHandle& operator=(FileHandle&& other) noexcept {
    if (this != &other) {
      close();
      file_ = other.release();
    }
    return *this;
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() { close(); }

  NativeFile get() const { return file_; }
  bool isOpen() const { return file_ != kNoFile; }
  NativeFile release() {
    NativeFile file = file_;
    file_ = kNoFile;
    return file;
  }
  /// Closes the file; closing never fails as far as the tool is concerned.
  void close();

 private:
  NativeFile file_ = kNoFile;
};

/// How many leading bytes of a path are its folder part, up to and with its
/// last separator ("a/b/" of "a/b/DEMO.TXT", 0 for a bare name). Linux
/// separates with "/" alone; Windows with "/" and "\\", and there a drive
/// ("C:" of "C:DEMO.TXT") belongs to the folder part too.
std::size_t folderPartLength(std::string_view path);

/// What lstat says of a path. Windows has no such bits and ids: there a
/// file has mode 0666, or 0444 with the read-only attribute, and owner and
/// group 0.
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
/// like when it may not (faccessat with W_OK and the effective ids). On
/// Windows only the read-only attribute is looked at and nothing is opened,
/// so that a program holding the file for a moment (a virus scanner) does
/// not refuse it; what else the file's security refuses, the rename meets.
int checkWritable(const std::string& path);

/// When the file a path names (through its symbolic links) was last
/// modified, in nanoseconds since 1970 as far as the system keeps them.
int modificationTime(const std::string& path, std::int64_t& ns);

/// The names in a folder ("." and ".." left out), in no particular order.
int listFolder(const std::string& folder, std::vector<std::string>& names);

/// True where the system itself finds a name in any letter case (Windows),
/// so that lookUpName answers for every spelling; false where names have
/// case (Linux), and the caller compares the names of listFolder itself.
bool lookUpIgnoresCase();

/// True where a file name may hold a double quote (Linux), so that one in a
/// typed name is the name's own, the shell having taken its quotes away;
/// false where none can (Windows), and quotes in the command line as typed
/// are the shell's, put around a name with a blank.
bool fileNamesHoldQuotes();

/// True where the system's file manager hides a file's last extension
/// (Windows's Explorer, as it is set up), so that "Linea4.txt.txt" is shown
/// as "Linea4.txt"; false on Linux.
bool lastExtensionHidden();

/// The path from the root of the folder or file `path` names ("" for the
/// working folder), as the system resolves it: realpath on Linux,
/// GetFullPathNameW on Windows; without a final separator but at a root.
int absolutePath(const std::string& path, std::string& absolute);
/// Whether a UTF-8 text file written for editors starts with a byte-order
/// mark: on Windows, where older Notepad takes a file without one for the
/// ANSI code page; not on Linux, where the mark would be read as text.
bool utf8FilesTakeAMark();

/// The system's own look-up of the final component of `path` in its
/// folder, without listing the folder: `spelled` is that component as the
/// folder spells it. ENOENT when nothing of the name is there (nor perhaps
/// its folder). On Linux only the exact spelling is found.
int lookUpName(const std::string& path, std::string& spelled);

/// 0 when the path, its symbolic links followed, names a regular file;
/// EISDIR for a folder, and kFifoError, kDeviceError or kSocketError
/// (platform/system_errors.h) for the others. On Windows a pipe is a FIFO,
/// and a name the system takes for a device of its own (NUL, CON, COM1,
/// with an extension or not) is a device.
int checkRegularFile(const std::string& path);

/// Opens an existing regular file for reading only (O_RDONLY|O_CLOEXEC).
/// Anything else is refused as checkRegularFile refuses it, without being
/// opened when the system tells beforehand: a FIFO would hold the open, and
/// every read, until a writer came, and a device may act on being opened.
int openForReading(const std::string& path, FileHandle& file);

/// Creates a new file that must not exist yet (O_CREAT|O_EXCL|O_WRONLY;
/// on Windows CREATE_NEW, and the mode is not used).
int createExclusive(const std::string& path, unsigned mode, FileHandle& file);

/// How an existing file is opened to be written in place.
enum class InPlaceAccess { kReadWrite, kWriteOnly, kReadOnly };

/// Opens an existing regular file as asked, neither creating nor
/// truncating it (O_RDWR, O_WRONLY or O_RDONLY; on Windows OPEN_EXISTING).
int openInPlace(const std::string& path, InPlaceAccess access,
                FileHandle& file);
/// Creates a file, or empties the one of the name, for writing: a file the
/// user names to be written, as a shell's ">" writes it (O_CREAT|O_TRUNC|
/// O_WRONLY; on Windows CREATE_ALWAYS, and the mode is not used).
int createReplacing(const std::string& path, unsigned mode, FileHandle& file);

/// One read(2) of at most `size` bytes; got is 0 at the end of the file.
int readSome(FileHandle& file, std::uint8_t* buffer, std::size_t size,
             std::size_t& got);

/// Moves to the start of the file, where the next read begins.
int rewindFile(FileHandle& file);

/// write(2) until all is written or the system refuses; written says how far
/// it got either way.
int writeAll(FileHandle& file, const std::uint8_t* data, std::size_t size,
             std::size_t& written);

int syncFile(FileHandle& file);

/// The permission bits; on Windows only whether any write bit is set, which
/// clears the read-only attribute (none sets it).
int setMode(FileHandle& file, unsigned mode);

/// For setOwner: leaves the owner or the group as it is.
constexpr unsigned kUnchangedId = ~0u;

/// fchown(2): gives the file this owner and group. EPERM when this process
/// may not (only root gives a file away; a user may give a group of its own).
/// Windows keeps no such ids: there nothing changes and the answer is 0.
int setOwner(FileHandle& file, unsigned owner, unsigned group);

/// rename(2), MoveFileExW on Windows: replaces `to` atomically.
int renameReplacing(const std::string& from, const std::string& to);

/// True where a refusal of renameReplacing may be another program holding
/// one of the two files for a moment, so that the same rename is worth
/// trying again shortly: on Windows a sharing violation or a lock (EBUSY)
/// and access denied (EACCES), which a virus scanner, the search indexer or
/// a sync client causes while it reads a file just written. On Linux no
/// reader keeps a rename from being carried out: never.
bool renameRefusalMayPass(int error);
int removeFile(const std::string& path);

/// fsync of the folder, so that a rename in it lasts (on Windows the
/// rename itself is written through, and this does nothing).
int syncFolder(const std::string& folder);
