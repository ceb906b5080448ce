/*
 * Pins the failure code expected for each listed errno, one test per row, with no file system
 * involved. ENOENT is then tried again with a path, where the folders set up in the fake file
 * system decide between 53 and 76.
 */
#include "image/file_failures.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/fake_files.h"

namespace {

struct ErrnoCase {
  int error;
  FailureCode code;
};

class FileFailureCodeTest : public testing::TestWithParam<ErrnoCase> {};

TEST_P(FileFailureCodeTest, MapsTheRefusalOntoItsCode) {
  EXPECT_EQ(fileFailureCode(GetParam().error), GetParam().code)
      << "errno " << GetParam().error;
}

// EDQUOT and ENOMEDIUM stand here without a guard, so the C library must define both.
INSTANTIATE_TEST_SUITE_P(
    Errnos, FileFailureCodeTest,
    testing::Values(
        ErrnoCase{ENOENT, 53}, ErrnoCase{ENOTDIR, 76}, ErrnoCase{ENOSPC, 61},
        ErrnoCase{EFBIG, 61}, ErrnoCase{EDQUOT, 61}, ErrnoCase{EACCES, 75},
        ErrnoCase{EPERM, 75}, ErrnoCase{EISDIR, 75}, ErrnoCase{EROFS, 70},
        ErrnoCase{ETXTBSY, 70}, ErrnoCase{EWOULDBLOCK, 70},
        ErrnoCase{EAGAIN, 70}, ErrnoCase{EBUSY, 70}, ErrnoCase{EMFILE, 67},
        ErrnoCase{ENFILE, 67}, ErrnoCase{EIO, 72}, ErrnoCase{ENOMEM, 7},
        ErrnoCase{ENAMETOOLONG, 64}, ErrnoCase{ELOOP, 64}, ErrnoCase{ENXIO, 68},
        ErrnoCase{ENODEV, 68}, ErrnoCase{ENOMEDIUM, 71}, ErrnoCase{EBADF, 52},
        ErrnoCase{EEXIST, 51}, ErrnoCase{EINVAL, 51}, ErrnoCase{EXDEV, 51}));

TEST(FileFailureAtTest, MissingFileAndMissingFolderAreTold) {
  fake::resetFiles();
  fake::files().addFolder("here");
  EXPECT_EQ(fileFailureAt(ENOENT, "here/DEMO.TXT"), 53);
  EXPECT_EQ(fileFailureAt(ENOENT, "DEMO.TXT"), 53);
  // The first two paths have their folder, or need none; from here on the folder part is missing,
  // wholly or in its last step.
  EXPECT_EQ(fileFailureAt(ENOENT, "gone/DEMO.TXT"), 76);
  EXPECT_EQ(fileFailureAt(ENOENT, "here/gone/DEMO.TXT"), 76);
  fake::files().addFile("plain", "");
  // A plain file in the folder's place counts as a missing folder.
  EXPECT_EQ(fileFailureAt(ENOENT, "plain/DEMO.TXT"), 76);
}

}  // namespace
