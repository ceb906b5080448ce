// What the real system tells of a refused device, on pseudo-terminals held
// by a child process as another program would hold a serial port.
#include "platform/serial_refusal.h"

#include <fcntl.h>
#include <pty.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <string>

namespace {

/// A pseudo-terminal whose slave a child process has open, with an flock
/// on it or without; the child stays until the test ends.
class HeldDevice : public testing::Test {
 protected:
  void SetUp() override {
    char name[256] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    path = name;
  }
  void TearDown() override {
    if (holder > 0) {
      kill(holder, SIGKILL);
      waitpid(holder, nullptr, 0);
    }
    close(master);
    close(slave);
  }

  /// Starts the holder and returns once it has the device as asked.
  void holdIt(bool withFlock) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    holder = fork();
    if (holder == 0) {
      int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
      if (fd < 0 || (withFlock && flock(fd, LOCK_EX) != 0)) _exit(1);
      char done = 1;
      if (write(ready[1], &done, 1) != 1) _exit(1);
      pause();
      _exit(0);
    }
    close(ready[1]);
    char done = 0;
    ASSERT_EQ(read(ready[0], &done, 1), 1);
    close(ready[0]);
  }

  int master = -1;
  int slave = -1;  ///< the test's own: excluded as this very process
  std::string path;
  pid_t holder = -1;
};

std::string commandOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

TEST_F(HeldDevice, TheFlockHolderOrElseEveryProcessThatHasItOpen) {
  for (bool withFlock : {true, false}) {
    SCOPED_TRACE(withFlock ? "flock" : "open only");
    holdIt(withFlock);
    SerialRefusalFacts facts = lookIntoSerialRefusal(path, EBUSY);
    ASSERT_EQ(facts.holders.size(), 1u);
    EXPECT_EQ(facts.holders[0].pid, holder);
    EXPECT_EQ(facts.holders[0].name, commandOf(holder));
    EXPECT_FALSE(facts.holders[0].name.empty());
    EXPECT_EQ(facts.lockFile, "");
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    holder = -1;
  }
  EXPECT_TRUE(lookIntoSerialRefusal(path, EBUSY).holders.empty());
}

TEST(SerialRefusal, EachRefusalIsLookedIntoForWhatExplainsIt) {
  SerialRefusalFacts missing =
      lookIntoSerialRefusal("/nonexistent/zolmar-port", ENOENT);
  EXPECT_NE(missing.searched.find("/dev/ttyUSB*"), std::string::npos);
  for (const std::string& device : missing.serialDevices) {
    EXPECT_TRUE(device.starts_with("/dev/serial/by-id/") ||
                device.starts_with("/dev/ttyUSB") ||
                device.starts_with("/dev/ttyACM") ||
                device.starts_with("/dev/ttyS"))
        << device;
  }
  SerialRefusalFacts notATerminal =
      lookIntoSerialRefusal("/etc/passwd", ENOTTY);
  EXPECT_EQ(notATerminal.searched, "");
  EXPECT_EQ(notATerminal.group, "");
  EXPECT_TRUE(notATerminal.holders.empty());
  // The group of a file this process may open: its own group, and the user
  // in it.
  std::string scratch = std::string(testing::TempDir()) + "zolmar-refusal";
  std::ofstream(scratch) << "";
  ASSERT_EQ(chmod(scratch.c_str(), 0660), 0);
  SerialRefusalFacts permission = lookIntoSerialRefusal(scratch, EACCES);
  EXPECT_FALSE(permission.group.empty());
  EXPECT_FALSE(permission.user.empty());
  EXPECT_TRUE(permission.groupMayOpen);
  EXPECT_TRUE(permission.inGroupNow);
  unlink(scratch.c_str());
}

// A user the password file has no name for is left unnamed, for the advice
// to speak of "your user" rather than of a number.
TEST(SerialRefusal, AUserWithNoNameInThePasswordFileIsLeftUnnamed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to become such a user";
  uid_t nameless = 54321;
  while (getpwuid(nameless) != nullptr) ++nameless;
  std::string scratch = std::string(testing::TempDir()) + "zolmar-nameless";
  std::ofstream(scratch) << "";
  ASSERT_EQ(chmod(scratch.c_str(), 0660), 0);
  pid_t child = fork();
  if (child == 0) {
    if (setgid(nameless) != 0 || setuid(nameless) != 0) _exit(2);
    SerialRefusalFacts facts = lookIntoSerialRefusal(scratch, EACCES);
    _exit(facts.user.empty() && !facts.group.empty() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  unlink(scratch.c_str());
}

}  // namespace
