// The terminal and keyboard on Linux: standard output and standard input.
//
// Principles of operation. takeTerminal looks at both descriptors once and,
// when standard input is a terminal, saves its settings and switches it to
// raw mode with TCSANOW, so bytes typed before that moment stay queued.
// Output processing (OPOST) is left as found: the frames carry their own
// control sequences and a plain "\n" in the final report must still start
// a new line. A frame goes out as the ECMA-48 bytes that bring the terminal
// from what it was last sent to the frame (ecma48.h), in one write; keys
// are made from the bytes read. Input is never made non-blocking (the
// descriptor is shared with the shell); only what poll says is there is
// read.
#include <fcntl.h>
#if defined(__linux__)
#include <linux/kd.h>
#endif
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/clock.h"
#include "platform/ecma48.h"
#include "platform/locale.h"
#include "platform/terminal.h"

namespace {

/// Whether standard input is a terminal, the settings it had at start, and
/// whether raw mode is on now.
struct SavedTerminal {
  bool inputIsTerminal = false;
  termios original{};
  bool saved = false;
  bool raw = false;
};

SavedTerminal savedTerminal;

/// What the terminal was last sent, and the keyboard's bytes not yet keys.
Ecma48Screen shownScreen;
KeyBytes keyBytes;

void setTerminal(const termios& settings) {
  while (tcsetattr(STDIN_FILENO, TCSANOW, &settings) != 0 && errno == EINTR) {
  }
}

void applyRawMode() {
  termios raw = savedTerminal.original;
  // No line editing, no echo, no signals from keys, no extended input
  // processing: every key reaches the tool as typed, Ctrl+C as byte 3.
  raw.c_lflag &= ~(ICANON | ECHO | ISIG | IEXTEN);
  // No CR-to-NL mapping (Enter is 13), no XON/XOFF, no parity check or
  // stripping to 7 bits, no signal on a break condition.
  raw.c_iflag &= ~(ICRNL | IXON | INPCK | ISTRIP | BRKINT);
  // read() returns at once with whatever is there; poll does the waiting.
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  setTerminal(raw);
  savedTerminal.raw = true;
}

/// Rows and columns from TIOCGWINSZ, or 0 when the descriptor has none.
winsize windowSize(int descriptor) {
  winsize size{};
  if (ioctl(descriptor, TIOCGWINSZ, &size) != 0) return winsize{};
  return size;
}

/// Only asks; KDGKBMODE needs no permission and fails (ENOTTY, EINVAL) on
/// anything but a virtual console, so nothing is opened for it.
bool isUnicodeConsole(int descriptor) {
#if defined(__linux__)
  int mode = 0;
  return ioctl(descriptor, KDGKBMODE, &mode) == 0 && mode == K_UNICODE;
#else
  (void)descriptor;
  return false;
#endif
}

bool termIsLinuxConsole() {
  const char* term = std::getenv("TERM");
  return term != nullptr && std::strcmp(term, "linux") == 0;
}

/// Whether TERM names a terminal that takes control sequences: not "dumb"
/// (an editor's shell buffer, a terminal that only prints lines) and not
/// unset (a program started with a bare environment): those get plain
/// lines.
bool termTakesFrames() {
  const char* term = std::getenv("TERM");
  return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

/// Whether standard error is the terminal standard output is: two
/// descriptors of one terminal have the same device number.
bool errorOnOutput() {
  struct stat output {};
  struct stat error {};
  if (fstat(STDOUT_FILENO, &output) != 0 || fstat(STDERR_FILENO, &error) != 0)
    return false;
  return output.st_rdev == error.st_rdev;
}

/// Waits until standard output takes more bytes; false when it never will.
bool waitUntilWritable() {
  pollfd out{STDOUT_FILENO, POLLOUT, 0};
  while (true) {
    int ready = poll(&out, 1, -1);
    if (ready > 0) return (out.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
    if (ready < 0 && errno != EINTR) return false;
  }
}

/// Reads what is there, 256 bytes at a time; -1 (errno set) or the count.
ssize_t readAvailable(std::string& bytes) {
  ssize_t total = 0;
  char buffer[256];
  while (true) {
    ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0) return total > 0 ? total : -1;
    bytes.append(buffer, static_cast<std::size_t>(got));
    total += got;
    if (got < static_cast<ssize_t>(sizeof buffer)) return total;
    // A full buffer: more may be waiting, but only read it if poll says so,
    // since a read on an empty pipe would block.
    pollfd in{STDIN_FILENO, POLLIN, 0};
    if (poll(&in, 1, 0) <= 0 || (in.revents & POLLIN) == 0) return total;
  }
}

/// Writes all the bytes to standard output; errors (a terminal that went
/// away, a closed pipe) are ignored.
void writeOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Standard output was left non-blocking by whoever started us.
      if (!waitUntilWritable()) return;
    } else {
      return;  // the terminal hung up or the pipe was closed: drop the rest
    }
  }
}

/// Waits up to waitNs (0: not at all) for standard input and appends what
/// is there to `bytes`.
InputStatus readInput(std::string& bytes, std::int64_t waitNs) {
  if (waitNs < 0) waitNs = 0;
  timespec wait{static_cast<std::time_t>(waitNs / 1'000'000'000),
                static_cast<long>(waitNs % 1'000'000'000)};
  pollfd in{STDIN_FILENO, POLLIN, 0};
  int ready = ppoll(&in, 1, &wait, nullptr);
  if (ready < 0)
    return errno == EINTR ? InputStatus::kNone : InputStatus::kEnded;
  if (ready == 0) return InputStatus::kNone;
  if (in.revents & POLLNVAL) return InputStatus::kEnded;
  // A pipe whose writer has gone reports POLLHUP with its last bytes still
  // queued: read them first, the end shows on the next call.
  ssize_t got = readAvailable(bytes);
  if (got > 0) return InputStatus::kSome;
  if (got < 0) {
    if (errno == EINTR || errno == EAGAIN) return InputStatus::kNone;
    return InputStatus::kEnded;  // EIO after a hangup, among others
  }
  // read() == 0: the end of a pipe or file; on a raw terminal (VMIN=0) it
  // only means nothing is there, unless the terminal hung up.
  if (!savedTerminal.inputIsTerminal) return InputStatus::kEnded;
  if (in.revents & (POLLHUP | POLLERR)) return InputStatus::kEnded;
  return InputStatus::kNone;
}

const ByteKeyboard standardInput{readInput, monotonicNs};

}  // namespace

TerminalFacts takeTerminal() {
  TerminalFacts facts;
  facts.outputIsTerminal = isatty(STDOUT_FILENO) == 1 && termTakesFrames();
  facts.outputShown = isatty(STDOUT_FILENO) == 1;
  facts.inputIsTerminal = isatty(STDIN_FILENO) == 1;
  facts.errorIsTerminal = isatty(STDERR_FILENO) == 1;
  facts.errorOnOutput =
      facts.outputShown && facts.errorIsTerminal && errorOnOutput();
  // Standard output's own: a terminal on standard input alone does not
  // size what goes to a file or pipe.
  winsize size = windowSize(STDOUT_FILENO);
  if (size.ws_row != 0 && size.ws_col != 0) {
    facts.rows = size.ws_row;
    facts.cols = size.ws_col;
  }
  facts.codeset = localeCodeset();
  facts.unicodeConsole =
      isUnicodeConsole(STDOUT_FILENO) || isUnicodeConsole(STDIN_FILENO);
  facts.linuxConsole = termIsLinuxConsole();
  savedTerminal.inputIsTerminal = facts.inputIsTerminal;
  shownScreen = ecma48ScreenAsFound(facts.rows, facts.cols);
  keyBytes = KeyBytes{};
  if (facts.inputIsTerminal &&
      tcgetattr(STDIN_FILENO, &savedTerminal.original) == 0) {
    savedTerminal.saved = true;
    applyRawMode();
  }
  return facts;
}

void giveTerminalBack() {
  if (!savedTerminal.raw) return;
  setTerminal(savedTerminal.original);
  savedTerminal.raw = false;
}

void takeTerminalAgain() {
  if (savedTerminal.saved) applyRawMode();
  forgetWhatWasShown(shownScreen);
}

void showFrame(const Frame& frame) {
  std::string bytes = renderFrame(frame, shownScreen);
  if (!bytes.empty()) writeOutput(bytes);
}

void writeLines(std::string_view lines) { writeOutput(lines); }

InputStatus readKeys(std::deque<Key>& keys, std::int64_t waitNs) {
  return readKeysFrom(keyBytes, keys, waitNs, standardInput);
}

void writeDiagnostics(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(STDERR_FILENO, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (!(written < 0 && errno == EINTR)) {
      return;
    }
  }
}

SleepEnd sleepUntilInput(std::int64_t deadlineNs) {
  std::int64_t endNs = sleepEndNs(keyBytes, deadlineNs);
  std::int64_t leftNs = endNs - monotonicNs();
  if (leftNs < 0) leftNs = 0;
  timespec wait{static_cast<std::time_t>(leftNs / 1'000'000'000),
                static_cast<long>(leftNs % 1'000'000'000)};
  pollfd in{STDIN_FILENO, POLLIN, 0};
  int ready = ppoll(&in, 1, &wait, nullptr);
  // Cut short where bytes read earlier become a key of their own.
  if (ready == 0)
    return endNs < deadlineNs ? SleepEnd::kInput : SleepEnd::kDeadline;
  if (ready < 0 && errno == EINTR) return SleepEnd::kSignal;
  // Readable, ended, or not to be polled at all: readKeys tells which.
  return SleepEnd::kInput;
}

// A terminal's window stays when the tool ends; a terminal emulator that
// closes with its command is the user's choice.
void holdWindowForReader() {}

std::string_view largerWindowAdvice() {
  return "use a larger terminal, or send the output to a file, which needs "
         "no size";
}
