/*
 * Checks the writing and reading of image files against a fake file system, clock and process
 * list, so that refusals, a full disk or a signal come on demand. A test puts files in place,
 * queues faults with failNext before the call they are to hit, runs the write or the read, then
 * compares names, bytes, modes and call counts. Where a table of cases must start afresh,
 * resetFiles empties the folder between rounds. Failing runs go through endingMessage, which gives
 * the message the run ended with, while the details are read from the notices kept in the run.
 */
#include "image/image_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "files/file_names.h"
#include "files/paths.h"
#include "platform/fake_processes.h"
#include "support/run_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Built anew at each call and always with the same content, so a test can write one copy and
// compare the file with another.
EpromImage sampleImage() {
  EpromImage image = createImage();
  setSlave(image, 7);
  putMessage(image, 0, "Hello");
  finishPageCount(image, 0);
  return image;
}

// Gives the image as the vector type that the fake file system's contents are compared with, all
// of its bytes included, so that one comparison checks both length and content.
Bytes bytesOf(const EpromImage& image) {
  return Bytes(image.bytes.begin(), image.bytes.end());
}

// Adds to the run fixture the two halves of a failure: what the user is told and what goes to
// standard error.
class ImageFileTest : public RunTest {
 protected:
  // For writes that are expected to fail. The default message file suits a base name in the
  // current folder; its spelling matters only where a new image file is named after it.
  std::string writeMessage(const std::string& baseName,
                           const std::string& messageFile = "DEMO.TXT") {
    return endingMessage(
        [&] { writeImageFile(run, sampleImage(), baseName, messageFile); });
  }
  /// The causes the ended run keeps for standard error.
  std::string causes() {
    // Every notice gets its own line feed, so comparing the result with a single line also proves
    // that there was exactly one notice.
    std::string all;
    for (const std::string& notice : run.notices) all += notice + "\n";
    return all;
  }
};

TEST_F(ImageFileTest, NewFileIsTheWholeImageInTheMessageFilesCase) {
  // The extension follows the message file's letter case too: .Txt gives .Epr and .txt gives .epr,
  // although the base name is typed as DEMO each time.
  const std::pair<std::string, std::string> cases[] = {
      {"DEMO.TXT", "DEMO.EPR"},
      {"demo.txt", "demo.epr"},
      {"Demo.Txt", "Demo.Epr"}};
  for (const auto& [messageFile, imageFile] : cases) {
    fake::resetFiles();
    writeImageFile(run, sampleImage(), "DEMO", messageFile);
    EXPECT_EQ(fake::files().namesIn("."), std::vector<std::string>{imageFile});
    EXPECT_EQ(fake::files().bytesOf(imageFile), bytesOf(sampleImage()));
    EXPECT_EQ(fake::files().modeOf(imageFile), 0644u);  // 0666 & ~022
  }
}

// Where the system finds names in any case of any letters (Windows), the
// name typed may differ from the message file's beyond ASCII: a new image
// takes the message file's name as the system spelled it, and an existing
// image, found in any case, keeps its own.
TEST_F(ImageFileTest, NewFileTakesTheMessageFilesNameWhateverItsLetters) {
  // One spelling as typed, one as found in the folder. The names are UTF-8: C3 80 is a capital A
  // with grave and C3 A0 its small letter, so folding ASCII letters alone would not match them.
  struct Case {
    const char* baseName;
    const char* messageFile;  ///< as the look-up spelled it
    const char* existing;     ///< an image file there before, or ""
    const char* written;
  };
  const Case cases[] = {
      {"CITT\xC3\x80", "Citt\xC3\xA0.TXT", "", "Citt\xC3\xA0.EPR"},
      {"MY D\xC3\x89MO", "My D\xC3\xA9mo.txt", "", "My D\xC3\xA9mo.epr"},
      {"sub/\xC3\xA9T\xC3\x89", "sub/\xC3\x89t\xC3\xA9.Txt", "",
       "sub/\xC3\x89t\xC3\xA9.Epr"},
      {"CITT\xC3\x80", "Citt\xC3\xA0.TXT", "citt\xC3\xA0.epr",
       "citt\xC3\xA0.epr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.baseName);
    fake::resetFiles();
    // Has to follow resetFiles, which would otherwise undo it. With it the fake finds names in any
    // letter case, beyond ASCII as well.
    fake::files().namesIgnoreCase = true;
    fake::files().addFile(c.messageFile, "");
    if (*c.existing != '\0') fake::files().addFile(c.existing, "old");
    writeImageFile(run, sampleImage(), c.baseName, c.messageFile);
    EXPECT_EQ(fake::files().bytesOf(c.written), bytesOf(sampleImage()));
    const std::string folder = folderPrefixOf(c.messageFile);
    // The message file and one image. A third name would mean that the image was written beside an
    // existing one under another spelling, or that a temporary was left.
    EXPECT_EQ(fake::files().namesIn(folder.empty() ? "." : folder).size(), 2u);
  }
}

TEST_F(ImageFileTest, NewFileGoesIntoTheFolderOfTheBaseName) {
  fake::files().addFile("examples/Demo.txt", "");
  writeImageFile(run, sampleImage(), "examples/DEMO", "examples/Demo.txt");
  EXPECT_EQ(fake::files().namesIn("examples"),
            (std::vector<std::string>{"Demo.epr", "Demo.txt"}));
}

TEST_F(ImageFileTest, ReplacesAnExistingFileInAnyCaseKeepingItsMode) {
  // 40000 bytes are more than the 28672 of an image, so the comparison below fails if the old file
  // were only written over and its tail kept. Mode 0640 differs from the 0644 a new file gets,
  // which shows that the mode was carried over.
  fake::files().addFile("demo.epr", std::string(40000, 'z'), 0640);
  writeImageFile(run, sampleImage(), "DEMO", "DEMO.TXT");
  EXPECT_EQ(fake::files().namesIn("."), std::vector<std::string>{"demo.epr"});
  EXPECT_EQ(fake::files().bytesOf("demo.epr"), bytesOf(sampleImage()));
  EXPECT_EQ(fake::files().modeOf("demo.epr"), 0640u);
}

// Run with sudo, the tool must leave the user's file the user's.
TEST_F(ImageFileTest, ReplacementKeepsTheEarlierOwnerAsFarAsAllowed) {
  // Owner and group are expected to be kept separately: with one refusal the group 8765 still
  // survives while the owner becomes the process's user; with two, both are the process's own.
  // Neither refusal may fail the write.
  struct Case {
    int refusals;  ///< of setOwner: 1 the owner, 2 the group as well
    unsigned owner;
    unsigned group;
  };
  const Case cases[] = {
      {0, 4321, 8765},
      {1, fake::kProcessUser, 8765},
      {2, fake::kProcessUser, fake::kProcessGroup},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusals);
    fake::resetFiles();
    // 04750 is 0750 with the set-user-ID bit. Systems may clear that bit when a file changes
    // owner, so a mode set before the owner could lose it.
    fake::files().addFile("DEMO.EPR", "earlier", 04750);
    fake::files().nodeOf("DEMO.EPR").owner = 4321;
    fake::files().nodeOf("DEMO.EPR").group = 8765;
    for (int i = 0; i < c.refusals; ++i) {
      // EPERM is the refusal that is passed over. The fault table further down queues EIO for the
      // same call, and there the run fails.
      fake::files().failNext(fake::Op::kSetOwner, EPERM);
    }
    writeImageFile(run, sampleImage(), "DEMO", "DEMO.TXT");
    EXPECT_EQ(fake::files().bytesOf("DEMO.EPR"), bytesOf(sampleImage()));
    EXPECT_EQ(fake::files().nodeOf("DEMO.EPR").owner, c.owner);
    EXPECT_EQ(fake::files().nodeOf("DEMO.EPR").group, c.group);
    EXPECT_EQ(fake::files().modeOf("DEMO.EPR"), 04750u);
  }
  // A new file is this process's own: nothing to keep.
  fake::resetFiles();
  writeImageFile(run, sampleImage(), "DEMO", "DEMO.TXT");
  EXPECT_EQ(fake::files().callsOf(fake::Op::kSetOwner), 0);
}

// The zero counts of kCreateExclusive show that both refusals come before a temporary is made. On
// Linux a rename asks for write permission on the folder, not on the file it replaces, so mode
// 0444 alone would not have stopped the replacement.
TEST_F(ImageFileTest, ReadOnlyFileOrFolderFails75AndStaysAsItWas) {
  fake::files().addFile("DEMO.EPR", "old", 0444);
  EXPECT_EQ(writeMessage("DEMO"), "Errore fatale (75)");
  EXPECT_EQ(causes(), "DEMO.EPR: the file is read-only\n");
  EXPECT_EQ(fake::files().textOf("DEMO.EPR"), "old");
  EXPECT_EQ(fake::files().callsOf(fake::Op::kCreateExclusive), 0);
  fake::resetFiles();
  fake::files().addFolder("DEMO.EPR");
  EXPECT_EQ(writeMessage("DEMO"), "Errore fatale (75)");
  EXPECT_EQ(causes(), "DEMO.EPR: Is a directory\n");
  EXPECT_EQ(fake::files().callsOf(fake::Op::kCreateExclusive), 0);
}

// A FIFO, a device or a socket of the image file's name is refused as a
// folder is: never read (a FIFO would hold the download), never replaced.
TEST_F(ImageFileTest, AFifoDeviceOrSocketIsNeitherReadNorReplaced) {
  struct Case {
    fake::Special special;
    const char* cause;
  };
  const Case cases[] = {
      {fake::Special::kFifo, "DEMO.EPR: Is a FIFO\n"},
      {fake::Special::kDevice, "DEMO.EPR: Is a device\n"},
      {fake::Special::kSocket, "DEMO.EPR: Is a socket\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cause);
    fake::resetFiles();
    fake::files().addSpecial("DEMO.EPR", c.special);
    // Read and write are tried on the same node in one round. The same single cause is expected
    // after each, so the notices must start again with every endingMessage.
    EXPECT_EQ(endingMessage([&] { readImageToSend(run, "DEMO"); }),
              "Errore fatale (75)");
    EXPECT_EQ(causes(), c.cause);
    EXPECT_EQ(writeMessage("DEMO"), "Errore fatale (75)");
    EXPECT_EQ(causes(), c.cause);
    // The node must still be of its own kind: a rename would have put a regular file in its place.
    EXPECT_EQ(fake::files().nodeOf("DEMO.EPR").special, c.special);
    EXPECT_EQ(fake::files().callsOf(fake::Op::kCreateExclusive), 0);
  }
  fake::resetFiles();
  fake::files().addFolder("DEMO.EPR");
  EXPECT_EQ(endingMessage([&] { readImageToSend(run, "DEMO"); }),
            "Errore fatale (75)");
  EXPECT_EQ(causes(), "DEMO.EPR: Is a directory\n");
}

TEST_F(ImageFileTest, AFileThisUserMayNotWriteIsNotReplaced) {
  // Writable by its group but not by this user: the rename would have
  // replaced it all the same.
  fake::files().addFile("DEMO.EPR", "old", 0464);
  EXPECT_EQ(writeMessage("DEMO"), "Errore fatale (75)");
  EXPECT_EQ(fake::files().textOf("DEMO.EPR"), "old");
  EXPECT_EQ(fake::files().modeOf("DEMO.EPR"), 0464u);
  EXPECT_EQ(fake::files().callsOf(fake::Op::kCreateExclusive), 0);
}

// One row of the fault table: the call that fails once, the error it gives, and the two texts
// expected from it.
struct WriteFault {
  fake::Op op;
  int error;
  std::string message;
  std::string cause;  ///< for standard error
};

class ImageFileFaultTest : public ImageFileTest,
                           public testing::WithParamInterface<WriteFault> {};

// The cause tells which stage failed: up to the rename it names the folder and says that the old
// image is kept, while a failed rename gives only the system's text. EROFS on create is final
// here, unlike EACCES and EPERM, which lead to a write in place. The mode 0600 is checked as well,
// since a new file would have 0644.
TEST_P(ImageFileFaultTest, LeavesTheEarlierFileAndNoTemporary) {
  fake::files().addFile("DEMO.EPR", "earlier", 0600);
  fake::files().failNext(GetParam().op, GetParam().error);
  EXPECT_EQ(writeMessage("DEMO"), GetParam().message);
  EXPECT_EQ(causes(), GetParam().cause + "\n");
  EXPECT_EQ(fake::files().namesIn("."), std::vector<std::string>{"DEMO.EPR"});
  EXPECT_EQ(fake::files().textOf("DEMO.EPR"), "earlier");
  EXPECT_EQ(fake::files().modeOf("DEMO.EPR"), 0600u);
}

// The causes name the image and its folder, never the temporary, which is
// no file the user knows of.
INSTANTIATE_TEST_SUITE_P(
    Faults, ImageFileFaultTest,
    testing::Values(
        WriteFault{fake::Op::kCreateExclusive, EROFS, "Errore fatale (70)",
                   "DEMO.EPR: the new image cannot be written in /srv/liste: "
                   "Read-only file system; the old image is kept"},
        WriteFault{fake::Op::kWrite, ENOSPC, "Errore fatale (61)",
                   "DEMO.EPR: no space for the new image in /srv/liste; the "
                   "old image is kept"},
        WriteFault{fake::Op::kWrite, EFBIG, "Errore fatale (61)",
                   "DEMO.EPR: no space for the new image in /srv/liste; the "
                   "old image is kept"},
        WriteFault{fake::Op::kWrite, EIO, "Errore fatale (72)",
                   "DEMO.EPR: the new image cannot be written in /srv/liste: "
                   "Input/output error; the old image is kept"},
        WriteFault{fake::Op::kSyncFile, EIO, "Errore fatale (72)",
                   "DEMO.EPR: the new image cannot be written in /srv/liste: "
                   "Input/output error; the old image is kept"},
        WriteFault{fake::Op::kSetMode, EPERM, "Errore fatale (75)",
                   "DEMO.EPR: the new image cannot be written in /srv/liste: "
                   "Operation not permitted; the old image is kept"},
        WriteFault{fake::Op::kSetOwner, EIO, "Errore fatale (72)",
                   "DEMO.EPR: the new image cannot be written in /srv/liste: "
                   "Input/output error; the old image is kept"},
        WriteFault{fake::Op::kRename, EBUSY, "Errore fatale (70)",
                   "DEMO.EPR: Device or resource busy"}));

// The same EACCES that leads to a write in place elsewhere ends the run here, because there is no
// old image to write over.
TEST_F(ImageFileTest, AFolderRefusalWithoutOldImageStandsNamingTheFolder) {
  fake::files().addFile("sub/DEMO.TXT", "");
  fake::files().failNext(fake::Op::kCreateExclusive, EACCES);
  EXPECT_EQ(writeMessage("sub/DEMO", "sub/DEMO.TXT"), "Errore fatale (75)");
  EXPECT_EQ(causes(),
            "sub/DEMO.EPR: the folder /srv/liste/sub cannot be written by "
            "user tecnico\n");
  EXPECT_EQ(fake::files().namesIn("sub"), std::vector<std::string>{"DEMO.TXT"});
}

// A folder that takes no new file, holding an image this user may write:
// the image is written over the old one's first bytes, as the DOS tool
// wrote it, and the rest of a longer file stays.
TEST_F(ImageFileTest, AFolderRefusalWritesAnOldImageInPlace) {
  // Both errors count as the folder's refusal, and the notice is the same for either, so it is not
  // the system's text for the error.
  for (int refusal : {EACCES, EPERM}) {
    SCOPED_TRACE(refusal);
    fake::resetFiles();
    fake::files().addFile("DEMO.EPR", std::string(40000, 'z'), 0640);
    fake::files().failNext(fake::Op::kCreateExclusive, refusal);
    // writeImageFile is called directly here and succeeds, so a fresh run is needed for each
    // round; otherwise the second would still hold the first one's notice.
    startRun();
    writeImageFile(run, sampleImage(), "DEMO", "DEMO.TXT");
    Bytes expected = bytesOf(sampleImage());
    // The first 28672 bytes are the new image and the remaining 11328 stay 'z', 40000 in all. A
    // download is not disturbed by that tail, since readImageFile gives no more than the first
    // 28672 bytes.
    expected.resize(40000, 'z');
    EXPECT_EQ(fake::files().bytesOf("DEMO.EPR"), expected);
    EXPECT_EQ(fake::files().namesIn("."), std::vector<std::string>{"DEMO.EPR"});
    EXPECT_EQ(fake::files().modeOf("DEMO.EPR"), 0640u);
    EXPECT_EQ(causes(),
              "DEMO.EPR was written in place, not replaced in one step: the "
              "folder /srv/liste cannot be written by user tecnico\n");
  }
}

TEST_F(ImageFileTest, AFailedWriteInPlaceSaysTheOldImageMayBeDamaged) {
  // The shared end of the causes for a write that had already begun. The last case does not use
  // it: there no open succeeded, nothing was touched, and the old image is kept.
  const std::string folder =
      " (the folder /srv/liste cannot be written by user tecnico); the old "
      "image may be damaged\n";
  // `refused` and `failing` are queued for the way in place, `room` limits how much the disk
  // takes, and SIZE_MAX stands for no limit.
  struct Case {
    const char* name;
    std::vector<fake::Op> refused;  ///< each refused with EACCES, after create
    std::optional<fake::Op> failing;  ///< then refused with EIO
    std::size_t room;
    const char* message;
    std::string cause;
  };
  const Case cases[] = {
      {"write",
       {},
       fake::Op::kWrite,
       SIZE_MAX,
       "Errore fatale (72)",
       "DEMO.EPR: Input/output error while the image was written in place" +
           folder},
      {"sync",
       {},
       fake::Op::kSyncFile,
       SIZE_MAX,
       "Errore fatale (72)",
       "DEMO.EPR: Input/output error while the image was written in place" +
           folder},
      {"full",
       {},
       std::nullopt,
       1000,
       "Errore fatale (61)",
       "DEMO.EPR: no space for the whole image, only 1000 of 28672 bytes "
       "written while the image was written in place" +
           folder},
      // Opened for reading alone, as the third try, the write is refused.
      {"read-only",
       {fake::Op::kOpenInPlace, fake::Op::kOpenInPlace},
       std::nullopt,
       SIZE_MAX,
       "Errore fatale (75)",
       "DEMO.EPR: Permission denied while the image was written in place" +
           folder},
      {"no open",
       {fake::Op::kOpenInPlace, fake::Op::kOpenInPlace, fake::Op::kOpenInPlace},
       std::nullopt,
       SIZE_MAX,
       "Errore fatale (75)",
       "DEMO.EPR: the folder /srv/liste cannot be written by user tecnico, "
       "and the image cannot be opened to be written in place: Permission "
       "denied; the old image is kept\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::resetFiles();
    fake::files().addFile("DEMO.EPR", "earlier");
    fake::files().room = c.room;
    // Refusing the temporary first is what sends the run to the write in place. Nothing has been
    // written by then, so a queued kWrite or kSyncFile fault hits the old image itself and not a
    // temporary.
    fake::files().failNext(fake::Op::kCreateExclusive, EACCES);
    for (fake::Op op : c.refused) fake::files().failNext(op, EACCES);
    if (c.failing) fake::files().failNext(*c.failing, EIO);
    EXPECT_EQ(writeMessage("DEMO"), c.message);
    EXPECT_EQ(causes(), c.cause);
  }
}

// Runs killed before they ended leave their temporaries; the next compile
// of the image removes those of processes that are gone, and those of the
// earlier form once they are an hour old, by the folder's clock.
TEST_F(ImageFileTest, TheImagesLeftoverTemporariesGo) {
  // The times are in nanoseconds. With the present at minute 1000, a file modified at 0 is far
  // older than an hour.
  constexpr std::int64_t kMinute = 60 * fake::kSecond;
  constexpr std::int64_t kNow = 1000 * kMinute;
  // A temporary that carries a process id is judged by whether that process runs: the one of 888
  // stays although its time is 0. The earlier form is judged by age: 61 minutes goes, 59 stays.
  // Names of another image stay whatever their age, and so does one with x where the number
  // belongs.
  struct Leftover {
    std::string name;
    std::int64_t modifiedNs;
    bool stays;
  };
  const Leftover leftovers[] = {
      {temporaryNameFor("DEMO.EPR", 777), 0, false},  // 777 is gone
      {temporaryNameFor("demo.epr", 778), 0, false},
      {temporaryNameFor("DEMO.EPR", 4242), 0, false},  // this process's id
      {temporaryNameFor("DEMO.EPR", 888), 0, true},    // 888 runs
      {temporaryNameFor("OTHER.EPR", 777), 0, true},
      {".DEMO.EPR.1.tmp", kNow - 61 * kMinute, false},
      {".DEMO.EPR.2.tmp", kNow - 59 * kMinute, true},
      {".OTHER.EPR.1.tmp", 0, true},
      {".DEMO.EPR.x.tmp", 0, true},
  };
  fake::processes().others = {888};
  // The time the fake gives to files created from here on, and so the folder's clock against which
  // the ages are measured.
  fake::files().newFileModifiedNs = kNow;
  fake::files().addFile("DEMO.EPR", "earlier");
  std::vector<std::string> staying = {"DEMO.EPR"};
  for (const Leftover& leftover : leftovers) {
    fake::files().addFile(leftover.name, "left");
    // Set after addFile, so that the leftover has its own age and not that of a new file.
    fake::files().nodeOf(leftover.name).modifiedNs = leftover.modifiedNs;
    if (leftover.stays) staying.push_back(leftover.name);
  }
  writeImageFile(run, sampleImage(), "DEMO", "DEMO.TXT");
  // The fake lists names in sorted order, where a leading '.' comes before 'D', while this list
  // starts with DEMO.EPR.
  std::sort(staying.begin(), staying.end());
  EXPECT_EQ(fake::files().namesIn("."), staying);
  EXPECT_EQ(fake::files().bytesOf("DEMO.EPR"), bytesOf(sampleImage()));
}

// A virus scanner, the search indexer or a sync client holds a file just
// written for a moment: on Windows the rename is tried again for about a
// second, the waits on the run's clock.
class RenameRetryTest : public ImageFileTest {
 protected:
  // Naming EBUSY and EACCES as refusals that may pass makes the fake behave as Windows does; with
  // an empty list, as on Linux, the first refusal is final.
  void SetUp() override {
    ImageFileTest::SetUp();
    fake::files().addFile("DEMO.EPR", "earlier", 0600);
    fake::files().passingRenameRefusals = {EBUSY, EACCES};
  }
  // Queues that many refusals in a row. A count above the number of tries, such as 100, means that
  // the rename never succeeds.
  void refuseRenames(int count, int error) {
    for (int i = 0; i < count; ++i) {
      fake::files().failNext(fake::Op::kRename, error);
    }
  }
  /// The earlier image file is left as it was, with no temporary.
  void expectEarlierFileAlone() {
    EXPECT_EQ(fake::files().namesIn("."), std::vector<std::string>{"DEMO.EPR"});
    EXPECT_EQ(fake::files().textOf("DEMO.EPR"), "earlier");
  }
};

TEST_F(RenameRetryTest, ARefusalThatPassesIsTriedAgainAfterShortWaits) {
  const int errors[] = {EBUSY, EACCES};
  for (int error : errors) {
    SCOPED_TRACE(error);
    // The round before has replaced the file, so the earlier content is put back. The call counts
    // are cleared too, as the files are not reset here.
    fake::files().addFile("DEMO.EPR", "earlier", 0600);
    fake::files().calls = {};
    refuseRenames(2, error);
    std::int64_t startNs = fake::nowNs();
    writeImageFile(run, sampleImage(), "DEMO", "DEMO.TXT");
    // Two refused tries and the one that succeeds, with two waits between them that add up to 75
    // ms on the fake clock.
    EXPECT_EQ(fake::files().callsOf(fake::Op::kRename), 3);
    EXPECT_EQ(fake::nowNs() - startNs, 75 * fake::kMs);
    EXPECT_EQ(fake::files().namesIn("."), std::vector<std::string>{"DEMO.EPR"});
    EXPECT_EQ(fake::files().bytesOf("DEMO.EPR"), bytesOf(sampleImage()));
  }
}

TEST_F(RenameRetryTest, ARefusalThroughoutFailsAfterAboutASecond) {
  refuseRenames(100, EACCES);
  std::int64_t waitedNs = 0;
  EXPECT_EQ(endingMessage([&] {
              std::int64_t startNs = fake::nowNs();
              try {
                // The time is taken as the exception passes and the exception is thrown on,
                // because endingMessage needs it to give the message.
                writeImageFile(run, sampleImage(), "DEMO", "DEMO.TXT");
              } catch (const RunEnded&) {
                waitedNs = fake::nowNs() - startNs;
                throw;
              }
            }),
            "Errore fatale (75)");
  EXPECT_EQ(causes(), "DEMO.EPR: Permission denied\n");
  // Seven tries have six waits between them, and together these must last at least one second and
  // less than one and a half.
  EXPECT_EQ(fake::files().callsOf(fake::Op::kRename), 7);
  // The error screen's beep and key wait come after the waits.
  EXPECT_GE(waitedNs, fake::kSecond);
  EXPECT_LT(waitedNs, fake::kSecond + fake::kSecond / 2);
  expectEarlierFileAlone();
}

// One refusal is queued, so a second try would succeed and replace the file; the unchanged content
// therefore proves, along with the count, that there was none. The last case takes EBUSY, which is
// tried again elsewhere, with the empty list.
TEST_F(RenameRetryTest, OtherRefusalsAndLinuxFailAtOnce) {
  struct Case {
    std::vector<int> passing;
    int error;
    const char* message;
  };
  const Case cases[] = {
      {{EBUSY, EACCES}, EIO, "Errore fatale (72)"},
      {{EBUSY, EACCES}, EROFS, "Errore fatale (70)"},
      {{}, EBUSY, "Errore fatale (70)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    fake::files().passingRenameRefusals = c.passing;
    fake::files().calls = {};
    refuseRenames(1, c.error);
    EXPECT_EQ(writeMessage("DEMO"), c.message);
    EXPECT_EQ(fake::files().callsOf(fake::Op::kRename), 1);
    expectEarlierFileAlone();
  }
}

// The waits are steps: a SIGTERM meanwhile ends the run there, and the
// temporary goes.
TEST_F(RenameRetryTest, ASignalDuringTheWaitsEndsTheRunWithoutTemporary) {
  refuseRenames(100, EBUSY);
  // The third try comes at 75 ms, as the test of passing refusals shows, so a signal at 100 ms
  // falls into the wait after it.
  fake::signalAt(fake::nowNs() + 100 * fake::kMs,
                 PendingSignals{.terminate = true});
  std::int64_t startNs = fake::nowNs();
  try {
    writeImageFile(run, sampleImage(), "DEMO", "DEMO.TXT");
    ADD_FAILURE() << "the run did not end";
  } catch (const RunEnded& ended) {
    EXPECT_EQ(ended.exitStatus, kExitFailed);
  }
  // Exactly 100 ms: the wait is cut short at the signal and not slept to its end, and no fourth
  // rename follows.
  EXPECT_EQ(fake::nowNs() - startNs, 100 * fake::kMs);
  EXPECT_EQ(fake::files().callsOf(fake::Op::kRename), 3);
  expectEarlierFileAlone();
}

TEST_F(ImageFileTest, ShortWriteFails61AndLeavesNoTemporary) {
  fake::files().addFile("DEMO.EPR", "earlier");
  // The disk takes 1000 of the 28672 bytes. As they go to a temporary, the old image survives,
  // where the same shortage during a write in place may damage it.
  fake::files().room = 1000;
  EXPECT_EQ(writeMessage("DEMO"), "Errore fatale (61)");
  EXPECT_EQ(causes(),
            "DEMO.EPR: no space for the new image in /srv/liste; the old "
            "image is kept\n");
  EXPECT_EQ(fake::files().namesIn("."), std::vector<std::string>{"DEMO.EPR"});
  EXPECT_EQ(fake::files().textOf("DEMO.EPR"), "earlier");
}

// A name with a wildcard and a folder that does not exist end with different messages, and the
// second cause names the folder, not the image. Neither may leave a file behind.
TEST_F(ImageFileTest, BadNamesFailBeforeTheFileSystemIsAsked) {
  EXPECT_EQ(writeMessage("DE*MO"), "Nome file errato.");
  EXPECT_EQ(causes(), "DE*MO.EPR: a file name may not hold * or ?\n");
  EXPECT_EQ(writeMessage("gone/DEMO"), "File non trovato.");
  EXPECT_EQ(causes(), "gone/: No such file or directory\n");
  EXPECT_EQ(fake::files().namesIn("."), std::vector<std::string>{});
}

TEST_F(ImageFileTest, ReadGivesTheFirst28672BytesOfTheFileFound) {
  Bytes longer = bytesOf(sampleImage());
  // 1328 bytes of 0x55 follow the image and must not appear in the result.
  longer.resize(30000, 0x55);
  fake::files().addFile("demo.Epr", longer);
  // At 1000 bytes a call the image takes 29 reads, so a reader that stopped at the first short one
  // would return only 1000 bytes.
  fake::files().readChunk = 1000;  // the system may hand out less than asked
  EXPECT_EQ(readImageFile("DEMO").bytes, bytesOf(sampleImage()));
}

// A short file is not filled up to the image size, and an empty one is no failure at this level.
TEST_F(ImageFileTest, ShortAndEmptyFilesAreReadAsTheyAre) {
  fake::files().addFile("SHORT.EPR", Bytes(1000, 0x42));
  fake::files().addFile("EMPTY.EPR", "");
  EXPECT_EQ(readImageFile("SHORT").bytes, Bytes(1000, 0x42));
  EXPECT_EQ(readImageFile("EMPTY").bytes, Bytes{});
}

// A missing file and a name with a wildcard are told apart by their messages, and looking for an
// image must not create one.
TEST_F(ImageFileTest, ReadingAMissingFileFails53AndCreatesNothing) {
  EXPECT_EQ(endingMessage([&] { readImageToSend(run, "DEMO"); }),
            "File non trovato.");
  EXPECT_EQ(causes(), "DEMO.EPR: No such file or directory in /srv/liste\n");
  EXPECT_EQ(endingMessage([&] { readImageToSend(run, "DE?MO"); }),
            "Nome file errato.");
  EXPECT_EQ(fake::files().namesIn("."), std::vector<std::string>{});
  EXPECT_EQ(fake::files().callsOf(fake::Op::kCreateExclusive), 0);
}

TEST_F(ImageFileTest, ReadRefusalGivesItsCode) {
  fake::files().addFile("DEMO.EPR", "x");
  // The file is found and opened; only the read fails, and the run ends with the code for that
  // error instead of sending what it has.
  fake::files().failNext(fake::Op::kRead, EIO);
  EXPECT_EQ(endingMessage([&] { readImageToSend(run, "DEMO"); }),
            "Errore fatale (72)");
  EXPECT_EQ(causes(), "DEMO.EPR: Input/output error\n");
}

// Written as DEMO.EPR and asked for as demo, so the look-up has to find it in another letter case.
TEST_F(ImageFileTest, WrittenImageReadsBackTheSame) {
  writeImageFile(run, sampleImage(), "DEMO", "DEMO.TXT");
  EXPECT_EQ(readImageFile("demo").bytes, bytesOf(sampleImage()));
}

}  // namespace
