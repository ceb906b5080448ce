// files.h over the in-memory file system of fake_files.h.
#include <algorithm>
#include <cerrno>
#include <functional>
#include <stdexcept>

#include "platform/fake_files.h"
#include "platform/files.h"
#include "platform/system_errors.h"

namespace fake {
namespace {

// Answers the calls of files.h from one static record that is built at its first use. A call on a
// path typically goes through enter, which counts it and may hand out an injected error, then
// normalPath, which gives the key of the path in nodes, then checkFolders and nodeAt. An open
// files an OpenFile under a fresh descriptor; it shares the node with the path table, so a handle
// goes on working on its node after a rename or a removal. Reads, writes and syncs then find that
// entry by descriptor and answer EBADF when it is gone.
Files& state() {
  static Files theFiles;
  return theFiles;
}

/// The folder holding a normal path: "." for a name without folder.
std::string parentOf(const std::string& path) {
  // The path must be normal: "a/b/c" gives "a/b" and "/a" gives "/". Both "." and "/" are their
  // own parents, so a walk upwards has to stop at them.
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string lastComponent(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

/// A name in upper case as Windows compares names, for ASCII and the
/// letters of Latin-1 in UTF-8 ("città" is "CITTÀ"); other bytes as they are.
std::string upperAsWindows(const std::string& name) {
  std::string upper = name;
  for (std::size_t i = 0; i < upper.size(); ++i) {
    char& c = upper[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // U+00E0 to U+00FE, but for U+00F7 (the division sign): C3 A0 to C3 BE.
    if (c == '\xC3' && i + 1 < upper.size()) {
      char& next = upper[i + 1];
      // Both sides are char, so the bytes keep their order whether char is signed or not. "à" is
      // C3 A0 and becomes C3 80, "À".
      if (next >= '\xA0' && next <= '\xBE' && next != '\xB7') {
        next = static_cast<char>(next - 0x20);
      }
      ++i;
    }
  }
  return upper;
}

bool equalIgnoringCase(const std::string& a, const std::string& b) {
  return upperAsWindows(a) == upperAsWindows(b);
}

// Wants a normal path, since the keys are compared byte for byte. addFolder stores no node for "."
// and "/", so null for those two does not mean that the folder is missing, and callers treat them
// apart.
std::shared_ptr<Node> nodeAt(const std::string& path) {
  auto found = state().nodes.find(path);
  return found == state().nodes.end() ? nullptr : found->second;
}

/// Whether the folders above a normal path are there, as the system would
/// answer it: 0, ENOENT for a missing one, ENOTDIR for a file in the way.
int checkFolders(const std::string& path) {
  if (path == "." || path == "/") return 0;
  std::string folder = parentOf(path);
  if (folder == "." || folder == "/") return 0;
  // The recursion judges the folders from the top down: for "a/b/c" first "a", then "a/b", so the
  // fault nearest the root is the one reported. The last component itself is not looked at.
  int error = checkFolders(folder);
  if (error != 0) return error;
  std::shared_ptr<Node> node = nodeAt(folder);
  if (!node) return ENOENT;
  return node->isDirectory ? 0 : ENOTDIR;
}

/// Counts the call and hands out a refusal aimed at it, or 0.
int enter(Op op) {
  Files& files = state();
  // Counted before any refusal, so refused calls are in the count as well.
  files.calls[static_cast<std::size_t>(op)] += 1;
  for (auto it = files.injections.begin(); it != files.injections.end(); ++it) {
    // Only injections for this op count down. The scan stops at the one that fires, so those
    // behind it do not count this call: two entries with one call left each refuse two calls in a
    // row.
    if (it->op == op && --it->callsLeft == 0) {
      // Copied first, because the erase destroys the injection that holds it.
      int error = it->error;
      files.injections.erase(it);
      return error;
    }
  }
  return 0;
}

// Null when the descriptor has no entry, as after a close or after resetFiles; callers turn that
// into EBADF. The pointer leads into the table of open files, so it must not be kept past a close.
OpenFile* openFileOf(const FileHandle& file) {
  auto found = state().open.find(file.get());
  return found == state().open.end() ? nullptr : &found->second;
}

/// What checkRegularFile says of a node.
int kindRefusal(const Node& node) {
  // The folder flag is judged before the special kind. A result of 0 means a regular file, which
  // statPath relies on for isRegular.
  if (node.isDirectory) return EISDIR;
  switch (node.special) {
    case Special::kFifo:
      return kFifoError;
    case Special::kDevice:
      return kDeviceError;
    case Special::kSocket:
      return kSocketError;
    case Special::kNone:
      break;
  }
  return 0;
}

int addHandle(std::shared_ptr<Node> node, bool forWriting, FileHandle& file) {
  NativeFile descriptor = state().nextDescriptor++;
  state().open[descriptor] = OpenFile{std::move(node), 0, forWriting};
  // The most handles open at one time; a close does not lower it. The open functions close the
  // caller's old handle before they come here, so a reused FileHandle is not counted twice.
  state().peakOpenHandles =
      std::max(state().peakOpenHandles, static_cast<int>(state().open.size()));
  file = FileHandle(descriptor);
  return 0;
}

}  // namespace

// Gives each path one spelling as its key: "./a//b/" becomes "a/b", "" becomes "." and "//"
// becomes "/". A ".." is kept as an ordinary name and not resolved.
std::string normalPath(const std::string& path) {
  std::string normal = !path.empty() && path[0] == '/' ? "/" : "";
  std::size_t start = 0;
  // A start equal to the size is still allowed and yields an empty part, which is skipped. For
  // "a/b" the parts begin at 0 and 2, then start is 4, past the size of 3, and the loop ends.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    if (!part.empty() && part != ".") {
      // No slash is added right after the root, so "/a" does not become "//a".
      if (!normal.empty() && normal.back() != '/') normal += '/';
      normal += part;
    }
    start = end + 1;
  }
  if (normal.empty()) return ".";
  return normal;
}

void Files::addFolder(const std::string& path) {
  std::string normal = normalPath(path);
  if (normal == "." || normal == "/") return;
  addFolder(parentOf(normal));
  // The lookup inserts a null pointer for a new path, which the next line fills. A node already
  // there stays as it is, be it a folder with its mode or a file.
  auto& node = nodes[normal];
  if (!node) node = std::make_shared<Node>(Node{true, {}, 0755});
}

void Files::addFile(const std::string& path, std::string_view bytes,
                    unsigned mode) {
  addFile(path, std::vector<std::uint8_t>(bytes.begin(), bytes.end()), mode);
}

void Files::addFile(const std::string& path,
                    const std::vector<std::uint8_t>& bytes, unsigned mode) {
  std::string normal = normalPath(path);
  addFolder(parentOf(normal));
  // Puts a new node in place of an old one, so handles open on the old node keep its bytes.
  // createReplacing differs: it empties the existing node.
  nodes[normal] = std::make_shared<Node>(Node{false, bytes, mode});
}

void Files::addSpecial(const std::string& path, Special special) {
  // The explicit string_view picks one overload; a bare {} would fit both.
  addFile(path, std::string_view{});
  nodeOf(path).special = special;
}

bool Files::exists(const std::string& path) const {
  return nodes.count(normalPath(path)) != 0;
}

// A missing file and an empty one both give no bytes; exists tells them apart.
std::vector<std::uint8_t> Files::bytesOf(const std::string& path) const {
  auto found = nodes.find(normalPath(path));
  return found == nodes.end() ? std::vector<std::uint8_t>{}
                              : found->second->bytes;
}

std::string Files::textOf(const std::string& path) const {
  std::vector<std::uint8_t> bytes = bytesOf(path);
  return std::string(bytes.begin(), bytes.end());
}

unsigned Files::modeOf(const std::string& path) const {
  auto found = nodes.find(normalPath(path));
  return found == nodes.end() ? 0 : found->second->mode;
}

// Throws std::out_of_range when the path has no node. The node can be changed although the method
// is const, since the table holds only pointers to nodes.
Node& Files::nodeOf(const std::string& path) const {
  return *nodes.at(normalPath(path));
}

std::vector<std::string> Files::namesIn(const std::string& folder) const {
  std::string normal = normalPath(folder);
  std::vector<std::string> names;
  for (const auto& [path, node] : nodes) {
    // Takes direct children only: in "a" the path "a/b" counts and "a/b/c" does not. The first
    // test keeps a folder that is its own parent from listing itself.
    if (path != normal && parentOf(path) == normal) {
      names.push_back(lastComponent(path));
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// nth counts calls of this op from now on: 1 refuses the next one, 3 lets two pass first. An
// injection fires once and is then gone.
void Files::failCall(Op op, int nth, int error) {
  injections.push_back(Injection{op, nth, error});
}

Files& files() { return state(); }

void resetFiles() {
  // Descriptors keep counting up, so that a handle left over from an earlier
  // test can never close a file of this one.
  NativeFile nextDescriptor = state().nextDescriptor;
  // This empties the table of open files too, so a handle left over finds no entry and its reads
  // and writes get EBADF.
  state() = Files{};
  state().nextDescriptor = nextDescriptor;
}

}  // namespace fake

using fake::Node;
using fake::Op;

void FileHandle::close() {
  // Erasing a descriptor that is no longer in the table does nothing, so a handle may outlive
  // resetFiles and still be closed.
  if (file_ != kNoFile) fake::files().open.erase(file_);
  file_ = kNoFile;
}

int statPath(const std::string& path, PathFacts& facts) {
  facts = PathFacts{};
  if (int error = fake::enter(Op::kStat)) return error;
  std::string normal = fake::normalPath(path);
  int error = fake::checkFolders(normal);
  // A path that is not there is an answer, not an error: the result is 0 and facts.exists stays
  // false, also when a folder above is missing. A file in the way of a folder still gives ENOTDIR.
  if (error == ENOENT) return 0;
  if (error != 0) return error;
  std::shared_ptr<Node> node =
      normal == "." || normal == "/"
          ? std::make_shared<Node>(Node{true, {}, 0755})
          : fake::nodeAt(normal);
  if (!node) return 0;
  facts.exists = true;
  facts.isDirectory = node->isDirectory;
  facts.isRegular = fake::kindRefusal(*node) == 0;
  facts.mode = node->mode;
  facts.owner = node->owner;
  facts.group = node->group;
  return 0;
}

int resolveLinks(const std::string& path, std::string& resolved) {
  // The fake file system has no links.
  resolved = path;
  return 0;
}

int checkWritable(const std::string& path) {
  if (int error = fake::enter(Op::kCheckWritable)) return error;
  // The fake's process is no superuser: the owner's write bit decides.
  std::shared_ptr<Node> node = fake::nodeAt(fake::normalPath(path));
  if (!node) return ENOENT;
  // Mode 0644 passes and 0444 gives EACCES; the bits for group and others are not looked at.
  return (node->mode & 0200) != 0 ? 0 : EACCES;
}

int modificationTime(const std::string& path, std::int64_t& ns) {
  ns = 0;
  // Counted as kStat like statPath, so an injection for that op hits whichever of the two is
  // called.
  if (int error = fake::enter(Op::kStat)) return error;
  std::string normal = fake::normalPath(path);
  if (int error = fake::checkFolders(normal)) return error;
  std::shared_ptr<Node> node = fake::nodeAt(normal);
  if (!node) return ENOENT;
  ns = node->modifiedNs;
  return 0;
}

int listFolder(const std::string& folder, std::vector<std::string>& names) {
  names.clear();
  if (int error = fake::enter(Op::kList)) return error;
  std::string normal = fake::normalPath(folder);
  if (int error = fake::checkFolders(normal)) return error;
  if (normal != "." && normal != "/") {
    std::shared_ptr<Node> node = fake::nodeAt(normal);
    if (!node) return ENOENT;
    if (!node->isDirectory) return ENOTDIR;
  }
  names = fake::files().namesIn(normal);
  // The names come in descending order, since a real folder listing promises none: a caller that
  // needs them sorted has to sort them.
  std::reverse(names.begin(), names.end());
  return 0;
}

bool lookUpIgnoresCase() { return fake::files().namesIgnoreCase; }

bool fileNamesHoldQuotes() { return fake::files().namesHoldQuotes; }

bool lastExtensionHidden() { return fake::files().extensionHidden; }

// Does not go through enter, so it is neither counted nor refused by failCall. With "/w" as
// working folder, "./a" gives "/w/a" and "." gives "/w"; a path without a node gives ENOENT and
// leaves `absolute` as it was.
int absolutePath(const std::string& path, std::string& absolute) {
  const std::string normal = fake::normalPath(path);
  if (normal != "." && normal != "/" && !fake::nodeAt(normal)) return ENOENT;
  if (normal.starts_with("/")) {
    absolute = normal;
  } else {
    absolute = fake::files().workingFolder;
    if (normal != ".") absolute += "/" + normal;
  }
  return 0;
}

bool utf8FilesTakeAMark() { return fake::files().utf8FilesTakeAMark; }

int lookUpName(const std::string& path, std::string& spelled) {
  spelled.clear();
  if (int error = fake::enter(Op::kLookUp)) return error;
  std::string normal = fake::normalPath(path);
  if (int error = fake::checkFolders(normal)) return error;
  // An exact spelling wins before case is ignored, so "a" is found as "a" even beside an "A".
  if (fake::nodeAt(normal)) {
    spelled = fake::lastComponent(normal);
    return 0;
  }
  if (!fake::files().namesIgnoreCase) return ENOENT;
  std::string wanted = fake::lastComponent(normal);
  // Only the last component is compared without case; checkFolders has already required the exact
  // spelling of the folders above. namesIn sorts, so among several matches the first in byte order
  // is taken.
  for (const std::string& name :
       fake::files().namesIn(fake::parentOf(normal))) {
    if (fake::equalIgnoringCase(name, wanted)) {
      spelled = name;
      return 0;
    }
  }
  return ENOENT;
}

int checkRegularFile(const std::string& path) {
  if (int error = fake::enter(Op::kCheckRegular)) return error;
  std::string normal = fake::normalPath(path);
  if (normal == "." || normal == "/") return EISDIR;
  if (int error = fake::checkFolders(normal)) return error;
  std::shared_ptr<Node> node = fake::nodeAt(normal);
  if (!node) return ENOENT;
  return fake::kindRefusal(*node);
}

int openForReading(const std::string& path, FileHandle& file) {
  // Closed before anything can fail, so after an error the caller holds no open file. The other
  // open functions do the same.
  file.close();
  if (int error = fake::enter(Op::kOpenForReading)) return error;
  std::string normal = fake::normalPath(path);
  if (int error = fake::checkFolders(normal)) return error;
  std::shared_ptr<Node> node = fake::nodeAt(normal);
  if (!node) return ENOENT;
  if (int error = fake::kindRefusal(*node)) return error;
  return fake::addHandle(node, false, file);
}

int createExclusive(const std::string& path, unsigned mode, FileHandle& file) {
  file.close();
  if (int error = fake::enter(Op::kCreateExclusive)) return error;
  std::string normal = fake::normalPath(path);
  if (int error = fake::checkFolders(normal)) return error;
  if (fake::nodeAt(normal)) return EEXIST;
  auto node = std::make_shared<Node>(
      Node{false, {}, mode & ~fake::files().umask & 07777});
  node->modifiedNs = fake::files().newFileModifiedNs;
  fake::files().nodes[normal] = node;
  return fake::addHandle(node, true, file);
}

int openInPlace(const std::string& path, InPlaceAccess access,
                FileHandle& file) {
  file.close();
  if (int error = fake::enter(Op::kOpenInPlace)) return error;
  std::string normal = fake::normalPath(path);
  if (int error = fake::checkFolders(normal)) return error;
  std::shared_ptr<Node> node = fake::nodeAt(normal);
  if (!node) return ENOENT;
  if (int error = fake::kindRefusal(*node)) return error;
  // The bytes stay and the position starts at 0, so writes go over the old content from its
  // beginning.
  return fake::addHandle(node, access != InPlaceAccess::kReadOnly, file);
}

int createReplacing(const std::string& path, unsigned mode, FileHandle& file) {
  file.close();
  if (int error = fake::enter(Op::kCreateReplacing)) return error;
  std::string normal = fake::normalPath(path);
  if (int error = fake::checkFolders(normal)) return error;
  std::shared_ptr<Node> node = fake::nodeAt(normal);
  if (node && node->isDirectory) return EISDIR;
  if (node) {
    // The node itself is kept, with its mode and owner, as O_TRUNC does; other handles open on it
    // see it emptied.
    node->bytes.clear();
  } else {
    node = std::make_shared<Node>(
        Node{false, {}, mode & ~fake::files().umask & 07777});
    fake::files().nodes[normal] = node;
  }
  return fake::addHandle(node, true, file);
}

int readSome(FileHandle& file, std::uint8_t* buffer, std::size_t size,
             std::size_t& got) {
  got = 0;
  if (int error = fake::enter(Op::kRead)) return error;
  fake::OpenFile* open = fake::openFileOf(file);
  if (!open || open->forWriting) return EBADF;
  if (open->node->isDirectory) return EISDIR;
  // A FIFO, a device or a socket is never opened; were one read, the read
  // could wait for good, which a test must show rather than pass by.
  if (open->node->special != fake::Special::kNone) {
    throw std::logic_error("a read of a FIFO, a device or a socket");
  }
  const std::vector<std::uint8_t>& bytes = open->node->bytes;
  // The position can lie past the end when createReplacing has emptied the file meanwhile; without
  // this test the subtraction below would wrap around. Returning 0 with `got` at 0 means the end
  // of the file.
  if (open->position >= bytes.size()) return 0;
  // The smallest of the three decides: with size 10, readChunk 4 and 6 bytes left, 4 are read.
  // Callers therefore have to loop until `got` is 0.
  got =
      std::min({size, fake::files().readChunk, bytes.size() - open->position});
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(open->position), got,
              buffer);
  open->position += got;
  return 0;
}

int rewindFile(FileHandle& file) {
  if (int error = fake::enter(Op::kRewind)) return error;
  fake::OpenFile* open = fake::openFileOf(file);
  if (!open) return EBADF;
  open->position = 0;
  return 0;
}

int writeAll(FileHandle& file, const std::uint8_t* data, std::size_t size,
             std::size_t& written) {
  written = 0;
  if (int error = fake::enter(Op::kWrite)) return error;
  fake::OpenFile* open = fake::openFileOf(file);
  if (!open || !open->forWriting) return EBADF;
  // A reference to the room left on the whole fake disk, shared by all files, so that the
  // subtraction below lasts. With size 10 and room 4, four bytes are written, `written` is 4, the
  // room falls to 0 and the result is ENOSPC.
  std::size_t& room = fake::files().room;
  std::size_t fits = std::min(size, room);
  std::vector<std::uint8_t>& bytes = open->node->bytes;
  if (open->position == bytes.size()) {
    bytes.insert(bytes.end(), data, data + fits);  // the usual case: appending
  } else {
    // Grows the file only as far as the write passes its end: 10 bytes, position 8 and 5 to write
    // make it 13. Should the position lie past the end, resize fills the gap with zeros.
    if (bytes.size() < open->position + fits) {
      bytes.resize(open->position + fits);
    }
    std::copy_n(data, fits,
                bytes.begin() + static_cast<std::ptrdiff_t>(open->position));
  }
  open->position += fits;
  // Bytes that replace old ones use up room as well, and removeFile gives none back.
  room -= fits;
  written = fits;
  return fits < size ? ENOSPC : 0;
}

int syncFile(FileHandle& file) {
  if (int error = fake::enter(Op::kSyncFile)) return error;
  return fake::openFileOf(file) ? 0 : EBADF;
}

int setMode(FileHandle& file, unsigned mode) {
  if (int error = fake::enter(Op::kSetMode)) return error;
  fake::OpenFile* open = fake::openFileOf(file);
  if (!open) return EBADF;
  // Set on the shared node, so the path shows it at once. The umask plays no part here, unlike at
  // creation.
  open->node->mode = mode & 07777;
  return 0;
}

int setOwner(FileHandle& file, unsigned owner, unsigned group) {
  if (int error = fake::enter(Op::kSetOwner)) return error;
  fake::OpenFile* open = fake::openFileOf(file);
  if (!open) return EBADF;
  // Owner and group are set apart from each other; kUnchangedId leaves that one as it is.
  if (owner != kUnchangedId) open->node->owner = owner;
  if (group != kUnchangedId) open->node->group = group;
  return 0;
}

int renameReplacing(const std::string& from, const std::string& to) {
  if (int error = fake::enter(Op::kRename)) return error;
  std::string source = fake::normalPath(from);
  std::string target = fake::normalPath(to);
  if (int error = fake::checkFolders(source)) return error;
  if (int error = fake::checkFolders(target)) return error;
  std::shared_ptr<Node> node = fake::nodeAt(source);
  if (!node) return ENOENT;
  if (node->isDirectory) return EXDEV;  // the fake renames files only
  std::shared_ptr<Node> old = fake::nodeAt(target);
  if (old && old->isDirectory) return EISDIR;
  // Must come before the table is changed: with equal paths the erase below would remove the very
  // entry just assigned.
  if (source == target) return 0;
  // The same node moves to the new name, so handles open on it stay valid. A node replaced at the
  // target lives on while a handle still holds it.
  fake::files().nodes[target] = node;
  fake::files().nodes.erase(source);
  return 0;
}

bool renameRefusalMayPass(int error) {
  const std::vector<int>& passing = fake::files().passingRenameRefusals;
  return std::find(passing.begin(), passing.end(), error) != passing.end();
}

int removeFile(const std::string& path) {
  if (int error = fake::enter(Op::kRemove)) return error;
  std::string normal = fake::normalPath(path);
  if (int error = fake::checkFolders(normal)) return error;
  std::shared_ptr<Node> node = fake::nodeAt(normal);
  if (!node) return ENOENT;
  if (node->isDirectory) return EISDIR;
  // Removes the name only; an open handle shares the node and can still read or write it, as after
  // unlink.
  fake::files().nodes.erase(normal);
  return 0;
}

// There is nothing to flush: the call is counted, can be refused by an injection, and otherwise
// only checks that the path is a folder.
int syncFolder(const std::string& folder) {
  if (int error = fake::enter(Op::kSyncFolder)) return error;
  std::string normal = fake::normalPath(folder);
  if (int error = fake::checkFolders(normal)) return error;
  if (normal == "." || normal == "/") return 0;
  std::shared_ptr<Node> node = fake::nodeAt(normal);
  if (!node) return ENOENT;
  return node->isDirectory ? 0 : ENOTDIR;
}
