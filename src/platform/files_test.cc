// The POSIX file layer against real files in a scratch folder.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/system_errors.h"
#include "support/files_fixture.h"

namespace {

/// A fresh folder under the system's temporary folder, removed afterwards.
class FilesTest : public FilesFixture {
 protected:
  void SetUp() override {
    std::string pattern = std::string(testing::TempDir()) + "zolmarXXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
  }
  void TearDown() override {
    std::vector<std::string> names;
    listFolder(folder, names);
    for (const std::string& name : names) removeFile(in(name));
    rmdir(folder.c_str());
  }
};

TEST_F(FilesTest, OpenForReadingNeverCreates) {
  FileHandle file;
  EXPECT_EQ(openForReading(in("MISSING.EPR"), file), ENOENT);
  EXPECT_EQ(openForReading(in("NOFOLDER/DEMO.EPR"), file), ENOENT);
  EXPECT_FALSE(file.isOpen());
  EXPECT_TRUE(names().empty());
}

// Only a regular file, reached through a link or not, is opened for
// reading. A FIFO, whose open would wait for a writer, a device and a
// socket are refused without being opened, and a folder, which open(2)
// would take, too.
TEST_F(FilesTest, OnlyARegularFileOpensForReading) {
  put("DEMO.TXT", "x");
  ASSERT_EQ(symlink(in("DEMO.TXT").c_str(), in("LINK.TXT").c_str()), 0);
  ASSERT_EQ(mkfifo(in("FIFO.TXT").c_str(), 0644), 0);
  ASSERT_EQ(symlink("/dev/null", in("NULL.TXT").c_str()), 0);
  ASSERT_EQ(mkdir(in("FOLDER.TXT").c_str(), 0755), 0);
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = in("SOCKET.TXT");
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address),
                 sizeof address),
            0);
  struct Case {
    const char* name;
    int error;
  };
  const Case cases[] = {
      {"DEMO.TXT", 0},          {"LINK.TXT", 0},
      {"FIFO.TXT", kFifoError}, {"NULL.TXT", kDeviceError},
      {"FOLDER.TXT", EISDIR},   {"SOCKET.TXT", kSocketError},
      {"MISSING.TXT", ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(checkRegularFile(in(c.name)), c.error);
    FileHandle file;
    EXPECT_EQ(openForReading(in(c.name), file), c.error);
    EXPECT_EQ(file.isOpen(), c.error == 0);
  }
  close(listener);
  rmdir(in("FOLDER.TXT").c_str());
}

TEST_F(FilesTest, StatPathTellsWhatIsThere) {
  put("DEMO.TXT", "x");
  FileHandle file;
  ASSERT_EQ(openForReading(in("DEMO.TXT"), file), 0);
  ASSERT_EQ(setMode(file, 0640), 0);

  PathFacts facts;
  ASSERT_EQ(statPath(in("DEMO.TXT"), facts), 0);
  EXPECT_TRUE(facts.exists && facts.isRegular && !facts.isDirectory);
  EXPECT_EQ(facts.mode, 0640u);
  ASSERT_EQ(statPath(folder, facts), 0);
  EXPECT_TRUE(facts.exists && facts.isDirectory);
  ASSERT_EQ(statPath(in("MISSING"), facts), 0);
  EXPECT_FALSE(facts.exists);
  // A file standing where a folder is expected is a refusal, not an absence.
  EXPECT_EQ(statPath(in("DEMO.TXT/DEMO.EPR"), facts), ENOTDIR);
}

TEST_F(FilesTest, ModificationTimeIsTheFilesThroughALink) {
  put("A.EPR", "x");
  const timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 123456789}};
  ASSERT_EQ(utimensat(AT_FDCWD, in("A.EPR").c_str(), times, 0), 0);
  ASSERT_EQ(symlink(in("A.EPR").c_str(), in("LINK.EPR").c_str()), 0);
  for (const char* name : {"A.EPR", "LINK.EPR"}) {
    SCOPED_TRACE(name);
    std::int64_t ns = -1;
    EXPECT_EQ(modificationTime(in(name), ns), 0);
    EXPECT_EQ(ns, 1700000000123456789);
  }
  std::int64_t ns = -1;
  EXPECT_EQ(modificationTime(in("NONE.EPR"), ns), ENOENT);
}

TEST_F(FilesTest, RefusalsOfMissingThings) {
  std::vector<std::string> found{"stale"};
  EXPECT_EQ(listFolder(in("NOFOLDER"), found), ENOENT);
  EXPECT_EQ(removeFile(in("MISSING")), ENOENT);
  EXPECT_EQ(renameReplacing(in("MISSING"), in("DEMO.EPR")), ENOENT);
  EXPECT_EQ(syncFolder(in("NOFOLDER")), ENOENT);
}

TEST_F(FilesTest, HandleClosesItsFileAndMovesOwnership) {
  put("DEMO.TXT", "x");
  int descriptor;
  {
    FileHandle first;
    ASSERT_EQ(openForReading(in("DEMO.TXT"), first), 0);
    descriptor = static_cast<int>(first.get());
    FileHandle second = std::move(first);
    // What a moved-from handle holds is what this test is about.
    EXPECT_FALSE(first.isOpen());  // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(second.get(), descriptor);
    EXPECT_NE(fcntl(descriptor, F_GETFD), -1);
  }
  EXPECT_EQ(fcntl(descriptor, F_GETFD), -1);
  EXPECT_EQ(errno, EBADF);
}

// A file-size limit stops the write part-way: writeAll says how far it got
// and reports EFBIG. Run in a child so the limit stays out of this process.
TEST_F(FilesTest, WriteAllReportsEfbigAndHowFarItGot) {
  std::string path = in("BIG.EPR");
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    FileHandle file;
    if (createExclusive(path, 0644, file) != 0) _exit(10);
    std::vector<std::uint8_t> data(4096, 0x5A);
    std::size_t written = 0;
    int result = writeAll(file, data.data(), data.size(), written);
    _exit(result == EFBIG && written == 1000 ? 0 : 11);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  PathFacts facts;
  ASSERT_EQ(statPath(path, facts), 0);
  EXPECT_TRUE(facts.exists);
}

TEST_F(FilesTest, SetOwnerGivesTheFileAwayAsRoot) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file away";
  put("DEMO.EPR", "x");
  FileHandle file;
  ASSERT_EQ(openForReading(in("DEMO.EPR"), file), 0);
  ASSERT_EQ(setOwner(file, 12345, 23456), 0);
  PathFacts facts;
  ASSERT_EQ(statPath(in("DEMO.EPR"), facts), 0);
  EXPECT_EQ(facts.owner, 12345u);
  EXPECT_EQ(facts.group, 23456u);
  ASSERT_EQ(setOwner(file, kUnchangedId, 34567), 0);
  ASSERT_EQ(statPath(in("DEMO.EPR"), facts), 0);
  EXPECT_EQ(facts.owner, 12345u);
  EXPECT_EQ(facts.group, 34567u);
}

/// Runs the checks as an ordinary user, for whom permission bits count: in
/// a child that drops root's ids for those of "nobody" when this process is
/// root, else in this process. Returns the checks' result, 0 for passed.
int asOrdinaryUser(const std::function<int()>& checks) {
  if (geteuid() != 0) return checks();
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    constexpr uid_t kNobody = 65534;
    if (setgroups(0, nullptr) != 0 ||
        setresgid(kNobody, kNobody, kNobody) != 0 ||
        setresuid(kNobody, kNobody, kNobody) != 0) {
      _exit(99);
    }
    _exit(checks());
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A folder that may be passed through and written but not read (mode -wx):
// it cannot be listed, a file in it can still be found by its exact name,
// and the rename of a new file into it stands without syncing the folder.
TEST_F(FilesTest, AFolderThatCannotBeReadRefusesOnlyTheListing) {
  put("DEMO.TXT", "x");
  ASSERT_EQ(chmod(folder.c_str(), 0333), 0);
  int result = asOrdinaryUser([&] {
    std::vector<std::string> found;
    if (listFolder(folder, found) != EACCES) return 1;
    PathFacts facts;
    if (statPath(in("DEMO.TXT"), facts) != 0 || !facts.exists) return 2;
    if (syncFolder(folder) != 0) return 3;
    return 0;
  });
  ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
  EXPECT_EQ(result, 0);
}

}  // namespace
