#include "files/file_failures.h"

#include <cerrno>

#include "base/text.h"
#include "files/file_names.h"
#include "files/paths.h"
#include "platform/files.h"
#include "platform/system_errors.h"

FailureCode fileFailureCode(int error, bool folderMissing) {
  using namespace failure;
  // EAGAIN and EWOULDBLOCK are one value on Linux and two on some systems,
  // so they are tested apart from the switch.
  if (error == EAGAIN || error == EWOULDBLOCK) return kWriteProtected;
  switch (error) {
    case ENOENT:
      return folderMissing ? kPathNotFound : kFileNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case ENOSPC:
    case EFBIG:
#ifdef EDQUOT  // not in Windows's C library, whose quota error is ENOSPC
    case EDQUOT:
#endif
      return kDiskFull;
    case EACCES:
    case EPERM:
    case EISDIR:
    // A FIFO, a device or a socket where a file should be: refused as a
    // folder is, and never read (one could hold the run for good).
    case kFifoError:
    case kDeviceError:
    case kSocketError:
      return kAccessDenied;
    case EROFS:
    case ETXTBSY:
    case EBUSY:
      return kWriteProtected;
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    case EIO:
      return kMediumFault;
    case ENOMEM:
      return kOutOfMemory;
    case ENAMETOOLONG:
    case ELOOP:
    case EILSEQ:  // a name the file system cannot hold
      return kBadFileName;
    case ENXIO:
    case ENODEV:
      return kDeviceUnavailable;
    case kNoMediumError:
      return kDriveNotReady;
    case EBADF:
      return kNotOpen;
    default:
      return kOtherFileFailure;
  }
}

FailureCode fileFailureAt(int error, const std::string& path) {
  if (error != ENOENT) return fileFailureCode(error);
  std::string folder = folderPrefixOf(path);
  if (folder.empty()) return fileFailureCode(error);
  PathFacts facts;
  bool folderThere = statPath(folder, facts) == 0 && facts.isDirectory;
  return fileFailureCode(error, !folderThere);
}

std::string fileCause(const std::string& path, int error) {
  return outsideText(path) + ": " + systemErrorText(error);
}

void failFile(int error, const std::string& path) {
  fail(fileFailureAt(error, path), fileCause(path, error));
}
