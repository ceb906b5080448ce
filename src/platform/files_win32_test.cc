// The Windows file layer against real files in a scratch folder, run under
// Wine, which carries these calls out as Windows does. What Wine does not
// (it enforces no read-only attribute for root) is left to the image
// room's own check of the mode.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/files.h"
#include "platform/system_errors.h"
#include "platform/utf16-win32.h"
#include "support/files_fixture.h"

namespace {

namespace fs = std::filesystem;

/// A fresh folder under the system's temporary folder, removed afterwards.
class FilesTest : public FilesFixture {
 protected:
  void SetUp() override {
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    fs::path path = fs::temp_directory_path() /
                    ("zolmar-" + std::to_string(GetCurrentProcessId()) + "-" +
                     test->name());
    fs::remove_all(path);
    fs::create_directory(path);
    folder = path.string();
    separator = "\\";
  }
  void TearDown() override {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) {
      SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    fs::remove_all(folder, ignored);
  }

  /// A handle of the file's own, shared as `sharing` allows.
  HANDLE holdFile(const std::string& name, DWORD sharing) {
    std::wstring wide;
    toUtf16(in(name), wide);
    return CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, sharing,
                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
};

TEST_F(FilesTest, CreateExclusiveRefusesAnExistingNameInAnyCase) {
  put("DEMO.EPR", "old");
  FileHandle file;
  EXPECT_EQ(createExclusive(in("DEMO.EPR"), 0644, file), EEXIST);
  EXPECT_EQ(createExclusive(in("demo.epr"), 0644, file), EEXIST);
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ(contentOf("DEMO.EPR"), "old");
}

// Each refusal of the system reaches the rooms as the errno whose row
// gives the code meant for it: 53, 76, 75, 70, 64. (Wine enforces no name
// length and no locked range of a file, so those rows are the table's test
// alone.)
TEST_F(FilesTest, RefusalsComeAsTheErrnoOfTheirCode) {
  put("DEMO.TXT", "x");
  fs::create_directory(in("FOLDER"));
  FileHandle file;
  EXPECT_EQ(openForReading(in("MISSING.EPR"), file), ENOENT);
  EXPECT_EQ(openForReading(in("NOFOLDER\\DEMO.EPR"), file), ENOTDIR);
  EXPECT_EQ(openForReading(in("FOLDER"), file), EISDIR);
  EXPECT_EQ(openForReading(in("DE|MO.TXT"), file), EILSEQ);
  EXPECT_EQ(openForReading(in("DE\xff"
                              "MO.TXT"),
                           file),
            EILSEQ);
  EXPECT_FALSE(file.isOpen());

  HANDLE held = holdFile("DEMO.TXT", 0);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(openForReading(in("DEMO.TXT"), file), EBUSY);
  // Held, the file may still be replaced: the rename waits its holder out.
  EXPECT_EQ(checkWritable(in("DEMO.TXT")), 0);
  CloseHandle(held);
}

// Whether an old image may be replaced is its attributes' answer alone.
TEST_F(FilesTest, CheckWritableRefusesOnlyAReadOnlyOrMissingFile) {
  put("DEMO.EPR", "x");
  EXPECT_EQ(checkWritable(in("DEMO.EPR")), 0);
  std::wstring wide;
  toUtf16(in("DEMO.EPR"), wide);
  ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(checkWritable(in("DEMO.EPR")), EACCES);
  ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(checkWritable(in("MISSING.EPR")), ENOENT);
}

// A name longer than a folder holds is too long, not missing, though the
// system's search says only that it found nothing.
TEST_F(FilesTest, ANameLongerThanAFolderHoldsIsTooLong) {
  std::string spelled;
  EXPECT_EQ(lookUpName(in(std::string(300, 'N') + ".TXT"), spelled),
            ENAMETOOLONG);
  EXPECT_EQ(lookUpName(in(std::string(251, 'N') + ".TXT"), spelled), ENOENT);
}

// Only a file on a disk is opened for reading. A name the system takes for
// a device of its own is refused before any open (a COM port would answer
// the open itself), and a pipe, which a read would wait on, once opened.
TEST_F(FilesTest, OnlyAFileOnADiskOpensForReading) {
  put("DEMO.TXT", "x");
  fs::create_directory(in("FOLDER"));
  const std::string pipe =
      "\\\\.\\pipe\\zolmar-" + std::to_string(GetCurrentProcessId());
  std::wstring widePipe;
  ASSERT_TRUE(toUtf16(pipe, widePipe));
  HANDLE server = CreateNamedPipeW(widePipe.c_str(), PIPE_ACCESS_OUTBOUND,
                                   PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  struct Case {
    std::string path;
    int error;
  };
  const Case cases[] = {
      {in("DEMO.TXT"), 0},   {in("FOLDER"), EISDIR}, {"NUL", kDeviceError},
      {"CON", kDeviceError}, {pipe, kFifoError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    FileHandle file;
    EXPECT_EQ(openForReading(c.path, file), c.error);
    EXPECT_EQ(file.isOpen(), c.error == 0);
  }
  EXPECT_EQ(checkRegularFile("NUL"), kDeviceError);
  EXPECT_EQ(checkRegularFile(pipe), kFifoError);
  EXPECT_EQ(checkRegularFile(in("FOLDER")), EISDIR);
  CloseHandle(server);
}

// The cause the user reads is the system's own message for the Win32 error
// behind the refusal, as one line without the final period.
TEST_F(FilesTest, TheReasonIsTheSystemsMessage) {
  FileHandle file;
  ASSERT_EQ(openForReading(in("MISSING.EPR"), file), ENOENT);
  std::string reason = systemErrorText(ENOENT);
  EXPECT_NE(reason, std::generic_category().message(ENOENT));
  ASSERT_FALSE(reason.empty());
  EXPECT_NE(reason.back(), '.');
  EXPECT_EQ(reason.find_first_of("\r\n"), std::string::npos);
  // An errno that came from no refusal of this thread: the C library's text.
  EXPECT_EQ(systemErrorText(EEXIST), std::generic_category().message(EEXIST));
}

TEST_F(FilesTest, StatPathTellsWhatIsThereAndTheReadOnlyAttributeAsMode) {
  put("DEMO.TXT", "x");
  PathFacts facts;
  ASSERT_EQ(statPath(in("DEMO.TXT"), facts), 0);
  EXPECT_TRUE(facts.exists && facts.isRegular && !facts.isDirectory);
  EXPECT_EQ(facts.mode, 0666u);
  ASSERT_EQ(statPath(folder, facts), 0);
  EXPECT_TRUE(facts.exists && facts.isDirectory);
  ASSERT_EQ(statPath(in("MISSING"), facts), 0);
  EXPECT_FALSE(facts.exists);
  ASSERT_EQ(statPath(in("NOFOLDER\\MISSING"), facts), 0);
  EXPECT_FALSE(facts.exists);

  std::wstring wide;
  toUtf16(in("DEMO.TXT"), wide);
  ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_EQ(statPath(in("DEMO.TXT"), facts), 0);
  EXPECT_EQ(facts.mode, 0444u);
}

TEST_F(FilesTest, SetModeGivesAndTakesTheReadOnlyAttribute) {
  FileHandle file;
  ASSERT_EQ(createExclusive(in("DEMO.EPR"), 0666, file), 0);
  PathFacts facts;
  ASSERT_EQ(setMode(file, 0444), 0);
  ASSERT_EQ(statPath(in("DEMO.EPR"), facts), 0);
  EXPECT_EQ(facts.mode, 0444u);
  ASSERT_EQ(setMode(file, 0640), 0);
  ASSERT_EQ(statPath(in("DEMO.EPR"), facts), 0);
  EXPECT_EQ(facts.mode, 0666u);
  EXPECT_EQ(setOwner(file, 12345, 23456), 0);  // no such ids: nothing done
}

TEST_F(FilesTest, ModificationTimeIsTheLastWriteTimeSince1970) {
  put("A.EPR", "x");
  std::wstring wide;
  ASSERT_TRUE(toUtf16(in("A.EPR"), wide));
  HANDLE handle = CreateFileW(wide.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  // 1700000000.1234567 s after 1970, in 100-nanosecond ticks since 1601.
  ULARGE_INTEGER ticks;
  ticks.QuadPart = 116444736000000000ULL + 17000000001234567ULL;
  FILETIME written{ticks.LowPart, ticks.HighPart};
  ASSERT_TRUE(SetFileTime(handle, nullptr, nullptr, &written));
  CloseHandle(handle);
  std::int64_t ns = -1;
  EXPECT_EQ(modificationTime(in("A.EPR"), ns), 0);
  EXPECT_EQ(ns, 1700000000123456700);
  EXPECT_EQ(modificationTime(in("NONE.EPR"), ns), ENOENT);
}

// Another program that has the old file open, and lets no one remove it,
// keeps it: the replace is refused, and both files stay as they were.
TEST_F(FilesTest, RenameOverAFileHeldOpenIsRefusedAndChangesNothing) {
  put("DEMO.EPR", "old");
  put("NEW.tmp", "new");
  HANDLE held = holdFile("DEMO.EPR", FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  int error = renameReplacing(in("NEW.tmp"), in("DEMO.EPR"));
  CloseHandle(held);
  EXPECT_TRUE(error == EACCES || error == EBUSY) << "errno " << error;
  EXPECT_EQ(contentOf("DEMO.EPR"), "old");
  EXPECT_EQ(contentOf("NEW.tmp"), "new");
}

// A scanner or an indexer holding either file for a moment: the refusal
// is one worth trying again, and the same rename passes once it is let go.
TEST_F(FilesTest, ARenameRefusedWhileAFileIsHeldPassesOnceItIsLetGo) {
  for (const char* heldName : {"DEMO.EPR", "NEW.tmp"}) {
    SCOPED_TRACE(heldName);
    put("DEMO.EPR", "old");
    put("NEW.tmp", "new");
    HANDLE held = holdFile(heldName, FILE_SHARE_READ);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    int error = renameReplacing(in("NEW.tmp"), in("DEMO.EPR"));
    EXPECT_NE(error, 0);
    EXPECT_TRUE(renameRefusalMayPass(error)) << "errno " << error;
    CloseHandle(held);
    EXPECT_EQ(renameReplacing(in("NEW.tmp"), in("DEMO.EPR")), 0);
    EXPECT_EQ(contentOf("DEMO.EPR"), "new");
    ASSERT_EQ(removeFile(in("DEMO.EPR")), 0);
  }
  EXPECT_FALSE(
      renameRefusalMayPass(renameReplacing(in("MISSING"), in("DEMO.EPR"))));
}

TEST_F(FilesTest, RefusalsOfMissingThings) {
  std::vector<std::string> found{"stale"};
  EXPECT_EQ(listFolder(in("NOFOLDER"), found), ENOTDIR);
  EXPECT_TRUE(found.empty());
  EXPECT_EQ(removeFile(in("MISSING")), ENOENT);
  EXPECT_EQ(renameReplacing(in("MISSING"), in("DEMO.EPR")), ENOENT);
}

// The system finds a name in any letter case, accented letters too, and
// tells it as the folder spells it.
TEST_F(FilesTest, LookUpFindsAnyCaseSpelledAsStored) {
  ASSERT_TRUE(lookUpIgnoresCase());
  put("Demo.Txt", "x");
  put("\xc3\xa8.txt", "x");  // è.txt
  std::string spelled;
  EXPECT_EQ(lookUpName(in("DEMO.TXT"), spelled), 0);
  EXPECT_EQ(spelled, "Demo.Txt");
  EXPECT_EQ(lookUpName(in("\xc3\x88.TXT"), spelled), 0);  // È.TXT
  EXPECT_EQ(spelled, "\xc3\xa8.txt");
  EXPECT_EQ(lookUpName(in("OTHER.TXT"), spelled), ENOENT);
  EXPECT_EQ(spelled, "");
  EXPECT_EQ(lookUpName(in("NOFOLDER\\DEMO.TXT"), spelled), ENOTDIR);
  EXPECT_EQ(lookUpName(in("DEMO.T?T"), spelled), EILSEQ);  // no wildcards
}

TEST_F(FilesTest, HandleClosesItsFileAndMovesOwnership) {
  put("DEMO.TXT", "x");
  HANDLE handle;
  {
    FileHandle first;
    ASSERT_EQ(openForReading(in("DEMO.TXT"), first), 0);
    handle = reinterpret_cast<HANDLE>(first.get());
    FileHandle second = std::move(first);
    EXPECT_FALSE(first.isOpen());
    EXPECT_EQ(reinterpret_cast<HANDLE>(second.get()), handle);
    DWORD flags;
    EXPECT_TRUE(GetHandleInformation(handle, &flags));
  }
  DWORD flags;
  EXPECT_FALSE(GetHandleInformation(handle, &flags));
}

struct SplitCase {
  const char* path;
  std::size_t folderPart;
};

TEST(FolderPartTest, BothSeparatorsAndDrivesSplitAPath) {
  const SplitCase cases[] = {
      {"DEMO.TXT", 0},      {"a/DEMO.TXT", 2},
      {"a\\DEMO.TXT", 2},   {"a/b\\DEMO.TXT", 4},
      {"a\\b/DEMO.TXT", 4}, {"C:DEMO.TXT", 2},
      {"c:\\DEMO.TXT", 3},  {"\\\\host\\share\\DEMO.TXT", 13},
      {"\\DEMO.TXT", 1},    {"1:DEMO.TXT", 0},
  };
  for (const SplitCase& split : cases) {
    EXPECT_EQ(folderPartLength(split.path), split.folderPart) << split.path;
  }
}

}  // namespace
