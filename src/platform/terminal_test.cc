// The POSIX terminal, clock and signals against the real system. Each test
// that needs its own standard input and output runs the code in a forked
// child, whose descriptors 0 and 1 are a pseudo-terminal or pipes; the
// child reports what it saw through a pipe and the parent checks it.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/ecma48.h"
#include "platform/signals.h"
#include "platform/terminal.h"

namespace {

constexpr std::int64_t kSecond = 1'000'000'000;

/// The child's side of the talk: reports go up, go-aheads come down.
/// Reads `size` bytes from `descriptor`, however the system cuts them into
/// reads; false when `timeoutMs` pass with none.
bool readAll(int descriptor, char* into, std::size_t size, int timeoutMs) {
  while (size > 0) {
    pollfd ready{descriptor, POLLIN, 0};
    if (poll(&ready, 1, timeoutMs) != 1) return false;
    ssize_t n = read(descriptor, into, size);
    if (n <= 0) return false;
    into += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

struct ChildLine {
  int reports = -1;
  int control = -1;

  void report(const std::string& text) const {
    std::uint32_t size = static_cast<std::uint32_t>(text.size());
    std::string record(reinterpret_cast<const char*>(&size), sizeof size);
    record += text;
    std::string_view rest = record;
    while (!rest.empty()) {
      ssize_t n = write(reports, rest.data(), rest.size());
      if (n > 0) rest.remove_prefix(static_cast<std::size_t>(n));
      if (n < 0 && errno != EINTR) _exit(3);
    }
  }
  void awaitGo() const {
    char byte;
    while (read(control, &byte, 1) != 1) {
      if (errno != EINTR) _exit(4);
    }
  }
};

/// A forked child running one body with its own standard input and output.
struct Child {
  pid_t pid = -1;
  int reports = -1;
  int control = -1;

  /// The next report, or "<none>" when none came within ten seconds.
  std::string next(int timeoutMs = 10'000) const {
    std::string record;
    std::uint32_t size = 0;
    if (!readExactly(reinterpret_cast<char*>(&size), sizeof size, timeoutMs))
      return "<none>";
    record.resize(size);
    if (!readExactly(record.data(), size, timeoutMs)) return "<none>";
    return record;
  }
  bool hasReport(int timeoutMs) const {
    pollfd in{reports, POLLIN, 0};
    return poll(&in, 1, timeoutMs) > 0;
  }
  void go() const { ASSERT_EQ(write(control, "g", 1), 1); }
  /// The raw wait status once the child has ended.
  int finish() {
    int status = 0;
    waitpid(pid, &status, 0);
    close(reports);
    close(control);
    pid = -1;
    return status;
  }
  ~Child() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      finish();
    }
  }

 private:
  bool readExactly(char* into, std::size_t size, int timeoutMs) const {
    return readAll(reports, into, size, timeoutMs);
  }
};

/// Forks a child whose standard input is `in` and output `out` (and error
/// `error`, unless -1), with every other descriptor of the parent closed (so
/// a pipe's writer held by the parent alone decides when the child's input
/// ends).
void startChild(Child& child, int in, int out,
                const std::function<void(const ChildLine&)>& body,
                int error = -1) {
  int up[2], down[2];
  ASSERT_EQ(pipe(up), 0);
  ASSERT_EQ(pipe(down), 0);
  child.pid = fork();
  ASSERT_GE(child.pid, 0);
  if (child.pid == 0) {
    dup2(in, 0);
    dup2(out, 1);
    if (error >= 0) dup2(error, 2);
    ChildLine line{dup(up[1]), dup(down[0])};
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != line.reports && fd != line.control) close(fd);
    }
    body(line);
    _exit(0);
  }
  close(up[1]);
  close(down[0]);
  child.reports = up[0];
  child.control = down[1];
}

std::string describe(const TerminalFacts& facts) {
  return "out=" + std::to_string(facts.outputIsTerminal) +
         " in=" + std::to_string(facts.inputIsTerminal) +
         " codeset=" + facts.codeset +
         " unicode=" + std::to_string(facts.unicodeConsole) +
         " linux=" + std::to_string(facts.linuxConsole) + " " +
         std::to_string(facts.rows) + "x" + std::to_string(facts.cols);
}

std::string settingsOf(int descriptor) {
  termios settings{};
  tcgetattr(descriptor, &settings);
  return std::string(reinterpret_cast<const char*>(&settings), sizeof settings);
}

termios asTermios(const std::string& record) {
  termios settings{};
  EXPECT_EQ(record.size(), sizeof settings);
  std::memcpy(&settings, record.data(),
              std::min(record.size(), sizeof settings));
  return settings;
}

std::string statusName(InputStatus status) {
  switch (status) {
    case InputStatus::kSome:
      return "some";
    case InputStatus::kNone:
      return "none";
    case InputStatus::kEnded:
      return "ended";
  }
  return "?";
}

/// The keys one after the other, as one text.
std::string joined(const std::deque<Key>& keys) {
  std::string text;
  for (const Key& key : keys) text += key;
  return text;
}

/// Reads until `count` keys came or the input ended or five seconds passed;
/// the keys as one text.
std::string readKeysText(std::size_t count) {
  std::deque<Key> keys;
  std::int64_t deadline = monotonicNs() + 5 * kSecond;
  while (keys.size() < count && monotonicNs() < deadline) {
    if (readKeys(keys, kSecond / 10) == InputStatus::kEnded) break;
  }
  return joined(keys);
}

void expectSameSettings(const termios& a, const termios& b) {
  EXPECT_EQ(a.c_iflag, b.c_iflag);
  EXPECT_EQ(a.c_oflag, b.c_oflag);
  EXPECT_EQ(a.c_cflag, b.c_cflag);
  EXPECT_EQ(a.c_lflag, b.c_lflag);
  EXPECT_EQ(0, std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc));
}

void expectRaw(const termios& raw, const termios& original) {
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(raw.c_iflag & (ICRNL | IXON | INPCK | ISTRIP | BRKINT), 0u);
  EXPECT_EQ(raw.c_cc[VMIN], 0);
  EXPECT_EQ(raw.c_cc[VTIME], 0);
  EXPECT_EQ(raw.c_oflag, original.c_oflag);  // output processing left alone
  EXPECT_EQ(raw.c_cflag, original.c_cflag);
}

/// What the child's standard input and output are.
enum class Wiring { kPseudoTerminal, kPipes, kTerminalInPipeOut };

struct FactsCase {
  const char* name;
  Wiring wiring;
  unsigned short rows, cols;  ///< the pseudo-terminal's window size
  const char* term;           ///< nullptr: unset
  const char* locale;
  const char* expected;
};

class TerminalFactsTest : public testing::TestWithParam<FactsCase> {};

TEST_P(TerminalFactsTest, AreSeenAtStart) {
  const FactsCase& c = GetParam();
  int master, slave, pipeIn[2], pipeOut[2];
  winsize size{c.rows, c.cols, 0, 0};
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  ASSERT_EQ(pipe(pipeIn), 0);
  ASSERT_EQ(pipe(pipeOut), 0);
  int in = c.wiring == Wiring::kPipes ? pipeIn[0] : slave;
  int out = c.wiring == Wiring::kPseudoTerminal ? slave : pipeOut[1];
  Child child;
  startChild(child, in, out, [&](const ChildLine& line) {
    if (c.term != nullptr) {
      setenv("TERM", c.term, 1);
    } else {
      unsetenv("TERM");
    }
    setenv("LC_ALL", c.locale, 1);
    line.report(describe(takeTerminal()));
    giveTerminalBack();
  });
  EXPECT_EQ(child.next(), c.expected);
  EXPECT_EQ(child.finish(), 0);
  for (int fd : {master, slave, pipeIn[0], pipeIn[1], pipeOut[0], pipeOut[1]})
    close(fd);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalFactsTest,
    testing::Values(
        FactsCase{"LinuxConsole", Wiring::kPseudoTerminal, 30, 100, "linux",
                  "C.UTF-8",
                  "out=1 in=1 codeset=UTF-8 unicode=0 linux=1 30x100"},
        FactsCase{"ZeroSizeMeans80x25", Wiring::kPseudoTerminal, 0, 0, "xterm",
                  "C",
                  "out=1 in=1 codeset=ANSI_X3.4-1968 unicode=0 linux=0 25x80"},
        FactsCase{"Pipes", Wiring::kPipes, 30, 100, "linux", "POSIX",
                  "out=0 in=0 codeset=ANSI_X3.4-1968 unicode=0 linux=1 25x80"},
        FactsCase{"NoSizeFromInputWhenOutputIsAPipe",
                  Wiring::kTerminalInPipeOut, 30, 100, "xterm", "C",
                  "out=0 in=1 codeset=ANSI_X3.4-1968 unicode=0 linux=0 25x80"},
        // A terminal that takes no control sequences gets plain lines; its
        // keyboard is still the terminal's.
        FactsCase{"DumbTerminalTakesNoFrames", Wiring::kPseudoTerminal, 30, 100,
                  "dumb", "C",
                  "out=0 in=1 codeset=ANSI_X3.4-1968 unicode=0 linux=0 30x100"},
        FactsCase{"NoTermTakesNoFrames", Wiring::kPseudoTerminal, 30, 100,
                  nullptr, "C",
                  "out=0 in=1 codeset=ANSI_X3.4-1968 unicode=0 linux=0 30x100"},
        FactsCase{
            "EmptyTermTakesNoFrames", Wiring::kPseudoTerminal, 30, 100, "", "C",
            "out=0 in=1 codeset=ANSI_X3.4-1968 unicode=0 linux=0 30x100"}),
    [](const auto& info) { return std::string(info.param.name); });

// Standard error is the screens' terminal only where it is the very device
// standard output is; a terminal of its own is still a terminal.
TEST(TerminalTest, StandardErrorIsSeenAsTheScreensTerminalOrApart) {
  enum class To { kScreens, kOtherTerminal, kPipe };
  struct Case {
    const char* name;
    bool outputToPipe;
    To error;
    const char* expected;
  };
  const Case cases[] = {
      {"the screens' terminal", false, To::kScreens, "shown=1 err=1 same=1"},
      {"another terminal", false, To::kOtherTerminal, "shown=1 err=1 same=0"},
      {"a pipe", false, To::kPipe, "shown=1 err=0 same=0"},
      {"output a pipe, error a terminal", true, To::kScreens,
       "shown=0 err=1 same=0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int master, slave, otherMaster, otherSlave, pipeEnds[2];
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(openpty(&otherMaster, &otherSlave, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(pipe(pipeEnds), 0);
    int error = c.error == To::kScreens         ? slave
                : c.error == To::kOtherTerminal ? otherSlave
                                                : pipeEnds[1];
    Child child;
    startChild(
        child, slave, c.outputToPipe ? pipeEnds[1] : slave,
        [&](const ChildLine& line) {
          setenv("TERM", "dumb", 1);  // plain lines: still a terminal
          TerminalFacts facts = takeTerminal();
          giveTerminalBack();
          line.report("shown=" + std::to_string(facts.outputShown) +
                      " err=" + std::to_string(facts.errorIsTerminal) +
                      " same=" + std::to_string(facts.errorOnOutput));
        },
        error);
    EXPECT_EQ(child.next(), c.expected);
    EXPECT_EQ(child.finish(), 0);
    for (int fd :
         {master, slave, otherMaster, otherSlave, pipeEnds[0], pipeEnds[1]})
      close(fd);
  }
}

TEST(TerminalTest, RawModeKeepsTypeAheadAndGivesTheSettingsBack) {
  int master, slave;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios original{};
  ASSERT_EQ(tcgetattr(slave, &original), 0);
  ASSERT_NE(original.c_lflag & ICANON, 0u);  // starts in cooked mode
  ASSERT_EQ(write(master, "ab", 2), 2);      // typed before the tool looks
  // Their echo shows that the line discipline holds them.
  char echo[2];
  ASSERT_TRUE(readAll(master, echo, 2, 1000));

  Child child;
  startChild(child, slave, slave, [](const ChildLine& line) {
    giveTerminalBack();  // before any take: there is nothing to give back
    line.report(settingsOf(0));
    takeTerminal();
    line.report(settingsOf(0));
    line.report(readKeysText(2));
    line.awaitGo();
    line.report(readKeysText(2));
    giveTerminalBack();
    line.report(settingsOf(0));
    giveTerminalBack();
    line.report(settingsOf(0));
    takeTerminalAgain();
    line.report(settingsOf(0));
    giveTerminalBack();
    line.report(settingsOf(0));
    line.awaitGo();
    std::deque<Key> keys;
    line.report(statusName(readKeys(keys, 5 * kSecond)));
  });
  expectSameSettings(asTermios(child.next()), original);
  expectRaw(asTermios(child.next()), original);
  EXPECT_EQ(child.next(), "ab");
  // Enter and Ctrl+C arrive as the keys they are.
  ASSERT_EQ(write(master, "\r\x03", 2), 2);
  child.go();
  EXPECT_EQ(child.next(), "\r\x03");
  expectSameSettings(asTermios(child.next()), original);
  expectSameSettings(asTermios(child.next()), original);
  expectRaw(asTermios(child.next()), original);
  expectSameSettings(asTermios(child.next()), original);
  // The terminal hangs up: its input has ended.
  close(master);
  child.go();
  EXPECT_EQ(child.next(), "ended");
  EXPECT_EQ(child.finish(), 0);
  close(slave);
}

TEST(TerminalTest, PipeInputEndsWhenTheWriterCloses) {
  int keys[2], screen[2];
  ASSERT_EQ(pipe(keys), 0);
  ASSERT_EQ(pipe(screen), 0);
  Child child;
  startChild(child, keys[0], screen[1], [](const ChildLine& line) {
    takeTerminal();
    std::deque<Key> keys;
    line.report(statusName(readKeys(keys, 0)));
    line.awaitGo();
    std::string sequence = statusName(readKeys(keys, 5 * kSecond));
    sequence += " " + joined(keys) + " ";
    sequence += statusName(readKeys(keys, 5 * kSecond));
    line.report(sequence);
  });
  close(keys[0]);
  close(screen[1]);
  EXPECT_EQ(child.next(), "none");
  ASSERT_EQ(write(keys[1], "keys", 4), 4);
  close(keys[1]);
  child.go();
  EXPECT_EQ(child.next(), "some keys ended");
  EXPECT_EQ(child.finish(), 0);
  close(screen[0]);
}

TEST(TerminalTest, InputFromAnEmptyFileHasEnded) {
  int empty = open("/dev/null", O_RDONLY);
  ASSERT_GE(empty, 0);
  int screen[2];
  ASSERT_EQ(pipe(screen), 0);
  Child child;
  startChild(child, empty, screen[1], [](const ChildLine& line) {
    takeTerminal();
    std::deque<Key> keys;
    line.report(statusName(readKeys(keys, 5 * kSecond)));
  });
  EXPECT_EQ(child.next(), "ended");
  EXPECT_EQ(child.finish(), 0);
  for (int fd : {empty, screen[0], screen[1]}) close(fd);
}

TEST(TerminalTest, WriteLinesDeliversEverythingAcrossSignals) {
  int keys[2], screen[2];
  ASSERT_EQ(pipe(keys), 0);
  ASSERT_EQ(pipe(screen), 0);
  std::string data(1 << 20, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) {
    data[i] = static_cast<char>(i * 7 % 251);
  }
  Child child;
  startChild(child, keys[0], screen[1], [&](const ChildLine&) {
    installSignalFlags();
    writeLines(data);
  });
  close(screen[1]);
  // Each signal cuts the child's blocked write short; nothing may be lost.
  // Signals while the pipe is full find write(2) with nothing written yet,
  // which then fails with EINTR; signals while it drains give short writes.
  for (int i = 0; i < 5; ++i) {
    usleep(10'000);
    kill(child.pid, SIGINT);
  }
  std::string received;
  char buffer[4096];
  ssize_t n;
  while ((n = read(screen[0], buffer, sizeof buffer)) > 0) {
    received.append(buffer, static_cast<std::size_t>(n));
    kill(child.pid, SIGINT);
  }
  EXPECT_EQ(received.size(), data.size());
  EXPECT_TRUE(received == data);
  EXPECT_EQ(child.finish(), 0);
  for (int fd : {keys[0], keys[1], screen[0]}) close(fd);
}

TEST(TerminalTest, WriteLinesToAClosedPipeIsDropped) {
  int keys[2], screen[2];
  ASSERT_EQ(pipe(keys), 0);
  ASSERT_EQ(pipe(screen), 0);
  close(screen[0]);
  Child child;
  startChild(child, keys[0], screen[1], [](const ChildLine& line) {
    installSignalFlags();
    writeLines("lost");
    line.report("alive");
  });
  EXPECT_EQ(child.next(), "alive");
  EXPECT_EQ(child.finish(), 0);  // not killed by SIGPIPE
  for (int fd : {keys[0], keys[1], screen[1]}) close(fd);
}

std::string describe(const PendingSignals& pending) {
  std::string text;
  if (pending.interrupt) text += "interrupt ";
  if (pending.terminate) {
    text += "terminate by ";
    text += pending.terminatedBy;
    text += " ";
  }
  if (pending.stop) text += "stop ";
  if (pending.resume) text += "resume ";
  return text.empty() ? "nothing" : text;
}

/// Sends `number` to the child until it reports that its wait ended, so
/// the test does not depend on the child being in the wait at the first.
std::string signalUntilWoken(Child& child, int number) {
  do {
    kill(child.pid, number);
  } while (!child.hasReport(20));
  return child.next();
}

std::string sleepEndName(SleepEnd end) {
  switch (end) {
    case SleepEnd::kDeadline:
      return "deadline";
    case SleepEnd::kInput:
      return "input";
    case SleepEnd::kSignal:
      return "signal";
  }
  return "?";
}

TEST(TerminalTest, SleepUntilInputEndsAtTheDeadlineAtInputOrAtASignal) {
  int keys[2], screen[2];
  ASSERT_EQ(pipe(keys), 0);
  ASSERT_EQ(pipe(screen), 0);
  Child child;
  startChild(child, keys[0], screen[1], [](const ChildLine& line) {
    installSignalFlags();
    std::int64_t deadline = monotonicNs() + kSecond / 50;
    std::string end = sleepEndName(sleepUntilInput(deadline));
    line.report(end + (monotonicNs() < deadline ? " early" : " on time"));
    line.awaitGo();
    // A key ends a long sleep at once, and is left for readKeys.
    end = sleepEndName(sleepUntilInput(monotonicNs() + 60 * kSecond));
    std::deque<Key> keys;
    std::string status = statusName(readKeys(keys, 0));
    line.report(end + " " + status + " " + joined(keys));
    line.report(sleepEndName(sleepUntilInput(monotonicNs() + 60 * kSecond)));
    line.awaitGo();
    // Input that has ended wakes it as well: readKeys tells which it was.
    line.report(sleepEndName(sleepUntilInput(monotonicNs() + 60 * kSecond)));
  });
  close(keys[0]);
  close(screen[1]);
  EXPECT_EQ(child.next(), "deadline on time");
  ASSERT_EQ(write(keys[1], "k", 1), 1);
  child.go();
  EXPECT_EQ(child.next(), "input some k");
  EXPECT_EQ(signalUntilWoken(child, SIGINT), "signal");
  close(keys[1]);
  child.go();
  EXPECT_EQ(child.next(), "input");
  EXPECT_EQ(child.finish(), 0);
  close(screen[0]);
}

TEST(TerminalTest, ALoneEscapeIsTheEscapeKeyOnceTheTerminalIsQuiet) {
  int keys[2], screen[2];
  ASSERT_EQ(pipe(keys), 0);
  ASSERT_EQ(pipe(screen), 0);
  Child child;
  startChild(child, keys[0], screen[1], [](const ChildLine& line) {
    takeTerminal();
    std::deque<Key> got;
    line.awaitGo();
    // The key wait ends when the silence has made the ESC a key.
    std::int64_t start = monotonicNs();
    std::string status = statusName(readKeys(got, 5 * kSecond));
    std::int64_t waited = monotonicNs() - start;
    line.report(
        status + (got == std::deque<Key>{kEscapeKey} ? " escape" : "") +
        (waited >= kEscapeQuietNs && waited < kSecond ? " after it" : ""));
    // So does a sleep, leaving the key to readKeys.
    got.clear();
    line.awaitGo();
    std::string ends =
        sleepEndName(sleepUntilInput(monotonicNs() + 5 * kSecond));
    ends += " " + statusName(readKeys(got, 0));
    start = monotonicNs();
    ends += " " + sleepEndName(sleepUntilInput(start + 5 * kSecond));
    waited = monotonicNs() - start;
    ends += waited < kSecond ? " early " : " late ";
    ends += statusName(readKeys(got, 0));
    line.report(ends + (got == std::deque<Key>{kEscapeKey} ? " escape" : ""));
  });
  close(keys[0]);
  close(screen[1]);
  ASSERT_EQ(write(keys[1], "\x1b", 1), 1);
  child.go();
  EXPECT_EQ(child.next(), "some escape after it");
  ASSERT_EQ(write(keys[1], "\x1b", 1), 1);
  child.go();
  EXPECT_EQ(child.next(), "input none input early some escape");
  EXPECT_EQ(child.finish(), 0);
  for (int fd : {keys[1], screen[0]}) close(fd);
}

TEST(SignalTest, ASignalCutsLongWaitsShortAndIsReportedOnce) {
  int keys[2], screen[2];
  ASSERT_EQ(pipe(keys), 0);
  ASSERT_EQ(pipe(screen), 0);
  Child child;
  startChild(child, keys[0], screen[1], [](const ChildLine& line) {
    installSignalFlags();
    line.report("ready");
    std::deque<Key> keys;
    std::int64_t deadline = monotonicNs() + 60 * kSecond;
    InputStatus status = readKeys(keys, 60 * kSecond);
    line.report(statusName(status) +
                (monotonicNs() < deadline ? " early" : " late"));
    line.awaitGo();
    line.report(describe(takePendingSignals()));
    line.report(describe(takePendingSignals()));
    deadline = monotonicNs() + 60 * kSecond;
    sleepUntil(deadline);
    line.report(monotonicNs() < deadline ? "early" : "late");
    line.awaitGo();
    line.report(describe(takePendingSignals()));
  });
  ASSERT_EQ(child.next(), "ready");
  EXPECT_EQ(signalUntilWoken(child, SIGTERM), "none early");
  child.go();
  EXPECT_EQ(child.next(), "terminate by SIGTERM ");
  EXPECT_EQ(child.next(), "nothing");
  EXPECT_EQ(signalUntilWoken(child, SIGINT), "early");
  child.go();
  EXPECT_EQ(child.next(), "interrupt ");
  EXPECT_EQ(child.finish(), 0);
  for (int fd : {keys[0], keys[1], screen[0], screen[1]}) close(fd);
}

TEST(SignalTest, EachSignalSetsItsFlagAndRestoreGivesTheActionsBack) {
  struct sigaction before {
  }, after{};
  sigaction(SIGINT, nullptr, &before);
  installSignalFlags();
  const std::pair<int, const char*> cases[] = {
      {SIGINT, "interrupt "},
      {SIGTERM, "terminate by SIGTERM "},
      {SIGHUP, "terminate by SIGHUP "},
      {SIGTSTP, "stop "},
      {SIGCONT, "resume "},
      {SIGPIPE, "nothing"},
      {SIGXFSZ, "nothing"},
  };
  for (const auto& [number, expected] : cases) {
    raise(number);
    EXPECT_EQ(describe(takePendingSignals()), expected) << strsignal(number);
  }
  restoreSignals();
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
  for (int ignored : {SIGPIPE, SIGXFSZ}) {
    sigaction(ignored, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_DFL) << strsignal(ignored);
  }
}

// As nohup and a shell's background jobs leave them: a hang-up, a break
// request or a quit ignored at the start stays ignored, while the other
// signals still set their flags.
TEST(SignalTest, WhatWasIgnoredAtTheStartStaysIgnored) {
  const int kept[] = {SIGHUP, SIGINT, SIGQUIT};
  struct sigaction before[std::size(kept)]{};
  for (std::size_t i = 0; i < std::size(kept); ++i) {
    sigaction(kept[i], nullptr, &before[i]);
    signal(kept[i], SIG_IGN);
  }
  installSignalFlags();
  for (int number : kept) {
    struct sigaction now {};
    sigaction(number, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN) << strsignal(number);
    raise(number);
    EXPECT_EQ(describe(takePendingSignals()), "nothing") << strsignal(number);
  }
  raise(SIGTERM);
  EXPECT_EQ(describe(takePendingSignals()), "terminate by SIGTERM ");
  restoreSignals();
  for (std::size_t i = 0; i < std::size(kept); ++i) {
    struct sigaction after {};
    sigaction(kept[i], nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_IGN) << strsignal(kept[i]);
    sigaction(kept[i], &before[i], nullptr);
  }
}

TEST(SignalTest, StopProcessReturnsOnceContinued) {
  int keys[2], screen[2];
  ASSERT_EQ(pipe(keys), 0);
  ASSERT_EQ(pipe(screen), 0);
  Child child;
  startChild(child, keys[0], screen[1], [](const ChildLine& line) {
    installSignalFlags();
    stopProcess();
    line.report(describe(takePendingSignals()));
  });
  int status = 0;
  ASSERT_EQ(waitpid(child.pid, &status, WUNTRACED), child.pid);
  EXPECT_TRUE(WIFSTOPPED(status));
  kill(child.pid, SIGCONT);
  EXPECT_EQ(child.next(), "resume ");
  EXPECT_EQ(child.finish(), 0);
  for (int fd : {keys[0], keys[1], screen[0], screen[1]}) close(fd);
}

}  // namespace
