// UUCP lock files, in lock folders of the test's own: nothing here touches
// the machine's /run/lock or /var/lock.
#include "platform/uucp_lock.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(UucpLockName, ThePathBelowDevWithSlashesAsUnderscores) {
  struct Case {
    const char* path;
    const char* name;  ///< nullptr: none
  };
  for (const Case& c : {
           Case{"/dev/ttyUSB0", "LCK..ttyUSB0"},
           Case{"/dev/ttyS0", "LCK..ttyS0"},
           Case{"/dev/pts/3", "LCK..pts_3"},
           Case{"/dev/usb/tts/0", "LCK..usb_tts_0"},
           Case{"/dev/", nullptr},
           Case{"/tmp/ttyUSB0", nullptr},
           Case{"/device/ttyUSB0", nullptr},
           Case{"ttyUSB0", nullptr},
       }) {
    std::optional<std::string> name = uucpLockName(c.path);
    if (c.name == nullptr) {
      EXPECT_FALSE(name) << c.path;
    } else {
      EXPECT_EQ(name.value_or("(none)"), c.name) << c.path;
    }
  }
}

std::string binary(std::int32_t pid) {
  std::string bytes(sizeof pid, '\0');
  std::memcpy(bytes.data(), &pid, sizeof pid);
  return bytes;
}

TEST(UucpLockPid, AsciiAsEitherConventionWritesItOrBinary) {
  struct Case {
    std::string content;
    int pid;  ///< 0: none
  };
  const Case cases[] = {
      {"      1234\n", 1234},  // "%10d\n", as minicom and lockdev write it
      {"1234\n", 1234},
      {"1234", 1234},  // four bytes, yet digits: ASCII
      {"12\n ", 12},
      {" 4194304 \n", 4194304},
      {binary(1234), 1234},
      {binary(4194304), 4194304},
      {binary(0), 0},
      {binary(-5), 0},
      {"", 0},
      {"\n", 0},
      {"0000000000\n", 0},
      {"12a4\n", 0},
      {"12 34\n", 0},
      {"99999999999\n", 0},  // above any int
      {"-1234\n", 0},
  };
  for (const Case& c : cases) {
    std::optional<int> pid = uucpLockPid(c.content);
    EXPECT_EQ(pid.value_or(0), c.pid) << testing::PrintToString(c.content);
  }
}

/// Two lock folders of the test's own and a process that stays alive until
/// the test ends, besides one that has already ended.
class UucpLockFolders : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = std::string(testing::TempDir()) + "zolmarlockXXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    base = pattern;
    fs::create_directory(base / "run");
    fs::create_directory(base / "var");
    folders = {(base / "run").string(), (base / "var").string()};
    alive = startChild();
    pid_t gone = startChild();
    kill(gone, SIGKILL);
    waitpid(gone, nullptr, 0);
    ended = gone;
  }
  void TearDown() override {
    kill(alive, SIGKILL);
    waitpid(alive, nullptr, 0);
    fs::remove_all(base);
  }

  static pid_t startChild() {
    pid_t child = fork();
    if (child == 0) {
      pause();
      _exit(0);
    }
    return child;
  }

  void put(const char* folder, const std::string& content) {
    std::ofstream(base / folder / "LCK..pts_7", std::ios::binary) << content;
  }
  static std::string ascii(int pid) {
    char text[16];
    std::snprintf(text, sizeof text, "%10d\n", pid);
    return text;
  }

  fs::path base;
  std::vector<std::string> folders;
  pid_t alive = -1;
  pid_t ended = -1;
};

TEST_F(UucpLockFolders, ALiveProcessHoldsTheDeviceAStaleLockDoesNot) {
  EXPECT_FALSE(findUucpLock("/dev/pts/7", folders)) << "no lock file";

  put("var", ascii(alive));
  std::optional<UucpLock> lock = findUucpLock("/dev/pts/7", folders);
  ASSERT_TRUE(lock);
  EXPECT_EQ(lock->file, folders[1] + "/LCK..pts_7");
  EXPECT_EQ(lock->pid, alive);
  EXPECT_FALSE(findUucpLock("/dev/pts/8", folders)) << "another device";

  put("run", binary(alive));  // the first folder is looked at first
  lock = findUucpLock("/dev/pts/7", folders);
  ASSERT_TRUE(lock);
  EXPECT_EQ(lock->file, folders[0] + "/LCK..pts_7");

  // Stale: the process has ended, the lock names this very process, or the
  // content is no process id. Each is passed over and left as it is.
  for (const std::string& stale :
       {ascii(ended), ascii(getpid()), std::string("garbage\n")}) {
    put("run", stale);
    put("var", stale);
    EXPECT_FALSE(findUucpLock("/dev/pts/7", folders))
        << testing::PrintToString(stale);
    std::ifstream in(base / "run" / "LCK..pts_7", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), stale);
  }
}

TEST(CheckUucpLock, APathThatCannotBeResolvedGivesItsError) {
  EXPECT_EQ(checkUucpLock("/nonexistent/zolmar-port"), ENOENT);
  // Outside /dev no lock can name it.
  EXPECT_EQ(checkUucpLock(testing::TempDir()), 0);
}

}  // namespace
