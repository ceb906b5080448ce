// bench-probe: runs one program and reports when things happened, on the
// monotonic clock, for bench/run.
//
//   bench-probe run -- PROGRAM ARGS...
//       Standard input /dev/null, output and errors to /dev/null. Prints
//       "wall S", "user S", "system S", "maxrss KB" of the child.
//   bench-probe pty [--escape-after TEXT SECONDS] [--key-after TEXT]
//                   -- PROGRAM ARGS...
//       The program in a pseudo-terminal of 80x25 as its controlling
//       terminal. Prints "start T", "bel T" at the first BEL it writes,
//       "text T" when TEXT has first appeared in its output, "escape T" when
//       Escape was typed (SECONDS after TEXT), "key T" when a key was typed
//       after TEXT, and at the end "exit T", "status N", "wall S", "user S",
//       "system S", "maxrss KB". T are monotonic clock readings in seconds;
//       S are durations in seconds.
//
//   bench-probe floor BYTES
//       The floor of a download's processor time: a loop that only sleeps
//       to each byte's deadline (one byte time of 4800 bit/s after the last)
//       and writes the byte to a pseudo-terminal, whose other end a child
//       process drains. Prints "line S" (first to last write), "user S" and
//       "system S" of the loop's own process.
//
// The output is searched as raw bytes: TEXT must be written in one piece by
// the program (a whole message after a cleared screen is).
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/pc_clock.h"
#include "platform/clock.h"

namespace {

void printTime(const char* event, std::int64_t ns) {
  std::printf("%s %lld.%09lld\n", event,
              static_cast<long long>(ns / 1'000'000'000),
              static_cast<long long>(ns % 1'000'000'000));
}

double seconds(const timeval& tv) { return tv.tv_sec + tv.tv_usec / 1e6; }

[[noreturn]] void usage() {
  std::fputs(
      "usage: bench-probe run -- PROGRAM ARGS...\n"
      "       bench-probe pty [--escape-after TEXT SECONDS] [--key-after "
      "TEXT] -- PROGRAM ARGS...\n"
      "       bench-probe floor BYTES\n",
      stderr);
  std::exit(2);
}

[[noreturn]] void die(const char* what) {
  std::perror(what);
  std::exit(1);
}

void printEnd(std::int64_t startNs, std::int64_t endNs, int status,
              const rusage& usage) {
  printTime("exit", endNs);
  std::printf("status %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  std::printf("wall %.6f\n", (endNs - startNs) / 1e9);
  std::printf("user %.6f\n", seconds(usage.ru_utime));
  std::printf("system %.6f\n", seconds(usage.ru_stime));
  std::printf("maxrss %ld\n", usage.ru_maxrss);
}

int runPlain(char** argv) {
  const std::int64_t start = monotonicNs();
  const pid_t child = fork();
  if (child < 0) die("fork");
  if (child == 0) {
    const int nothing = open("/dev/null", O_RDWR);
    dup2(nothing, STDIN_FILENO);
    dup2(nothing, STDOUT_FILENO);
    dup2(nothing, STDERR_FILENO);
    execvp(argv[0], argv);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) die("wait4");
  printEnd(start, monotonicNs(), status, usage);
  return 0;
}

struct PtyPlan {
  std::optional<std::string> escapeAfter;
  double escapeDelay = 0;
  std::optional<std::string> keyAfter;
};

int runInPty(const PtyPlan& plan, char** argv) {
  int master = -1;
  int slave = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) die("openpty");
  const std::int64_t start = monotonicNs();
  const pid_t child = fork();
  if (child < 0) die("fork");
  if (child == 0) {
    close(master);
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    dup2(slave, STDERR_FILENO);
    if (slave > STDERR_FILENO) close(slave);
    execvp(argv[0], argv);
    _exit(127);
  }
  close(slave);
  printTime("start", start);

  std::string output;
  bool belSeen = false;
  std::int64_t escapeDueNs = -1;
  bool escapeSent = false;
  bool keySent = false;
  int status = 0;
  rusage usage{};
  for (;;) {
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, 1) > 0) {
      char buffer[4096];
      const ssize_t got = read(master, buffer, sizeof buffer);
      if (got > 0) {
        const std::int64_t at = monotonicNs();
        if (!belSeen && std::memchr(buffer, '\a', got) != nullptr) {
          belSeen = true;
          printTime("bel", at);
        }
        const std::size_t before = output.size();
        output.append(buffer, got);
        // Only the new bytes and the tail before them can hold a text not
        // seen in an earlier read.
        const auto newly = [&](const std::string& text) {
          const std::size_t from =
              before > text.size() ? before - text.size() : 0;
          return output.find(text, from) != std::string::npos;
        };
        if (plan.escapeAfter && escapeDueNs < 0 && newly(*plan.escapeAfter)) {
          printTime("text", at);
          escapeDueNs = at + static_cast<std::int64_t>(plan.escapeDelay * 1e9);
        }
        if (plan.keyAfter && !keySent && newly(*plan.keyAfter)) {
          printTime("text", at);
          if (write(master, "x", 1) != 1) die("write");
          keySent = true;
          printTime("key", monotonicNs());
        }
      }
    }
    if (escapeDueNs >= 0 && !escapeSent && monotonicNs() >= escapeDueNs) {
      const std::int64_t at = monotonicNs();
      if (write(master, "\x1b", 1) != 1) die("write");
      escapeSent = true;
      printTime("escape", at);
    }
    const pid_t ended = wait4(child, &status, WNOHANG, &usage);
    if (ended == child) break;
    if (ended < 0) die("wait4");
  }
  printEnd(start, monotonicNs(), status, usage);
  close(master);
  return 0;
}

/// Reads the master until the slave side is closed for good.
[[noreturn]] void drain(int master) {
  char buffer[4096];
  while (read(master, buffer, sizeof buffer) > 0) {
  }
  _exit(0);
}

int runFloor(long bytes) {
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) die("openpty");
  termios raw{};
  if (tcgetattr(slave, &raw) != 0) die("tcgetattr");
  cfmakeraw(&raw);
  cfsetspeed(&raw, B4800);
  if (tcsetattr(slave, TCSANOW, &raw) != 0) die("tcsetattr");
  const pid_t drainer = fork();
  if (drainer < 0) die("fork");
  if (drainer == 0) {
    close(slave);
    drain(master);
  }
  close(master);

  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  const std::int64_t firstNs = monotonicNs();
  std::int64_t deadlineNs = firstNs;
  std::int64_t lastNs = firstNs;
  for (long i = 0; i < bytes; ++i) {
    sleepUntil(deadlineNs);
    const unsigned char byte = static_cast<unsigned char>(i * 13 + i / 256);
    if (write(slave, &byte, 1) != 1) die("write");
    lastNs = monotonicNs();
    deadlineNs += kByteTimeNs;
  }
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  close(slave);
  int status = 0;
  waitpid(drainer, &status, 0);
  std::printf("line %.6f\n", (lastNs - firstNs) / 1e9);
  std::printf("user %.6f\n",
              seconds(after.ru_utime) - seconds(before.ru_utime));
  std::printf("system %.6f\n",
              seconds(after.ru_stime) - seconds(before.ru_stime));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) usage();
  const std::string mode = argv[1];
  if (mode == "floor") {
    if (argc != 3) usage();
    return runFloor(std::atol(argv[2]));
  }
  PtyPlan plan;
  int i = 2;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    const std::string option = argv[i];
    if (option == "--escape-after" && i + 2 < argc) {
      plan.escapeAfter = argv[++i];
      plan.escapeDelay = std::atof(argv[++i]);
    } else if (option == "--key-after" && i + 1 < argc) {
      plan.keyAfter = argv[++i];
    } else {
      usage();
    }
  }
  if (i + 1 >= argc) usage();
  char** program = argv + i + 1;
  if (mode == "run") return runPlain(program);
  if (mode == "pty") return runInPty(plan, program);
  usage();
}
