// The built zolmar on files of other users: run as root (with sudo, for the
// port), and as an ordinary user in a folder it may not list. Both need
// root to set up and are skipped without it.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "terminal_session.h"

namespace {

namespace fs = std::filesystem;

TEST(FileOwnersEndToEnd, ARunAsRootKeepsTheImageFilesOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  ScratchFolder folder;
  folder.write("DEMO.TXT", demoSource());
  folder.write("DEMO.EPR", imageFile(1));
  const std::string image = (folder.path / "DEMO.EPR").string();
  ASSERT_EQ(chown(image.c_str(), 12345, 23456), 0);
  ASSERT_EQ(chmod(image.c_str(), 0640), 0);

  const PipedRun run = runPiped(kZolmar, {"/C", "DEMO"}, folder.path);
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  struct stat status {};
  ASSERT_EQ(stat(image.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 12345u);
  EXPECT_EQ(status.st_gid, 23456u);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_NE(folder.read("DEMO.EPR"), imageFile(1)) << "not replaced";
}

// Mode -wx: the folder can be passed through and written but not listed, so
// only the name as typed can be found in it. Run as "nobody" through
// setpriv(1), as root cannot be refused a listing.
TEST(FileOwnersEndToEnd, AFolderThatCannotBeListedGivesTheNameAsTyped) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  const std::string setpriv = "/usr/bin/setpriv";
  if (!fs::exists(setpriv)) GTEST_SKIP() << "needs " << setpriv;
  ScratchFolder folder;
  fs::permissions(folder.path, fs::perms(0755));
  fs::create_directory(folder.path / "locked");
  const std::string source = demoSource();
  folder.write("locked/DEMO.TXT", source);
  fs::permissions(folder.path / "locked", fs::perms(0733));
  const std::string lines =
      std::to_string(std::count(source.begin(), source.end(), '\r'));

  const PipedRun run =
      runPiped(setpriv,
               {"--reuid=65534", "--regid=65534", "--clear-groups", kZolmar,
                "/C", "locked/DEMO"},
               folder.path);
  EXPECT_TRUE(run.output.ends_with("LINEA = " + lines + "...OK\n"))
      << run.output;
  EXPECT_EQ(run.exitStatus, 0);
  const std::optional<std::string> image = folder.read("locked/DEMO.EPR");
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->size(), 28672u);
}

// A folder "nobody" may not write: an image it may write is written in
// place, with a notice; with no image, the folder's refusal stands. Both
// causes name the image and its folder.
TEST(FileOwnersEndToEnd, AFolderThatCannotBeWrittenKeepsOrRefusesTheImage) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  const std::string setpriv = "/usr/bin/setpriv";
  if (!fs::exists(setpriv)) GTEST_SKIP() << "needs " << setpriv;
  const std::vector<std::string> asNobody = {
      "--reuid=65534", "--regid=65534", "--clear-groups", kZolmar, "/C",
      "DEMO"};
  for (bool oldImage : {true, false}) {
    SCOPED_TRACE(oldImage);
    ScratchFolder folder;
    folder.write("DEMO.TXT", demoSource());
    const std::string earlier(30000, 'z');
    if (oldImage) {
      folder.write("DEMO.EPR", earlier);
      ASSERT_EQ(chown((folder.path / "DEMO.EPR").c_str(), 65534, 65534), 0);
    }
    fs::permissions(folder.path, fs::perms(0755));
    const std::string where = "the folder " +
                              fs::canonical(folder.path).string() +
                              " cannot be written by user nobody";
    TerminalSession session(setpriv, asNobody, folder.path);
    if (oldImage) {
      EXPECT_EQ(session.waitForExit(), 0);
      EXPECT_EQ(session.standardError(),
                "zolmar: DEMO.EPR was written in place, not replaced in one "
                "step: " +
                    where + "\n");
      const std::optional<std::string> image = folder.read("DEMO.EPR");
      ASSERT_TRUE(image.has_value());
      EXPECT_EQ(image->size(), earlier.size()) << "truncated";
      EXPECT_EQ(image->substr(28672), earlier.substr(28672));
      EXPECT_NE(image->substr(0, 28672), earlier.substr(0, 28672));
    } else {
      expectErrorScreenAndKey(session, "Errore fatale (75)");
      EXPECT_EQ(session.standardError(), "zolmar: DEMO.EPR: " + where + "\n");
      EXPECT_FALSE(folder.read("DEMO.EPR").has_value());
    }
    fs::permissions(folder.path, fs::perms(0700));
  }
}

}  // namespace
