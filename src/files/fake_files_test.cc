// The fake file system that the file tests stand on: its refusals have to
// come exactly where they are aimed.
#include "platform/fake_files.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(FakeFilesTest, RefusalHitsTheNthCallOnlyAndCallsAreCounted) {
  fake::resetFiles();
  fake::files().addFile("a", "x");
  // The refusal is armed for the second open only: the first and third succeed.
  fake::files().failCall(fake::Op::kOpenForReading, 2, EMFILE);
  FileHandle first, second, third;
  EXPECT_EQ(openForReading("a", first), 0);
  EXPECT_EQ(openForReading("a", second), EMFILE);
  EXPECT_FALSE(second.isOpen());
  EXPECT_EQ(openForReading("a", third), 0);
  // The refused call counts too, giving 3, though it leaves no handle open.
  EXPECT_EQ(fake::files().callsOf(fake::Op::kOpenForReading), 3);
  EXPECT_EQ(fake::files().openHandles(), 2);
  first.close();
  third.close();
  EXPECT_EQ(fake::files().openHandles(), 0);
}

TEST(FakeFilesTest, HandlesFollowTheirFileAndFoldersAnswerLikeTheSystem) {
  fake::resetFiles();
  FileHandle file;
  ASSERT_EQ(createExclusive("d/new", 0666, file), ENOENT);
  fake::files().addFolder("d");
  ASSERT_EQ(createExclusive("d/new", 0666, file), 0);
  // A "." component must not make a second name: this is d/new, already there.
  EXPECT_EQ(createExclusive("d/./new", 0666, file), EEXIST);
  ASSERT_EQ(createExclusive("d/new2", 0666, file), 0);
  // The handle was opened as d/new2; the bytes written after the rename must show up under d/new,
  // so it is tied to the file and not to its name.
  ASSERT_EQ(renameReplacing("d/new2", "d/new"), 0);
  std::size_t written = 0;
  const std::uint8_t bytes[] = {1, 2, 3};
  EXPECT_EQ(writeAll(file, bytes, 3, written), 0);
  EXPECT_EQ(fake::files().bytesOf("d/new"),
            (std::vector<std::uint8_t>{1, 2, 3}));
  // 0666 was asked for; the fake takes off the bits 022, as a usual umask does.
  EXPECT_EQ(fake::files().modeOf("d/new"), 0644u);
  std::vector<std::string> names;
  EXPECT_EQ(listFolder("d/new", names), ENOTDIR);
  EXPECT_EQ(listFolder("d/new/x", names), ENOTDIR);
  PathFacts facts;
  // A missing path is an answer, not an error: 0 with exists false.
  EXPECT_EQ(statPath("gone/x", facts), 0);
  EXPECT_FALSE(facts.exists);
}

}  // namespace
