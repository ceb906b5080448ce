// `zolmar --ports` as a user runs it: the machine's serial ports, then the
// devices COM1 to COM4 name, on standard output, and no device opened. The
// devices named are pseudo-terminals made here or paths that do not exist;
// which serial ports this machine has is its own affair, so those lines are
// only held to their form.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "terminal_session.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

/// The run's lines after the machine's own serial ports, which come first
/// and are each a device of /dev that is there.
std::vector<std::string> linesAfterTheMachinesPorts(const PipedRun& run,
                                                    std::size_t ours) {
  std::vector<std::string> lines = linesOf(run.output);
  EXPECT_GE(lines.size(), ours) << run.output;
  if (lines.size() < ours) return {};
  const std::size_t machines = lines.size() - ours;
  for (std::size_t at = 0; at < machines; ++at) {
    const std::string device = lines[at].substr(0, lines[at].find(':'));
    EXPECT_TRUE(device.starts_with("/dev/tty") && fs::exists(device))
        << lines[at];
  }
  // No serial port at all is said on standard error, and nothing else is.
  EXPECT_EQ(run.errors, machines == 0
                            ? "zolmar: no serial device found (looked for "
                              "/dev/serial/by-id/*, /dev/ttyUSB*, "
                              "/dev/ttyACM*, and /dev/ttyS* with a UART): "
                              "plug the adapter in\n"
                            : "")
      << run.errors;
  return {lines.begin() + static_cast<std::ptrdiff_t>(machines), lines.end()};
}

TEST(PortsEndToEnd, ListsThePseudoTerminalsTheComPortsNameAndTheMissing) {
  ScratchFolder folder;
  PortDevice first;
  PortDevice second;
  ASSERT_FALSE(first.path.empty());
  ASSERT_FALSE(second.path.empty());
  // COM2's device through a link, as /dev/serial/by-id names one.
  fs::create_symlink(second.path, folder.path / "adapter");
  const std::string holder = "; held by process " + std::to_string(getpid()) +
                             " (" + thisCommand() + ")";
  const PipedRun run =
      runPiped(kZolmar, {"--ports"}, folder.path,
               {"ZOLMAR_COM1=" + first.path,
                "ZOLMAR_COM2=" + (folder.path / "adapter").string(),
                "ZOLMAR_COM3=/nonexistent/zolmar-e2e-port",
                "ZOLMAR_COM4=" + first.path});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(linesAfterTheMachinesPorts(run, 3),
            (std::vector<std::string>{
                first.path +
                    ": pseudo-terminal; COM1 by ZOLMAR_COM1, COM4 by "
                    "ZOLMAR_COM4" +
                    holder,
                second.path + ": pseudo-terminal; COM2 by ZOLMAR_COM2" + holder,
                "/nonexistent/zolmar-e2e-port: missing; COM3 by ZOLMAR_COM3"}));
}

TEST(PortsEndToEnd, WithNoDeviceNamedEveryComPortIsMissing) {
  ScratchFolder folder;
  const PipedRun run = runPiped(kZolmar, {"--ports"}, folder.path);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(linesAfterTheMachinesPorts(run, 1),
            std::vector<std::string>{
                "/nonexistent/zolmar-e2e-port: missing; COM1 by ZOLMAR_COM1, "
                "COM2 by ZOLMAR_COM2, COM3 by ZOLMAR_COM3, COM4 by "
                "ZOLMAR_COM4"});
  EXPECT_TRUE(fs::is_empty(folder.path));
}

// Traced, the listing opens nothing in /dev but its folders, to list them:
// neither the pseudo-terminal a COM port names nor any port of the machine.
TEST(PortsEndToEnd, OpensNoDevice) {
  if (!fs::exists("/usr/bin/strace")) GTEST_SKIP() << "needs strace";
  ScratchFolder folder;
  PortDevice port;
  ASSERT_FALSE(port.path.empty());
  const std::string trace = (folder.path / "trace").string();
  // LeakSanitizer cannot look at a traced process: a sanitizer build of the
  // tool is traced with the leak check off, its other checks as they are.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  const std::string untracedLeaks =
      std::string("ASAN_OPTIONS=") + (sanitizer ? sanitizer : "") +
      (sanitizer && *sanitizer ? ":" : "") + "detect_leaks=0";
  const PipedRun run =
      runPiped("/usr/bin/strace",
               {"-f", "-qq", "-e", "trace=open,openat,openat2,creat", "-o",
                trace, kZolmar, "--ports"},
               folder.path, {"ZOLMAR_COM1=" + port.path, untracedLeaks});
  std::ifstream in(trace);
  std::vector<std::string> opened;
  for (std::string line; std::getline(in, line);) opened.push_back(line);
  if (run.exitStatus != 0 && opened.empty()) {
    GTEST_SKIP() << "strace cannot trace here: " << run.errors;
  }
  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_TRUE(contains(run.output, port.path + ": pseudo-terminal"))
      << run.output;
  bool listedDev = false;
  for (const std::string& line : opened) {
    EXPECT_FALSE(contains(line, "\"/dev/") && !contains(line, "O_DIRECTORY"))
        << line;
    listedDev = listedDev || contains(line, "\"/dev\"");
  }
  EXPECT_TRUE(listedDev) << "the trace shows no listing of /dev";
}

}  // namespace
