// COM ports the system refuses, as a user meets them: the tool's screen
// says "Dispositivo COM non disponibile." and standard error says why. The
// ports are pseudo-terminals made here or paths that are no device; the
// lock files are made in a mount namespace of the run's own, over empty
// lock folders, so that nothing reaches the machine's.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "terminal_session.h"

namespace {

namespace fs = std::filesystem;

/// How a case starts the tool and what its one line on standard error says.
struct Arranged {
  std::string device;  ///< ZOLMAR_COM1
  std::string program = kZolmar;
  std::vector<std::string> args = {"/1", "PROVA"};
  /// The line after "zolmar: "; when `causeEnd` is set, how the line begins
  /// and how it ends.
  std::string cause;
  std::string causeEnd;
  bool needsRoot = false;
};

/// The lock file's name for a pseudo-terminal, "/dev/pts/3" as "LCK..pts_3".
std::string lockNameOf(const PortDevice& port) {
  return "LCK..pts_" + port.path.substr(std::string("/dev/pts/").size());
}

std::string portAndReason(const std::string& device, const char* reason) {
  return "COM1 (" + device + "): " + reason;
}

/// The tool run in a mount namespace of its own, with empty lock folders
/// over the machine's and a lock file for the device, holding this test's
/// process id, in them.
Arranged lockedByFile(const PortDevice& port) {
  const std::string lockName = lockNameOf(port);
  Arranged a;
  a.device = port.path;
  a.program = "/usr/bin/unshare";
  a.args = {"-m",
            "--propagation",
            "private",
            "/bin/sh",
            "-c",
            "mount -t tmpfs zolmar-e2e /run/lock && "
            "{ [ -L /var/lock ] || mount -t tmpfs zolmar-e2e /var/lock; } && "
            "printf '%10d\\n' \"$1\" >\"/run/lock/$2\" && shift 2 && "
            "exec \"$@\"",
            "sh",
            std::to_string(getpid()),
            lockName,
            kZolmar,
            "/1",
            "PROVA"};
  a.cause = portAndReason(port.path, "Device or resource busy") +
            "; held by process " + std::to_string(getpid()) + " (" +
            thisCommand() + ") through the lock file /run/lock/" + lockName +
            ": end that program first";
  a.needsRoot = true;
  return a;
}

/// The tool run as `uid`, in no group, on a device of group dialout, as
/// serial devices are; `advice` follows "it belongs to group dialout, ".
Arranged refusedTo(ScratchFolder& folder, const PortDevice& port, uid_t uid,
                   const std::string& advice) {
  Arranged a;
  a.device = port.path;
  a.needsRoot = true;
  const group* dialout = getgrnam("dialout");
  if (dialout == nullptr || chown(port.path.c_str(), 0, dialout->gr_gid) ||
      chmod(port.path.c_str(), 0660)) {
    return a;
  }
  fs::permissions(folder.path, fs::perms(0755));
  const std::string id = std::to_string(uid);
  a.program = "/usr/bin/setpriv";
  a.args = {"--reuid=" + id, "--regid=" + id, "--clear-groups", kZolmar, "/1",
            "PROVA"};
  a.cause = portAndReason(port.path, "Permission denied") +
            "; it belongs to group dialout, " + advice;
  return a;
}

struct RefusalCase {
  const char* name;
  std::function<Arranged(ScratchFolder&, PortDevice&)> arrange;
};

const RefusalCase kCases[] = {
    {"Missing",
     [](ScratchFolder&, PortDevice&) {
       Arranged a;
       a.device = "/nonexistent/zolmar-e2e-port";
       // Which serial devices this machine has is its own affair: the line
       // names them, or says there are none, and ends the same way.
       a.cause = portAndReason(a.device, "No such file or directory") + "; ";
       a.causeEnd =
           "name it with ZOLMAR_COM1=DEVICE; zolmar --ports lists them";
       return a;
     }},
    {"NoPermission",
     [](ScratchFolder& folder, PortDevice& port) {
       return refusedTo(folder, port, 65534,
                        "which user nobody is not in: add the user with "
                        "\"sudo usermod -aG dialout nobody\", then log out "
                        "and in again");
     }},
    {"NoPermissionNoName",
     [](ScratchFolder& folder, PortDevice& port) {
       // A user the password file has no name for, as in a container.
       uid_t nameless = 54321;
       while (getpwuid(nameless) != nullptr) ++nameless;
       return refusedTo(folder, port, nameless,
                        "which your user is not in: add your user to group "
                        "dialout, then log out and in again");
     }},
    {"HeldByFlock",
     [](ScratchFolder&, PortDevice& port) {
       Arranged a;
       a.device = port.path;
       if (flock(port.slave, LOCK_EX | LOCK_NB) != 0) return a;
       a.cause = portAndReason(port.path, "Device or resource busy") +
                 "; held by process " + std::to_string(getpid()) + " (" +
                 thisCommand() + "): end that program first";
       return a;
     }},
    {"HeldExclusively",
     [](ScratchFolder&, PortDevice& port) {
       // TIOCEXCL alone, which root could get past.
       Arranged a;
       a.device = port.path;
       if (ioctl(port.slave, TIOCEXCL) != 0) return a;
       a.cause = portAndReason(port.path, "Device or resource busy") +
                 "; held by process " + std::to_string(getpid()) + " (" +
                 thisCommand() + "): end that program first";
       return a;
     }},
    {"HeldByLockFile",
     [](ScratchFolder&, PortDevice& port) { return lockedByFile(port); }},
    {"BlanksAroundTheName",
     [](ScratchFolder&, PortDevice&) {
       Arranged a;
       a.device = " /nonexistent/zolmar-e2e-port\t";
       a.cause = portAndReason("/nonexistent/zolmar-e2e-port",
                               "No such file or directory") +
                 "; ";
       a.causeEnd =
           "name it with ZOLMAR_COM1=DEVICE; zolmar --ports lists them";
       return a;
     }},
    {"RegularFile",
     [](ScratchFolder& folder, PortDevice&) {
       folder.write("COM1", "");
       Arranged a;
       a.device = (folder.path / "COM1").string();
       a.cause = portAndReason(a.device, "Inappropriate ioctl for device") +
                 "; it is not a terminal device: ZOLMAR_COM1 must name a "
                 "serial device";
       return a;
     }},
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

class PortRefusalEndToEnd : public testing::TestWithParam<RefusalCase> {};

TEST_P(PortRefusalEndToEnd, Shows68AndSaysWhyOnStandardError) {
  ScratchFolder folder;
  folder.write("PROVA.EPR", imageFile(1));
  PortDevice port;
  ASSERT_FALSE(port.path.empty());
  termios before{};
  ASSERT_EQ(tcgetattr(port.slave, &before), 0);
  const Arranged a = GetParam().arrange(folder, port);
  if (a.needsRoot && geteuid() != 0) {
    GTEST_SKIP() << "needs root, to switch users or mount the lock folders";
  }
  ASSERT_FALSE(a.cause.empty()) << "the case could not be arranged";

  TerminalSession session(a.program, a.args, folder.path,
                          {"ZOLMAR_COM1=" + a.device});
  expectErrorScreenAndKey(session, "Dispositivo COM non disponibile.");
  const std::string errors = session.standardError();
  if (a.causeEnd.empty()) {
    EXPECT_EQ(errors, "zolmar: " + a.cause + "\n");
  } else {
    EXPECT_TRUE(errors.starts_with("zolmar: " + a.cause)) << errors;
    EXPECT_TRUE(errors.ends_with(a.causeEnd + "\n")) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  }

  // The refused device was left as it was, and so were the machine's lock
  // folders.
  termios after{};
  ASSERT_EQ(tcgetattr(port.slave, &after), 0);
  EXPECT_TRUE(sameSettings(after, before));
  EXPECT_FALSE(fs::exists("/run/lock/" + lockNameOf(port)));
  EXPECT_FALSE(fs::exists("/var/lock/" + lockNameOf(port)));
  EXPECT_EQ(folder.read("COM1").value_or(""), "");
}

INSTANTIATE_TEST_SUITE_P(Ports, PortRefusalEndToEnd, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<RefusalCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
