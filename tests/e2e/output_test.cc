// What zolmar writes as a user's terminal, a log or a script gets it: each
// character in the set the terminal shows, the shell's prompt on a line of
// its own after the run, and in a pipe plain lines as the run goes.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "e2e_support.h"
#include "simulator_process.h"
#include "terminal_session.h"

namespace {

const char* const kEnv = "/usr/bin/env";
const std::string kSlaveError =
    "Errore: (LINEA = 1): Usare sintassi:   SLAVE 1 \xC3\xB7 31";

/// A message file whose first line is an error that shows "÷".
void writeSlaveError(const ScratchFolder& folder) {
  folder.write("BAD.TXT", "SLAVE 1 2\r\n");
}

std::int64_t msLeft(std::chrono::steady_clock::time_point deadline) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             deadline - std::chrono::steady_clock::now())
      .count();
}

/// Reads `from` until `done` holds, the other end closes, or the deadline
/// passes; false on the deadline.
bool readUntil(int from, std::string& into, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  char buffer[4096];
  while (!done()) {
    const std::int64_t left = msLeft(deadline);
    pollfd ready{from, POLLIN, 0};
    if (left <= 0 || poll(&ready, 1, static_cast<int>(left)) <= 0) {
      return false;
    }
    const ssize_t got = ::read(from, buffer, sizeof buffer);
    if (got <= 0) return true;  // closed (a pty's EIO included)
    into.append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

/// The environment of a run: what the session gives, with `locale` entries
/// in place of its LANG.
std::vector<std::string> runEnvironment(
    const std::vector<std::string>& locale) {
  std::vector<std::string> entries = {"TERM=xterm", "PATH=/usr/bin:/bin"};
  for (int port = 1; port <= 4; ++port) {
    entries.push_back("ZOLMAR_COM" + std::to_string(port) +
                      "=/nonexistent/zolmar-e2e-port");
  }
  entries.insert(entries.end(), locale.begin(), locale.end());
  return entries;
}

/// A program, its arguments and its environment, ready for execve in a
/// child (the strings are kept here, since argv and envp point into them).
struct ExecLine {
  ExecLine(std::vector<std::string> programAndArgs,
           std::vector<std::string> environmentEntries)
      : args(std::move(programAndArgs)),
        environment(std::move(environmentEntries)) {
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
  }

  /// In the child, once its descriptors are in place.
  [[noreturn]] void exec(const std::filesystem::path& folder) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }

  std::vector<std::string> args;
  std::vector<std::string> environment;
  std::vector<char*> argv;
  std::vector<char*> envp;
};

/// The bytes zolmar wrote to its pseudo-terminal (of 80x25 unless told),
/// exactly as written (with output processing: "\n" as "\r\n"), for a run
/// that ends at an error screen's key wait, which gets "x" a moment after
/// its prompt shows.
struct RawTerminalRun {
  std::string output;
  int exitStatus = -1;
  bool waitedForTheKey = false;  ///< still running when "x" was typed
};

RawTerminalRun runInRawTerminal(const std::vector<std::string>& args,
                                const std::filesystem::path& folder,
                                const std::vector<std::string>& environment,
                                WindowSize window = {}) {
  std::vector<std::string> programAndArgs = {kZolmar};
  programAndArgs.insert(programAndArgs.end(), args.begin(), args.end());
  ExecLine line(programAndArgs, environment);
  int master = -1;
  winsize size{window.rows, window.cols, 0, 0};
  const pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) return {};
  if (child == 0) line.exec(folder);
  RawTerminalRun run;
  bool typed = false;
  int status = 0;
  bool reaped = false;
  readUntil(master, run.output, [&] {
    if (!typed && contains(run.output, kPressAKey)) {
      // Long enough for a key wait that does not wait to have ended.
      usleep(200'000);
      reaped = waitpid(child, &status, WNOHANG) == child;
      run.waitedForTheKey = !reaped && ::write(master, "x", 1) == 1;
      typed = true;
    }
    return false;  // on to the end of the output
  });
  close(master);
  if (!reaped) waitpid(child, &status, 0);
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

/// A folder of locales made with localedef, for a locale this machine may
/// not have installed; empty when localedef cannot make it.
struct PrivateLocale {
  explicit PrivateLocale(const ScratchFolder& folder) {
    const std::filesystem::path where = folder.path / "locales";
    std::filesystem::create_directories(where);
    const std::string command = "localedef -i it_IT -f ISO-8859-1 '" +
                                (where / "it_IT.ISO-8859-1").string() +
                                "' >/dev/null 2>&1";
    if (std::system(command.c_str()) == 0) path = where.string();
  }
  std::string path;
};

/// zolmar started by env(1) with its COM1 pointing at the simulator.
std::vector<std::string> zolmarOnPort(const SimulatorProcess& simulator,
                                      const std::vector<std::string>& args) {
  std::vector<std::string> all = {simulator.port(), kZolmar};
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

/// A run as a script gives it: standard input a pipe that stays open and
/// brings nothing unless the test writes to it (as `sleep 8 | zolmar ...`
/// or ssh without -t give it), standard output a pipe, standard error
/// nowhere. Owns the child and both pipes.
class OpenInputRun {
 public:
  OpenInputRun(const std::vector<std::string>& programAndArgs,
               const std::filesystem::path& folder)
      : line_(programAndArgs, runEnvironment({"LANG=C.UTF-8"})) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      const int nothing = open("/dev/null", O_RDWR);
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      dup2(nothing, STDERR_FILENO);
      setsid();
      line_.exec(folder);
    }
    close(in[0]);
    close(out[1]);
    keys_ = in[1];
    output_ = out[0];
  }
  ~OpenInputRun() {
    if (child_ > 0 && !ended_) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    close(keys_);
    close(output_);
  }
  OpenInputRun(const OpenInputRun&) = delete;
  OpenInputRun& operator=(const OpenInputRun&) = delete;

  bool started() const { return child_ > 0; }
  void type(const std::string& keys) {
    ASSERT_EQ(::write(keys_, keys.data(), keys.size()),
              static_cast<ssize_t>(keys.size()));
  }
  /// Reads the output until it holds `part`; false on the deadline.
  bool readUntil(const std::string& part) {
    return ::readUntil(output_, output, [&] { return contains(output, part); });
  }
  /// The exit status once the run has ended by itself, its input still
  /// open; -1 when it had not ended by the deadline.
  int waitForExit() {
    if (!::readUntil(output_, output, [] { return false; })) return -1;
    int status = 0;
    waitpid(child_, &status, 0);
    ended_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string output;

 private:
  ExecLine line_;
  pid_t child_ = -1;
  bool ended_ = false;
  int keys_ = -1;
  int output_ = -1;
};

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != text.npos;
       start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

}  // namespace

TEST(OutputEndToEnd, EachLocaleGetsTheCharacterOrItsStandIn) {
  struct Case {
    std::string lang;
    std::string row22;
  };
  ScratchFolder folder;
  writeSlaveError(folder);
  for (const Case& c : {
           Case{"LANG=C.UTF-8", kSlaveError},
           Case{"LANG=C",
                "Errore: (LINEA = 1): Usare sintassi:   SLAVE 1 / 31"},
       }) {
    SCOPED_TRACE(c.lang);
    TerminalSession session(kZolmar, {"/C", "BAD"}, folder.path, {c.lang});
    ASSERT_TRUE(session.waitForRow(24, kPressAKey)) << session.row(24);
    EXPECT_EQ(session.row(22), c.row22);
    session.type("x");
    EXPECT_EQ(session.waitForExit(), 1);
  }
}

TEST(OutputEndToEnd, ALatin1TerminalGetsLatin1AndNoUtf8) {
  ScratchFolder folder;
  writeSlaveError(folder);
  PrivateLocale locale(folder);
  if (locale.path.empty()) GTEST_SKIP() << "localedef cannot make a locale";
  RawTerminalRun run = runInRawTerminal(
      {"/C", "BAD"}, folder.path,
      runEnvironment({"LOCPATH=" + locale.path, "LANG=it_IT.ISO-8859-1"}));
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_TRUE(contains(run.output, "SLAVE 1 \xF7 31")) << run.output;
  EXPECT_FALSE(contains(run.output, "\xC3")) << run.output;
}

TEST(OutputEndToEnd, TheShellsPromptStartsOnALineOfItsOwn) {
  ScratchFolder folder;
  writeSlaveError(folder);
  const std::vector<std::string> environment = runEnvironment({"LANG=C.UTF-8"});
  // The error screen leaves the cursor after "Premere un tasto...": a line
  // break follows the last frame, before the terminal is given back.
  RawTerminalRun error =
      runInRawTerminal({"/C", "BAD"}, folder.path, environment);
  EXPECT_EQ(error.exitStatus, 1);
  EXPECT_TRUE(contains(error.output, "\n\x1b[0m\x1b[?25h")) << error.output;
  // The usage screen ends with the cursor at column 1: nothing is added.
  RawTerminalRun usage = runInRawTerminal({}, folder.path, environment);
  EXPECT_EQ(usage.exitStatus, 0);
  EXPECT_TRUE(contains(usage.output, ";1H\x1b[0m\x1b[?25h")) << usage.output;
  EXPECT_FALSE(contains(usage.output, "\n\x1b[0m")) << usage.output;
}

TEST(OutputEndToEnd, ALogOfAWholeRunShowsEachStageInOrder) {
  ScratchFolder folder;
  folder.write("DEMO.TXT", demoSource());
  SimulatorProcess simulator(folder.path, {});
  ASSERT_TRUE(simulator.ready());
  // A C locale changes nothing: a log is UTF-8.
  std::vector<std::string> args = zolmarOnPort(simulator, {"/C", "/1", "DEMO"});
  args.insert(args.begin(), "LANG=C");
  const PipedRun run = runPiped(kEnv, args, folder.path);
  EXPECT_EQ(run.exitStatus, 0);

  const std::vector<std::string> lines = linesOf(run.output);
  ASSERT_EQ(lines.size(), 8u) << run.output;
  EXPECT_TRUE(lines[0].starts_with("LINEA =") && lines[0].ends_with("...OK"))
      << lines[0];
  EXPECT_EQ(lines[1], kPrompt);
  for (int count = 0; count <= 4; ++count) {
    EXPECT_EQ(lines[2 + count], "Kbyte trasferiti = " + std::to_string(count));
  }
  EXPECT_EQ(lines[7], "Scrittura FLASH EPROM effettuata.");
  EXPECT_TRUE(run.output.ends_with("\n"));
  EXPECT_EQ(run.output.find_first_of("\r\x1b\a"), std::string::npos);
}

TEST(OutputEndToEnd, TheLogHoldsThePromptWhileTheToolWaitsForPowerOn) {
  ScratchFolder folder;
  folder.write("DEMO.TXT", demoSource());
  SimulatorProcess simulator(folder.path, {"--power-on", "60"});
  ASSERT_TRUE(simulator.ready());

  int pipeEnds[2];
  ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
  std::vector<std::string> programAndArgs =
      zolmarOnPort(simulator, {"/C", "/1", "DEMO"});
  programAndArgs.insert(programAndArgs.begin(), kEnv);
  ExecLine line(programAndArgs, runEnvironment({"LANG=C.UTF-8"}));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int nothing = open("/dev/null", O_RDWR);
    dup2(nothing, STDIN_FILENO);
    dup2(pipeEnds[1], STDOUT_FILENO);
    dup2(nothing, STDERR_FILENO);
    setsid();
    line.exec(folder.path);
  }
  close(pipeEnds[1]);

  std::string output;
  const std::string promptLine = kPrompt + "\n";
  EXPECT_TRUE(readUntil(pipeEnds[0], output,
                        [&] { return contains(output, promptLine); }));
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "ended instead of waiting";
  kill(child, SIGTERM);
  readUntil(pipeEnds[0], output, [] { return false; });
  close(pipeEnds[0]);
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);

  const std::vector<std::string> lines = linesOf(output);
  ASSERT_EQ(lines.size(), 3u) << output;
  EXPECT_TRUE(lines[0].starts_with("LINEA =")) << lines[0];
  EXPECT_EQ(lines[1], kPrompt);
  EXPECT_EQ(lines[2], kPrompt);  // the last screen, whole, at the end
}

// A script's input brings no one to press a key: the error screen's key
// wait ends at once, though the input has not ended.
TEST(OutputEndToEnd, AScriptsOpenInputDoesNotHoldTheKeyWait) {
  ScratchFolder folder;
  writeSlaveError(folder);
  OpenInputRun run({kZolmar, "/C", "BAD"}, folder.path);
  ASSERT_TRUE(run.started());
  EXPECT_EQ(run.waitForExit(), 1);
  EXPECT_TRUE(run.output.ends_with(kSlaveError + "\n" + kPressAKey + "\n"))
      << run.output;
}

TEST(OutputEndToEnd, EscapeFromAScriptsInputStillStopsTheDownload) {
  ScratchFolder folder;
  folder.write("DEMO.TXT", demoSource());
  SimulatorProcess simulator(folder.path, {"--power-on", "60"});
  ASSERT_TRUE(simulator.ready());
  std::vector<std::string> programAndArgs =
      zolmarOnPort(simulator, {"/C", "/1", "DEMO"});
  programAndArgs.insert(programAndArgs.begin(), kEnv);
  OpenInputRun run(programAndArgs, folder.path);
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.readUntil(kPrompt + "\n")) << run.output;
  run.type("\x1b");
  EXPECT_EQ(run.waitForExit(), 1);
  EXPECT_FALSE(contains(run.output, kTimeoutMessage)) << run.output;
}

// A log is written on the 80x25 screen whatever the terminal the run was
// started from: a 23-row terminal used to make the compile fail.
TEST(OutputEndToEnd, ALogFromASmallTerminalGetsTheWholeScreens) {
  ScratchFolder folder;
  folder.write("DEMO.TXT", demoSource());
  TerminalSession session("/bin/sh", {"-c", kZolmar + " /C DEMO >log"},
                          folder.path, {}, WindowSize{23, 80});
  EXPECT_EQ(session.waitForExit(), 0);
  EXPECT_EQ(folder.read("log"), "LINEA = 59...OK\n");
  EXPECT_TRUE(folder.read("DEMO.EPR").has_value());
}

// Where the screens fail on a terminal too small for them, standard error
// says why; a terminal just big enough is not refused.
TEST(OutputEndToEnd, ATerminalTooSmallForTheScreensSaysSo) {
  struct Case {
    unsigned short rows;
    int exitStatus;
    std::string errors;
  };
  for (const Case& c :
       {Case{23, 1,
             "zolmar: this terminal has 80x23; the screens need at least 24 "
             "rows: use a larger terminal, or send the output to a file, "
             "which needs no size\n"},
        Case{24, 0, ""}}) {
    SCOPED_TRACE(c.rows);
    ScratchFolder folder;
    folder.write("DEMO.TXT", demoSource());
    TerminalSession session(kZolmar, {"/C", "DEMO"}, folder.path, {},
                            WindowSize{c.rows, 80});
    EXPECT_EQ(session.waitForExit(), c.exitStatus);
    EXPECT_EQ(session.standardError(), c.errors);
  }
}

// The manual's example of the last-resort report is what a build shows:
// a missing file on a terminal too small for the failure screen.
TEST(OutputEndToEnd, TheManualsLastResortExampleIsWhatARunShows) {
  const std::string manual = sourceFile("docs/zolmar.1.in");
  const std::string start = "zolmar: the error screen could not be shown: ";
  const std::size_t at = manual.find("\n" + start);
  ASSERT_NE(at, std::string::npos);
  std::string example = manual.substr(at + 1, manual.find('\n', at + 1) - at);
  for (std::size_t dash; (dash = example.find("\\-")) != std::string::npos;) {
    example.erase(dash, 1);  // the page's "\-" is a "-"
  }
  ScratchFolder folder;
  TerminalSession session(kZolmar, {"/C", "MISSING"}, folder.path, {},
                          WindowSize{10, 20});
  EXPECT_EQ(session.waitForExit(), 1);
  EXPECT_TRUE(session.standardError().ends_with(example))
      << session.standardError() << "the manual:\n"
      << example;
}

// A terminal that takes no control sequences gets the plain lines of a
// pipe, on the 80x25 screen, and its keyboard still ends the key wait.
TEST(OutputEndToEnd, ADumbTerminalGetsPlainLinesAndItsKeysAreWaitedFor) {
  ScratchFolder folder;
  writeSlaveError(folder);
  for (const char* term : {"TERM=dumb", "TERM=", ""}) {
    SCOPED_TRACE(term);
    std::vector<std::string> environment = runEnvironment({"LANG=C.UTF-8"});
    std::erase(environment, "TERM=xterm");
    if (*term != '\0') environment.push_back(term);
    RawTerminalRun run = runInRawTerminal({"/C", "BAD"}, folder.path,
                                          environment, WindowSize{23, 80});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_TRUE(run.waitedForTheKey);
    // Standard error's line comes after the terminal is given back.
    const std::string cause =
        "zolmar: BAD.TXT line 1: more after the slave number: a slave line "
        "is \"SLAVE N\", N from 1 to 31\r\n";
    EXPECT_TRUE(run.output.ends_with(kSlaveError + "\r\n" + kPressAKey +
                                     "\r\n" + cause))
        << run.output;
    EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << run.output;
  }
}
