// What the file layer does alike on every system, against real files in a
// scratch folder: built into the platform tests of Linux and of Windows.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "platform/files.h"
#include "support/files_fixture.h"

namespace {

namespace fs = std::filesystem;

/// A fresh folder under the system's temporary folder, removed afterwards.
/// Made with the standard library, which every system has; what a system
/// adds (permissions, attributes) its own tests make and remove.
class CommonFilesTest : public FilesFixture {
 protected:
  void SetUp() override {
    std::random_device random;
    fs::path path =
        fs::temp_directory_path() /
        ("zolmar-" + std::to_string(random()) + "-" + std::to_string(random()));
    ASSERT_TRUE(fs::create_directory(path));
    folder = path.string();
    separator =
        std::string(1, static_cast<char>(fs::path::preferred_separator));
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

TEST_F(CommonFilesTest, WrittenFileReadsBackByteForByteAndListsAlone) {
  // Line ends, the DOS end-of-file byte and high bytes, which a text-mode
  // stream would change.
  const std::string bytes("A\r\nB\n\x1a\xff\x00Z", 9);
  put("DEMO.EPR", bytes);
  EXPECT_EQ(contentOf("DEMO.EPR"), bytes);
  EXPECT_EQ(names(), std::vector<std::string>{"DEMO.EPR"});
}

// What the cause of a missing file names as the folder searched.
TEST_F(CommonFilesTest, AbsolutePathIsTheFolderFromTheRoot) {
  fs::create_directory(fs::path(folder) / "sub");
  std::string absolute;
  ASSERT_EQ(absolutePath(folder + separator + "sub" + separator, absolute), 0);
  EXPECT_EQ(absolute, fs::canonical(fs::path(folder) / "sub").string());
  ASSERT_EQ(absolutePath("", absolute), 0);
  EXPECT_EQ(absolute, fs::canonical(fs::current_path()).string());
}

TEST_F(CommonFilesTest, ARewoundFileIsReadAgainFromItsStart) {
  put("DEMO.TXT", "abcdef");
  FileHandle file;
  ASSERT_EQ(openForReading(in("DEMO.TXT"), file), 0);
  std::uint8_t buffer[8];
  std::size_t got = 0;
  ASSERT_EQ(readSome(file, buffer, 4, got), 0);
  EXPECT_EQ(got, 4u);
  EXPECT_EQ(rewindFile(file), 0);
  ASSERT_EQ(readSome(file, buffer, sizeof buffer, got), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), got), "abcdef");
}

TEST_F(CommonFilesTest, CreateExclusiveRefusesAnExistingName) {
  put("DEMO.EPR", "old");
  FileHandle file;
  EXPECT_EQ(createExclusive(in("DEMO.EPR"), 0644, file), EEXIST);
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ(contentOf("DEMO.EPR"), "old");
}

// As a shell's ">" writes: a new file, or the old one emptied first.
TEST_F(CommonFilesTest, CreateReplacingWritesANewFileOrEmptiesTheOld) {
  put("AGAIN.TXT", std::string(1000, 'x'));
  for (const std::string name : {"AGAIN.TXT", "NEW.TXT"}) {
    FileHandle file;
    ASSERT_EQ(createReplacing(in(name), 0644, file), 0) << name;
    std::size_t written = 0;
    const std::string bytes = "' coding: utf-8\r\n";
    ASSERT_EQ(
        writeAll(file, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                 bytes.size(), written),
        0);
    file.close();
    EXPECT_EQ(contentOf(name), bytes) << name;
  }
  FileHandle file;
  EXPECT_NE(createReplacing(in("gone") + separator + "X.TXT", 0644, file), 0);
  EXPECT_FALSE(file.isOpen());
}

TEST_F(CommonFilesTest, RenameReplacesTheOldFileWhole) {
  put("DEMO.EPR", "older and longer");
  put(".DEMO.EPR.1.tmp", "new");
  EXPECT_EQ(renameReplacing(in(".DEMO.EPR.1.tmp"), in("DEMO.EPR")), 0);
  EXPECT_EQ(contentOf("DEMO.EPR"), "new");
  EXPECT_EQ(names(), std::vector<std::string>{"DEMO.EPR"});
  EXPECT_EQ(syncFolder(folder), 0);
}

// The write in place of a folder that takes no new file: the file is
// neither made nor cut, and its bytes past those written stay.
TEST_F(CommonFilesTest, OpenInPlaceNeitherCreatesNorTruncates) {
  put("DEMO.EPR", "abcdef");
  FileHandle file;
  ASSERT_EQ(openInPlace(in("DEMO.EPR"), InPlaceAccess::kReadWrite, file), 0);
  std::size_t written = 0;
  const std::uint8_t bytes[] = {'X', 'Y'};
  EXPECT_EQ(writeAll(file, bytes, sizeof bytes, written), 0);
  file.close();
  EXPECT_EQ(contentOf("DEMO.EPR"), "XYcdef");
  EXPECT_EQ(openInPlace(in("NEW.EPR"), InPlaceAccess::kWriteOnly, file),
            ENOENT);
  EXPECT_EQ(names(), std::vector<std::string>{"DEMO.EPR"});
}

TEST_F(CommonFilesTest, AbsolutePathNamesTheFolderFromTheRoot) {
  std::string absolute;
  ASSERT_EQ(absolutePath(folder, absolute), 0);
  EXPECT_TRUE(absolute.starts_with("/") || absolute.substr(1, 2) == ":\\")
      << absolute;
  EXPECT_EQ(fs::path(absolute).filename(), fs::path(folder).filename());
}

}  // namespace
