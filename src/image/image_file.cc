#include "image/image_file.h"

#include <cerrno>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "console/console.h"
#include "run/run_control.h"
#include "image/file_failures.h"
#include "image/file_names.h"
#include "image/image_check.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace {

/// The image file to be replaced, or the name of the new one.
struct ImageTarget {
  std::string path;
  bool exists = false;
  unsigned mode = 0;   ///< the permission bits the new file keeps
  unsigned owner = 0;  ///< and its owner and group, as far as it can
  unsigned group = 0;
};

/// How many names a temporary file may try before the folder is taken as
/// too full of left-over temporaries.
constexpr int kTemporaryAttempts = 100;

/// Where the image goes: the existing image file in any letter case, which
/// must be a writable file; otherwise a new one named after the message
/// file as the system spelled it, whatever its letters: the name typed was
/// matched to it by the system's rules of case, which on Windows go beyond
/// ASCII ("CITTÀ" finds "Città.TXT" and writes "Città.EPR").
ImageTarget findTarget(const std::string& fullName,
                       const std::string& messageFile) {
  std::optional<std::string> found = findFile(fullName);
  if (!found) {
    return ImageTarget{
        folderPrefixOf(fullName) + imageNameLike(finalComponentOf(messageFile)),
        false, 0};
  }
  // Through a symbolic link the file it leads to is the image file: that
  // one is checked and replaced, and the link stays.
  std::string real;
  if (int error = resolveLinks(*found, real)) failFile(error, *found);
  PathFacts facts;
  if (int error = statPath(real, facts)) failFile(error, real);
  if (!facts.exists) return ImageTarget{real, false, 0};
  // Only a regular file is replaced: a folder, a FIFO, a device or a socket
  // of the name stays.
  if (int error = checkRegularFile(real)) failFile(error, real);
  // The write bits decide, not what the system would let this process do:
  // root may write anything, and a read-only image file is to stay as it is.
  if ((facts.mode & 0222) == 0) {
    fail(failure::kAccessDenied, real + ": the file is read-only");
  }
  // The rename would replace a file this user may not write (someone else's
  // in a shared folder): refused as the write would have been.
  if (int error = checkWritable(real)) failFile(error, real);
  return ImageTarget{real, true, facts.mode & 07777, facts.owner, facts.group};
}

/// Creates a temporary file next to the target: ".NAME.n.tmp" with the first
/// n from 1 on that is not taken.
std::string createTemporary(const std::string& target, FileHandle& file) {
  std::string stem =
      folderPrefixOf(target) + "." + finalComponentOf(target) + ".";
  int error = 0;
  for (int n = 1; n <= kTemporaryAttempts; ++n) {
    std::string path = stem + std::to_string(n) + ".tmp";
    error = createExclusive(path, 0666, file);
    if (error == 0) return path;
    if (error != EEXIST) failFile(error, path);
  }
  fail(fileFailureCode(error),
       stem + "1.tmp to " + stem + std::to_string(kTemporaryAttempts) +
           ".tmp all exist, left over from earlier runs: remove them");
}

/// Gives the new file the earlier one's owner and group, as far as this
/// process may: root gives both (so that a run with sudo leaves the user's
/// own file), another user only a group of its own, and keeps its own when
/// even that is refused.
int keepOwnership(FileHandle& file, const ImageTarget& target) {
  int error = setOwner(file, target.owner, target.group);
  if (error == EPERM) error = setOwner(file, kUnchangedId, target.group);
  // EINVAL: an id that this system (or user namespace) cannot give.
  return error == EPERM || error == EINVAL ? 0 : error;
}

/// A temporary image file written in full: removed again on every way out
/// (a failure screen, a signal during the waits) unless it has become the
/// image file.
struct TemporaryImage {
  std::string path;  ///< empty once it is the image file

  explicit TemporaryImage(std::string written) : path(std::move(written)) {}
  TemporaryImage(const TemporaryImage&) = delete;
  TemporaryImage& operator=(const TemporaryImage&) = delete;
  ~TemporaryImage() {
    if (!path.empty()) removeFile(path);
  }
};

/// Writes the whole image to a temporary file next to the target, with the
/// target's owner and mode; on any failure the temporary goes again.
std::string writeTemporary(const ImageTarget& target, const EpromImage& image) {
  FileHandle file;
  std::string temporary = createTemporary(target.path, file);
  try {
    std::size_t written = 0;
    if (int error = writeAll(file, image.bytes.data(), kImageSize, written)) {
      failFile(error, temporary);
    }
    if (written < kImageSize) {
      fail(failure::kDiskFull, temporary + ": only " + std::to_string(written) +
                                   " of " + std::to_string(kImageSize) +
                                   " bytes written");
    }
    if (int error = syncFile(file)) failFile(error, temporary);
    if (target.exists) {
      // The owner first: a change of owner clears the set-id mode bits.
      if (int error = keepOwnership(file, target)) failFile(error, temporary);
      if (int error = setMode(file, target.mode)) failFile(error, temporary);
    }
  } catch (...) {
    file.close();
    removeFile(temporary);
    throw;
  }
  return temporary;
}

/// The waits between the tries of a rename whose refusal may pass (another
/// program holding a file for a moment), about a second in all: short ones
/// first, since a scanner mostly lets a new file go within milliseconds.
constexpr std::int64_t kRenameWaitsMs[] = {25, 50, 100, 175, 250, 400};

/// Waits in steps of the run, so that a signal or the timeout is acted on
/// at the step boundary as at any other.
void holdFor(Run& run, std::int64_t ns) {
  const std::int64_t deadline = monotonicNs() + ns;
  while (monotonicNs() < deadline) runStep(run, [&] { sleepUntil(deadline); });
}

/// Renames the temporary over the target, again after each wait while the
/// refusal is one that may pass; any other refusal, or the last, fails with
/// the target as it was.
void renameOverTarget(Run& run, TemporaryImage& temporary,
                      const std::string& target) {
  for (std::size_t waits = 0;; ++waits) {
    bool renamed = runStep(run, [&] {
      int error = renameReplacing(temporary.path, target);
      if (error == 0) return true;
      if (waits < std::size(kRenameWaitsMs) && renameRefusalMayPass(error)) {
        return false;
      }
      failFile(error, target);
    });
    if (renamed) break;
    holdFor(run, kRenameWaitsMs[waits] * 1'000'000);
  }
  temporary.path.clear();
}

/// Writes the whole image to a temporary file and renames it over the
/// target; on any failure the temporary goes and the target stays as it was.
void replaceTarget(Run& run, const ImageTarget& target,
                   const EpromImage& image) {
  TemporaryImage temporary{
      runStep(run, [&] { return writeTemporary(target, image); })};
  renameOverTarget(run, temporary, target.path);
  runStep(run, [&] {
    std::string folder = folderPrefixOf(target.path);
    if (int error = syncFolder(folder.empty() ? "." : folder)) {
      failFile(error, target.path);
    }
  });
}

ImageFile readFoundImageFile(Run& run, const std::string& baseName) {
  return runStep(run, [&] { return readImageFileNamed(baseName + ".EPR"); });
}

/// "X.EPR: page count 0, not 1 to 112; nothing sent", every fault that
/// stops a download named; empty when there is none.
std::string unsendableCause(const ImageFile& image) {
  std::string faults;
  for (const ImageFault& fault : imageFaults(image.bytes)) {
    if (stopsDownload(fault)) faults += fault.what + "; ";
  }
  if (faults.empty()) return "";
  return image.path + ": " + faults + "nothing sent";
}

/// A file as found and when it was last modified.
struct FileTime {
  std::string path;
  std::int64_t modifiedNs = 0;
};

/// Nothing when the file is not there or the system will not say.
std::optional<FileTime> modificationOf(const std::string& fullName) {
  std::optional<std::string> found = findFile(fullName);
  FileTime file;
  if (!found || modificationTime(*found, file.modifiedNs) != 0) {
    return std::nullopt;
  }
  file.path = *found;
  return file;
}

}  // namespace

void writeImageFile(Run& run, const EpromImage& image,
                    const std::string& baseName,
                    const std::string& messageFile) {
  std::string fullName = baseName + ".EPR";
  ImageTarget target =
      runStep(run, [&] { return findTarget(fullName, messageFile); });
  replaceTarget(run, target, image);
}

std::vector<std::uint8_t> readImageFile(Run& run, const std::string& baseName) {
  return readFoundImageFile(run, baseName).bytes;
}

std::vector<std::uint8_t> readImageToSend(Run& run,
                                          const std::string& baseName) {
  ImageFile image = readFoundImageFile(run, baseName);
  runStep(run, [&] {
    std::string cause = unsendableCause(image);
    if (!cause.empty()) fail(failure::kInvalidArgument, cause);
  });
  return std::move(image.bytes);
}

void noteImageOlderThanMessageFile(Run& run, const std::string& baseName) {
  runStep(run, [&] {
    try {
      std::optional<FileTime> image = modificationOf(baseName + ".EPR");
      std::optional<FileTime> source = modificationOf(baseName + ".TXT");
      if (!image || !source || image->modifiedNs >= source->modifiedNs) return;
      addNotice(run,
                image->path + " is older than " + source->path +
                    ": the download sends the older image (add /C to "
                    "compile first)",
                Notice::kDoubt);
    } catch (const Failure&) {
      // A name that cannot be looked up: the download itself says why.
    }
  });
}
