/*
 * Pins the numbers that users see for refusals of the file system. One table feeds errno values
 * straight to fileFailureCode; a second sends Win32 errors through errnoOfWin32Error first, so it
 * checks both steps as a chain. The last test covers ENOENT, whose code depends on the folders
 * that the fake file system holds.
 */
#include "files/file_failures.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>

#include "platform/fake_files.h"
#include "platform/system_errors.h"

namespace {

struct ErrnoCase {
  int error;
  FailureCode code;
};

class FileFailureCodeTest : public testing::TestWithParam<ErrnoCase> {};

// folderMissing keeps its default of false, so ENOENT gives 53 here; 76 comes from ENOTDIR alone.
// The 51 rows have no case of their own and check the default branch.
TEST_P(FileFailureCodeTest, MapsTheRefusalOntoItsCode) {
  EXPECT_EQ(fileFailureCode(GetParam().error), GetParam().code)
      << "errno " << GetParam().error;
}

// EDQUOT is not in every C library (Windows's has none).
constexpr ErrnoCase kErrnoCases[] = {
    ErrnoCase{ENOENT, 53},       ErrnoCase{ENOTDIR, 76},
    ErrnoCase{ENOSPC, 61},       ErrnoCase{EFBIG, 61},
#ifdef EDQUOT
    ErrnoCase{EDQUOT, 61},
#endif
    ErrnoCase{EACCES, 75},       ErrnoCase{EPERM, 75},
    ErrnoCase{EISDIR, 75},       ErrnoCase{EROFS, 70},
    ErrnoCase{ETXTBSY, 70},      ErrnoCase{EWOULDBLOCK, 70},
    ErrnoCase{EAGAIN, 70},       ErrnoCase{EBUSY, 70},
    ErrnoCase{EMFILE, 67},       ErrnoCase{ENFILE, 67},
    ErrnoCase{EIO, 72},          ErrnoCase{ENOMEM, 7},
    ErrnoCase{ENAMETOOLONG, 64}, ErrnoCase{ELOOP, 64},
    ErrnoCase{EILSEQ, 64},       ErrnoCase{ENXIO, 68},
    ErrnoCase{ENODEV, 68},       ErrnoCase{kNoMediumError, 71},
    ErrnoCase{EBADF, 52},        ErrnoCase{EEXIST, 51},
    ErrnoCase{EINVAL, 51},       ErrnoCase{EXDEV, 51},
    ErrnoCase{kFifoError, 75},   ErrnoCase{kDeviceError, 75},
    ErrnoCase{kSocketError, 75}};

// A preprocessor directive among a macro's arguments is undefined behaviour, so the rows with
// their #ifdef stand in an array that ValuesIn reads.
INSTANTIATE_TEST_SUITE_P(Errnos, FileFailureCodeTest,
                         testing::ValuesIn(kErrnoCases));

// The Windows platform hands each Win32 error on as the errno whose row
// above gives the code meant for it.
struct Win32Case {
  std::uint32_t win32;
  FailureCode code;
};

class Win32FailureCodeTest : public testing::TestWithParam<Win32Case> {};

// A row fails when either step changes. The rows that expect 76 need ENOTDIR from the first step:
// ENOENT would come out as 53, since no path is looked at here.
TEST_P(Win32FailureCodeTest, MapsTheRefusalOntoItsCode) {
  EXPECT_EQ(fileFailureCode(errnoOfWin32Error(GetParam().win32)),
            GetParam().code)
      << "Win32 error " << GetParam().win32;
}

INSTANTIATE_TEST_SUITE_P(
    Win32Errors, Win32FailureCodeTest,
    testing::Values(
        Win32Case{win32::kFileNotFound, 53},
        Win32Case{win32::kPathNotFound, 76}, Win32Case{win32::kBadPathname, 76},
        Win32Case{win32::kBadNetPath, 76}, Win32Case{win32::kBadNetName, 76},
        Win32Case{win32::kDirectory, 76},
        Win32Case{win32::kTooManyOpenFiles, 67},
        Win32Case{win32::kAccessDenied, 75},
        Win32Case{win32::kInvalidHandle, 52},
        Win32Case{win32::kNotEnoughMemory, 7},
        Win32Case{win32::kOutOfMemory, 7}, Win32Case{win32::kInvalidDrive, 68},
        Win32Case{win32::kDevNotExist, 68}, Win32Case{win32::kWriteProtect, 70},
        Win32Case{win32::kNotReady, 71}, Win32Case{win32::kNoMediaInDrive, 71},
        Win32Case{win32::kCrc, 72}, Win32Case{win32::kSectorNotFound, 72},
        Win32Case{win32::kWriteFault, 72}, Win32Case{win32::kReadFault, 72},
        Win32Case{win32::kGenFailure, 72},
        Win32Case{win32::kSharingViolation, 70},
        Win32Case{win32::kLockViolation, 70},
        Win32Case{win32::kDriveLocked, 70},
        Win32Case{win32::kHandleDiskFull, 61}, Win32Case{win32::kDiskFull, 61},
        Win32Case{win32::kDiskQuotaExceeded, 61},
        Win32Case{win32::kFileExists, 51}, Win32Case{win32::kAlreadyExists, 51},
        Win32Case{win32::kInvalidName, 64},
        Win32Case{win32::kFilenameExcedRange, 64},
        Win32Case{win32::kInvalidFunction, 51},
        Win32Case{win32::kInvalidParameter, 51},
        Win32Case{win32::kNotSupported, 51},
        Win32Case{win32::kBrokenPipe, 51}));

// The errno is ENOENT throughout; only the folder part of the path decides between 53 and 76.
TEST(FileFailureAtTest, MissingFileAndMissingFolderAreTold) {
  fake::resetFiles();
  fake::files().addFolder("here");
  EXPECT_EQ(fileFailureAt(ENOENT, "here/DEMO.TXT"), 53);
  // Without a folder part there is nothing to look up, and the answer is 53 at once.
  EXPECT_EQ(fileFailureAt(ENOENT, "DEMO.TXT"), 53);
  EXPECT_EQ(fileFailureAt(ENOENT, "gone/DEMO.TXT"), 76);
  // The whole prefix "here/gone/" has to exist; that "here" does is not enough.
  EXPECT_EQ(fileFailureAt(ENOENT, "here/gone/DEMO.TXT"), 76);
  fake::files().addFile("plain", "");
  // "plain" exists but is a file, so it does not count as a folder and the code is 76.
  EXPECT_EQ(fileFailureAt(ENOENT, "plain/DEMO.TXT"), 76);
}

}  // namespace
