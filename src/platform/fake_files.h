// An in-memory file system behind files.h, for the unit tests.
//
// Paths are strings; "a/./b" and "a//b" mean "a/b", a relative path lives in
// the folder ".", which always exists. Adding a file adds the folders above
// it. Open handles follow the file they opened, as descriptors do: a file
// renamed or removed while open is still read and written through them.
// Permission bits are kept but never enforced (the tests run as root, and so
// does nothing enforce them for root on a real system). listFolder answers
// in reverse byte order, so that code which relies on the order shows it.
//
// Names have case, as on Linux, unless namesIgnoreCase is set: then
// lookUpName finds a name in any letter case of ASCII and Latin-1, as
// Windows finds it, and the files room's Windows path of its look-up
// is taken. Names may hold double quotes, as on Linux, unless
// namesHoldQuotes is cleared, as on Windows.
//
// A refusal can be aimed at any call: files().failNext(Op::kWrite, ENOSPC)
// makes the next writeAll return ENOSPC having written nothing, failCall the
// nth call from now. `room` limits what writes may add in total, which gives
// a short write: the bytes that fit are written, then ENOSPC.
//
// renameRefusalMayPass answers from passingRenameRefusals, empty unless a
// test sets it.
//
// A file's modification time is whatever a test sets in its node (0 unless
// set, and newFileModifiedNs for a file created); modificationTime counts as
// a call of Op::kStat. absolutePath puts a relative path in workingFolder.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace fake {

/// The operations of files.h, to aim a refusal at and to count calls of.
enum class Op {
  kStat,
  kList,
  kOpenForReading,
  kCreateExclusive,
  kRead,
  kWrite,
  kSyncFile,
  kSetMode,
  kRename,
  kRemove,
  kSyncFolder,
  kCheckWritable,
  kSetOwner,
  kLookUp,
  kCheckRegular,
  kRewind,
  kOpenInPlace,
  kCreateReplacing,
};
constexpr std::size_t kOpCount = 17;

/// The ids of the fake's process, which owns what it creates.
constexpr unsigned kProcessUser = 1000;
constexpr unsigned kProcessGroup = 1000;

/// What a node other than a file or a folder is: a FIFO, a device or a
/// socket, which checkRegularFile and openForReading refuse with their
/// errors (platform/system_errors.h), and which nothing can read.
enum class Special { kNone, kFifo, kDevice, kSocket };

/// A file or a folder: the bytes, the permission bits, the owner and the
/// modification time.
struct Node {
  bool isDirectory = false;
  std::vector<std::uint8_t> bytes;
  unsigned mode = 0644;
  unsigned owner = kProcessUser;
  unsigned group = kProcessGroup;
  std::int64_t modifiedNs = 0;  ///< set by a test; nothing changes it
  Special special = Special::kNone;
};

/// A refusal waiting for the callsLeft-th call of an operation.
struct Injection {
  Op op;
  int callsLeft;
  int error;
};

/// What a descriptor refers to.
struct OpenFile {
  std::shared_ptr<Node> node;
  std::size_t position = 0;
  bool forWriting = false;
};

/// The whole fake file system: the nodes by path, the open descriptors, the
/// refusals to come and the calls made so far.
struct Files {
  std::map<std::string, std::shared_ptr<Node>> nodes;
  std::map<NativeFile, OpenFile> open;
  NativeFile nextDescriptor = 1000000;  ///< far from any real descriptor
  unsigned umask = 022;
  /// Bytes all writes together may still add before the disk is full.
  std::size_t room = std::numeric_limits<std::size_t>::max();
  /// The most bytes one readSome hands back, to give short reads.
  std::size_t readChunk = std::numeric_limits<std::size_t>::max();
  int peakOpenHandles = 0;  ///< the most descriptors open at one time
  /// lookUpName finds any letter case of ASCII and Latin-1, as on Windows.
  bool namesIgnoreCase = false;
  /// What fileNamesHoldQuotes answers: false as on Windows.
  bool namesHoldQuotes = true;
  /// What lastExtensionHidden answers: true as on Windows.
  bool extensionHidden = false;
  /// The folder relative paths live in, as absolutePath gives it.
  std::string workingFolder = "/srv/liste";
  /// What utf8FilesTakeAMark answers: false as on Linux.
  bool utf8FilesTakeAMark = false;
  /// The refusals of renameReplacing that renameRefusalMayPass takes for a
  /// moment's hold by another program: none, as on Linux, unless set
  /// ({EBUSY, EACCES} as on Windows).
  std::vector<int> passingRenameRefusals;
  /// The modification time a file that createExclusive makes is given.
  std::int64_t newFileModifiedNs = 0;
  std::vector<Injection> injections;
  std::array<int, kOpCount> calls{};

  void addFolder(const std::string& path);
  void addFile(const std::string& path, std::string_view bytes,
               unsigned mode = 0644);
  void addFile(const std::string& path, const std::vector<std::uint8_t>& bytes,
               unsigned mode = 0644);
  void addSpecial(const std::string& path, Special special);

  bool exists(const std::string& path) const;
  /// The bytes of a file; empty when there is none.
  std::vector<std::uint8_t> bytesOf(const std::string& path) const;
  std::string textOf(const std::string& path) const;
  unsigned modeOf(const std::string& path) const;
  /// The node of a path, which must be there.
  Node& nodeOf(const std::string& path) const;
  /// The names directly in a folder, in byte order.
  std::vector<std::string> namesIn(const std::string& folder) const;

  void failNext(Op op, int error) { failCall(op, 1, error); }
  /// The nth call of op from now (1: the next) returns error.
  void failCall(Op op, int nth, int error);
  int callsOf(Op op) const { return calls[static_cast<std::size_t>(op)]; }
  int openHandles() const { return static_cast<int>(open.size()); }
};

Files& files();

/// An empty file system with the folder "." and default settings.
void resetFiles();

/// The path as the fake keeps it: no empty or "." components, "." for none.
std::string normalPath(const std::string& path);

}  // namespace fake
