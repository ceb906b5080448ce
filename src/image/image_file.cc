#include "image/image_file.h"

#include <cerrno>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/text.h"
#include "console/console.h"
#include "console/run_control.h"
#include "files/file_failures.h"
#include "files/file_names.h"
#include "files/paths.h"
#include "image/image_check.h"
#include "image/image_steps.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/processes.h"
#include "platform/system_errors.h"

namespace {

/// The image file to be replaced, or the name of the new one.
struct ImageTarget {
  std::string path;
  bool exists = false;
  unsigned mode = 0;   ///< the permission bits the new file keeps
  unsigned owner = 0;  ///< and its owner and group, as far as it can
  unsigned group = 0;
};

/// How old a temporary of the earlier form must be to be taken as left over:
/// its name says no process, so only its age tells it from one that a run
/// of an earlier version is writing now.
constexpr std::int64_t kOldTemporaryAgeNs = 3600LL * 1'000'000'000;

/// Where the image goes: the existing image file in any letter case, which
/// must be a writable file; otherwise a new one named after the message
/// file as the system spelled it, whatever its letters: the name typed was
/// matched to it by the system's rules of case, which on Windows go beyond
/// ASCII ("CITTÀ" finds "Città.TXT" and writes "Città.EPR").
ImageTarget findTarget(const std::string& imageFileName,
                       const std::string& messageFilePath) {
  std::optional<std::string> foundPath = findFile(imageFileName);
  if (!foundPath) {
    return ImageTarget{folderPrefixOf(imageFileName) +
                           imageNameLike(finalComponentOf(messageFilePath)),
                       false, 0};
  }
  // Through a symbolic link the file it leads to is the image file: that
  // one is checked and replaced, and the link stays.
  std::string real;
  if (int error = resolveLinks(*foundPath, real)) failFile(error, *foundPath);
  PathFacts facts;
  if (int error = statPath(real, facts)) failFile(error, real);
  if (!facts.exists) return ImageTarget{real, false, 0};
  // Only a regular file is replaced: a folder, a FIFO, a device or a socket
  // of the name stays.
  if (int error = checkRegularFile(real)) failFile(error, real);
  // The write bits decide, not what the system would let this process do:
  // root may write anything, and a read-only image file is to stay as it is.
  if ((facts.mode & 0222) == 0) {
    fail(failure::kAccessDenied, outsideText(real) + ": the file is read-only");
  }
  // The rename would replace a file this user may not write (someone else's
  // in a shared folder): refused as the write would have been.
  if (int error = checkWritable(real)) failFile(error, real);
  return ImageTarget{real, true, facts.mode & 07777, facts.owner, facts.group};
}

/// The folder of the image as a cause names it: an absolute path, or the
/// folder part as given when the system makes none.
std::string folderNamed(const ImageTarget& target) {
  std::string folder = folderPrefixOf(target.path);
  std::string absolute;
  if (absolutePath(folder.empty() ? "." : folder, absolute) == 0) {
    return absolute;
  }
  return folder.empty() ? "." : folder;
}

/// A refusal to make a file in the folder that this user may not write.
bool folderRefusal(int error) { return error == EACCES || error == EPERM; }

/// "the folder /srv/liste cannot be written by user tecnico".
std::string folderRefusalText(const ImageTarget& target) {
  return "the folder " + folderNamed(target) + " cannot be written by user " +
         processUserName();
}

/// Fails with the refusal of a step of the new image's temporary, the cause
/// naming the image and its folder (the temporary is no file the user
/// knows of) and whether the old image is kept.
[[noreturn]] void failNewImage(int error, const ImageTarget& target,
                               bool creating) {
  FailureCode code = fileFailureAt(error, target.path);
  std::string cause = target.path + ": ";
  if (creating && folderRefusal(error)) {
    cause += folderRefusalText(target);
  } else if (code == failure::kDiskFull) {
    cause += "no space for the new image in " + folderNamed(target);
  } else {
    cause += "the new image cannot be written in " + folderNamed(target) +
             ": " + systemErrorText(error);
  }
  if (target.exists) cause += "; the old image is kept";
  fail(code, cause);
}

/// Creates this process's temporary next to the target.
int createTemporary(const std::string& path, FileHandle& file) {
  int error = createExclusive(path, 0666, file);
  if (error != EEXIST) return error;
  // This process has made none: the file is an earlier process's of the
  // same id, which is gone.
  removeFile(path);
  return createExclusive(path, 0666, file);
}

/// Removes the temporaries of the image that runs killed before they ended
/// left in its folder: those of a process that no longer runs, and those
/// of the earlier form more than an hour older than this process's own
/// (whose time is the folder's clock, which a network folder's files keep).
/// Best effort: what cannot be listed or removed stays.
void removeLeftoverTemporaries(const ImageTarget& target,
                               const std::string& ownTemporary) {
  std::string folder = folderPrefixOf(target.path);
  std::string image = finalComponentOf(target.path);
  std::vector<std::string> names;
  if (listFolder(folder.empty() ? "." : folder, names) != 0) return;
  std::int64_t nowNs = 0;
  bool haveNow = modificationTime(ownTemporary, nowNs) == 0;
  for (const std::string& name : names) {
    std::string path = folder + name;
    if (std::optional<unsigned> owner = temporaryOwnerOf(name, image)) {
      if (!processRunning(*owner)) removeFile(path);
    } else if (haveNow && isOldTemporaryOf(name, image)) {
      std::int64_t modifiedNs = 0;
      if (modificationTime(path, modifiedNs) == 0 &&
          nowNs - modifiedNs > kOldTemporaryAgeNs) {
        removeFile(path);
      }
    }
  }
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

/// Writes the whole image to this process's temporary next to the target,
/// with the target's owner and mode; on any failure the temporary goes
/// again. Nothing when the folder refuses a new file and there is an old
/// image, which may then be written in place.
std::optional<std::string> writeTemporary(const ImageTarget& target,
                                          const EpromImage& image) {
  FileHandle file;
  std::string temporary =
      folderPrefixOf(target.path) +
      temporaryNameFor(finalComponentOf(target.path), currentProcessId());
  if (int error = createTemporary(temporary, file)) {
    if (folderRefusal(error) && target.exists) return std::nullopt;
    failNewImage(error, target, true);
  }
  try {
    removeLeftoverTemporaries(target, temporary);
    std::size_t written = 0;
    if (int error = writeAll(file, image.bytes.data(), kImageSize, written)) {
      failNewImage(error, target, false);
    }
    if (written < kImageSize) failNewImage(ENOSPC, target, false);
    if (int error = syncFile(file)) failNewImage(error, target, false);
    if (target.exists) {
      // The owner first: a change of owner clears the set-id mode bits.
      if (int error = keepOwnership(file, target)) {
        failNewImage(error, target, false);
      }
      if (int error = setMode(file, target.mode)) {
        failNewImage(error, target, false);
      }
    }
  } catch (...) {
    file.close();
    removeFile(temporary);
    throw;
  }
  return temporary;
}

/// Opens the old image to be written in place as the DOS tool opened its
/// image file: for reading and writing, else for writing only, else for
/// reading only, the last refusal standing; never truncated.
InPlaceAccess openOldImage(const ImageTarget& target, FileHandle& file) {
  const InPlaceAccess tries[] = {InPlaceAccess::kReadWrite,
                                 InPlaceAccess::kWriteOnly,
                                 InPlaceAccess::kReadOnly};
  int error = 0;
  for (InPlaceAccess access : tries) {
    error = openInPlace(target.path, access, file);
    if (error == 0) return access;
  }
  fail(fileFailureAt(error, target.path),
       target.path + ": " + folderRefusalText(target) +
           ", and the image cannot be opened to be written in place: " +
           systemErrorText(error) + "; the old image is kept");
}

/// Fails with the refusal of a write in place, which may have left part of
/// the new image over the old.
[[noreturn]] void failInPlace(FailureCode code, const ImageTarget& target,
                              const std::string& what) {
  fail(code, target.path + ": " + what +
                 " while the image was written in place (" +
                 folderRefusalText(target) + "); the old image may be damaged");
}

/// Writes the image over the first 28672 bytes of the old image file, where
/// the folder takes no new file; the rest of a longer file stays.
void writeInPlace(Run& run, const ImageTarget& target,
                  const EpromImage& image) {
  FileHandle file;
  InPlaceAccess access = openOldImage(target, file);
  std::size_t written = 0;
  int error = writeAll(file, image.bytes.data(), kImageSize, written);
  // Opened for reading only, the file is read-only to this process.
  if (error == EBADF && access == InPlaceAccess::kReadOnly) error = EACCES;
  bool full = error == 0 || fileFailureCode(error) == failure::kDiskFull;
  if (written < kImageSize && full) {
    failInPlace(failure::kDiskFull, target,
                "no space for the whole image, only " +
                    std::to_string(written) + " of " +
                    std::to_string(kImageSize) + " bytes written");
  }
  if (error) {
    failInPlace(fileFailureAt(error, target.path), target,
                systemErrorText(error));
  }
  if (int error = syncFile(file)) {
    failInPlace(fileFailureAt(error, target.path), target,
                systemErrorText(error));
  }
  addNotice(run, target.path +
                     " was written in place, not replaced in one "
                     "step: " +
                     folderRefusalText(target));
}

/// The waits between the tries of a rename whose refusal may pass (another
/// program holding a file for a moment), about a second in all: short ones
/// first, since a scanner mostly lets a new file go within milliseconds.
constexpr std::int64_t kRenameWaitsMs[] = {25, 50, 100, 175, 250, 400};

/// Waits in steps of the run, so that a signal or the timeout is acted on
/// at the step boundary as at any other.
void holdFor(Run& run, std::int64_t ns) {
  const std::int64_t deadline = monotonicNs() + ns;
  while (monotonicNs() < deadline) {
    runStep(run, image_step::kWaitBeforeRenaming,
            [&] { sleepUntil(deadline); });
  }
}

/// Renames the temporary over the target, again after each wait while the
/// refusal is one that may pass; any other refusal, or the last, fails with
/// the target as it was.
void renameOverTarget(Run& run, TemporaryImage& temporary,
                      const std::string& target) {
  for (std::size_t waits = 0;; ++waits) {
    bool renamed = runStep(run, image_step::kRenameOverTarget, [&] {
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
/// Where the folder takes no new file, an old image is written in place.
void replaceTarget(Run& run, const ImageTarget& target,
                   const EpromImage& image) {
  std::optional<std::string> written =
      runStep(run, image_step::kWriteTemporary,
              [&] { return writeTemporary(target, image); });
  if (!written) {
    runStep(run, image_step::kWriteInPlace,
            [&] { writeInPlace(run, target, image); });
    return;
  }
  TemporaryImage temporary{std::move(*written)};
  renameOverTarget(run, temporary, target.path);
  runStep(run, image_step::kSyncFolder, [&] {
    std::string folder = folderPrefixOf(target.path);
    if (int error = syncFolder(folder.empty() ? "." : folder)) {
      failFile(error, target.path);
    }
  });
}

/// "X.EPR: page count 0, not 1 to 112; nothing sent", every fault that
/// stops a download named; empty when there is none.
std::string unsendableCause(const ImageFile& image) {
  std::string faults;
  for (const ImageFault& fault : imageFaults(image.bytes)) {
    if (stopsDownload(fault)) faults += fault.what + "; ";
  }
  if (faults.empty()) return "";
  return image.foundPath + ": " + faults + "nothing sent";
}

/// A file as found and when it was last modified.
struct FileTime {
  std::string foundPath;
  std::int64_t modifiedNs = 0;
};

/// Nothing when the file is not there or the system will not say.
std::optional<FileTime> modificationOf(const std::string& askedName) {
  std::optional<std::string> foundPath = findFile(askedName);
  FileTime file;
  if (!foundPath || modificationTime(*foundPath, file.modifiedNs) != 0) {
    return std::nullopt;
  }
  file.foundPath = *foundPath;
  return file;
}

}  // namespace

void writeImageFile(Run& run, const EpromImage& image,
                    const std::string& baseName,
                    const std::string& messageFilePath) {
  const std::string imageFileName = baseName + ".EPR";
  ImageTarget target = runStep(run, image_step::kFindTarget, [&] {
    return findTarget(imageFileName, messageFilePath);
  });
  replaceTarget(run, target, image);
}

std::vector<std::uint8_t> readImageToSend(Run& run,
                                          const std::string& baseName) {
  ImageFile image = runStep(run, image_step::kReadImageFile,
                            [&] { return readImageFile(baseName); });
  runStep(run, image_step::kCheckImageToSend, [&] {
    std::string cause = unsendableCause(image);
    if (!cause.empty()) fail(failure::kInvalidArgument, cause);
  });
  return std::move(image.bytes);
}

void noteImageOlderThanMessageFile(Run& run, const std::string& baseName) {
  runStep(run, image_step::kCompareWithMessageFile, [&] {
    try {
      std::optional<FileTime> image = modificationOf(baseName + ".EPR");
      std::optional<FileTime> source = modificationOf(baseName + ".TXT");
      if (!image || !source || image->modifiedNs >= source->modifiedNs) return;
      addNotice(run,
                outsideText(image->foundPath) + " is older than " +
                    outsideText(source->foundPath) +
                    ": the download sends the older image (add /C to "
                    "compile first)",
                Notice::kDoubt);
    } catch (const Failure&) {
      // A name that cannot be looked up: the download itself says why.
    }
  });
}
