/*
 * Runs a program as a child, either in a pseudo-terminal whose output libvterm turns into a screen
 * or with plain pipes, and gives both the same controlled environment through ChildStart. A
 * TerminalSession is driven by waitFor(), which alternates pump() with a condition; pump() moves
 * terminal output into the libvterm screen and standard error into errorText_. row() reads only
 * that screen, so it shows nothing that has not been pumped yet. Whichever of running() and
 * waitUntilStopped() reaps the child sets exited_, and after that the pid is neither waited for
 * nor signalled again.
 */
#include "terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace {

[[noreturn]] void throwErrno(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

/// What a child is started with, all of it built before the fork so that
/// the child has only to change folder and exec.
struct ChildStart {
  ChildStart(const std::string& program, const std::vector<std::string>& args,
             const std::filesystem::path& folder,
             const std::vector<std::string>& extraEnvironment = {})
      : program(program), folder(folder.string()) {
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string_view name =
          std::string_view(*entry).substr(0, std::strcspn(*entry, "="));
      if (name != "TERM" && name != "LANG" && !name.starts_with("LC_") &&
          !name.starts_with("ZOLMAR_")) {
        environment.emplace_back(*entry);
      }
    }
    environment.emplace_back("TERM=xterm");
    environment.emplace_back("LANG=C.UTF-8");
    // No run under test may reach a real serial device.
    for (int port = 1; port <= 4; ++port) {
      environment.push_back("ZOLMAR_COM" + std::to_string(port) +
                            "=/nonexistent/zolmar-e2e-port");
    }
    for (const std::string& entry : extraEnvironment) {
      // The prefix keeps the "=", so "ZOLMAR_COM1=/x" replaces the entry for ZOLMAR_COM1 but would
      // leave one for ZOLMAR_COM10. Each entry must contain "=": without it npos + 1 wraps to 0,
      // and the empty prefix matches the whole environment.
      const std::string prefix = entry.substr(0, entry.find('=') + 1);
      std::erase_if(environment, [&](const std::string& existing) {
        return existing.starts_with(prefix);
      });
      environment.push_back(entry);
    }
    // The member is meant, not the parameter of the same name: argv must point into storage that
    // lives as long as this object.
    argv.push_back(this->program.data());
    for (const std::string& arg : args) {
      arguments.push_back(arg);
    }
    // The pointers are taken only now that both vectors of strings are complete; a later push_back
    // could move the strings and leave argv or envp dangling.
    for (std::string& arg : arguments) argv.push_back(arg.data());
    argv.push_back(nullptr);
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
  }

  /// In the child, after its standard descriptors are in place.
  [[noreturn]] void exec() {
    // _exit leaves without running the parent's exit handlers or flushing its copied stdio buffers
    // a second time. Status 126 means the folder could not be entered, 127 that the program could
    // not be executed.
    if (chdir(folder.c_str()) != 0) _exit(126);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }

  std::string program;
  std::string folder;
  std::vector<std::string> arguments;
  std::vector<std::string> environment;
  std::vector<char*> argv;
  std::vector<char*> envp;
};

// Negative once the deadline has passed by a millisecond or more, and 0 within the last one, so
// callers test for <= 0.
std::int64_t msLeft(std::chrono::steady_clock::time_point deadline) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             deadline - std::chrono::steady_clock::now())
      .count();
}

int settermprop(VTermProp prop, VTermValue* value, void* user) {
  if (prop == VTERM_PROP_CURSORVISIBLE) {
    *static_cast<bool*>(user) = value->boolean != 0;
  }
  return 1;
}

// Changes of terminal properties are the one event followed as it happens; the text is fetched on
// demand by row().
const VTermScreenCallbacks kScreenCallbacks = {
    nullptr, nullptr, nullptr, settermprop, nullptr, nullptr, nullptr, nullptr,
};

}  // namespace

ScratchFolder::ScratchFolder() {
  // mkdtemp replaces the XXXXXX in place, so it needs a modifiable string, which afterwards holds
  // the real name.
  std::string pattern =
      (std::filesystem::temp_directory_path() / "zolmar-e2e-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throwErrno("mkdtemp");
  path = pattern;
}

ScratchFolder::~ScratchFolder() {
  // The overload with an error code keeps a file that cannot be removed from throwing out of a
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

void ScratchFolder::write(const std::string& name,
                          const std::string& bytes) const {
  std::ofstream(path / name, std::ios::binary) << bytes;
}

std::optional<std::string> ScratchFolder::read(const std::string& name) const {
  std::ifstream in(path / name, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TerminalSession::TerminalSession(const std::string& program,
                                 const std::vector<std::string>& args,
                                 const std::filesystem::path& folder,
                                 const std::vector<std::string>& environment,
                                 WindowSize size)
    : size_(size) {
  winsize window{};
  window.ws_row = size.rows;
  window.ws_col = size.cols;
  if (openpty(&master_, &slave_, nullptr, nullptr, &window) != 0) {
    throwErrno("openpty");
  }
  // The child must not inherit the master: a copy held there would keep the terminal alive after
  // hangUp() closes this one. The dup2 copies made in the child do not carry the flag and survive
  // the exec.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  // pump() reads until nothing is left; on a blocking master its last read would hang.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  // Taken before the fork, so the child cannot have changed the settings yet.
  if (tcgetattr(slave_, &atStart_) != 0) throwErrno("tcgetattr");

  int errorPipe[2];
  if (pipe2(errorPipe, O_CLOEXEC) != 0) throwErrno("pipe");
  errors_ = errorPipe[0];
  fcntl(errors_, F_SETFL, fcntl(errors_, F_GETFL) | O_NONBLOCK);

  vt_ = vterm_new(size.rows, size.cols);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_set_callbacks(screen_, &kScreenCallbacks, &cursorVisible_);
  vterm_screen_reset(screen_, 1);

  ChildStart start(program, args, folder, environment);
  child_ = fork();
  if (child_ < 0) throwErrno("fork");
  if (child_ == 0) {
    // Only a session leader without a controlling terminal can acquire one, so setsid must come
    // before TIOCSCTTY.
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    dup2(slave_, STDIN_FILENO);
    dup2(slave_, STDOUT_FILENO);
    dup2(errorPipe[1], STDERR_FILENO);
    start.exec();
  }
  close(errorPipe[1]);
}

TerminalSession::~TerminalSession() {
  // SIGKILL ends a stopped child too and cannot be caught, so the blocking waitpid returns.
  if (!exited_ && child_ > 0) {
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
  vterm_free(vt_);
  if (master_ >= 0) close(master_);
  close(slave_);
  close(errors_);
}

void TerminalSession::signal(int number) {
  if (!exited_ && kill(child_, number) != 0) throwErrno("kill");
}

bool TerminalSession::waitUntilDelivered(int number) {
  // A signal sent to a process waits in its shared pending set ("ShdPnd",
  // a hexadecimal mask with bit n-1 for signal n) until a thread takes it.
  const std::uint64_t bit = std::uint64_t{1} << (number - 1);
  const std::string status = "/proc/" + std::to_string(child_) + "/status";
  return waitFor([&] {
    std::ifstream in(status);
    std::string line;
    while (std::getline(in, line)) {
      if (line.starts_with("ShdPnd:")) {
        // For SIGTERM, number 15, the mask is 0x4000, so a field of 0000000000004000 means still
        // pending. substr(7) drops "ShdPnd:", and stoull skips the tab that follows.
        return (std::stoull(line.substr(7), nullptr, 16) & bit) == 0;
      }
    }
    return true;  // the child has gone
  });
}

bool TerminalSession::takeErrors() {
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(errors_, buffer, sizeof buffer);
    if (got > 0) {
      errorText_.append(buffer, static_cast<size_t>(got));
      continue;
    }
    // A read of 0 bytes is the end of the pipe and gives false. EAGAIN means that it is empty but
    // still open, so more may come.
    return got < 0 && (errno == EAGAIN || errno == EINTR);
  }
}

std::string TerminalSession::standardError() {
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  while (takeErrors() && msLeft(deadline) > 0) {
    pollfd ready{errors_, POLLIN, 0};
    poll(&ready, 1,
         static_cast<int>(std::min<std::int64_t>(msLeft(deadline), 50)));
  }
  return errorText_;
}

bool TerminalSession::waitUntilStopped() {
  bool stopped = false;
  waitFor([&] {
    if (exited_) return true;
    int status = 0;
    // WUNTRACED makes waitpid report a stop as well as an end. A stop does not reap the child, but
    // an end does, so the status has to be recorded here: running() could not collect it again.
    if (waitpid(child_, &status, WNOHANG | WUNTRACED) != child_) return false;
    if (WIFSTOPPED(status)) {
      stopped = true;
    } else {
      exited_ = true;
      exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return true;
  });
  return stopped;
}

void TerminalSession::hangUp() {
  if (master_ >= 0) close(master_);
  // A negative descriptor is ignored by poll, which lets pump() go on serving as a delay, and it
  // keeps the destructor from closing the same number twice.
  master_ = -1;
}

void TerminalSession::forgetScreen() { vterm_screen_reset(screen_, 1); }

void TerminalSession::type(const std::string& keys) {
  if (::write(master_, keys.data(), keys.size()) !=
      static_cast<ssize_t>(keys.size())) {
    throwErrno("write to the terminal");
  }
}

void TerminalSession::pump(int waitMs) {
  takeErrors();
  // After a hang-up there is nothing to read: poll then only waits.
  pollfd ready{master_, POLLIN, 0};
  if (poll(&ready, 1, waitMs) <= 0) return;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(master_, buffer, sizeof buffer);
    if (got <= 0) return;
    vterm_input_write(vt_, buffer, static_cast<size_t>(got));
  }
}

bool TerminalSession::running() {
  if (exited_) return false;
  int status = 0;
  if (waitpid(child_, &status, WNOHANG) != child_) return true;
  exited_ = true;
  exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return false;
}

// The condition is tested after a pump and before the deadline, so it is tried at least once even
// with no time allowed. Waits are cut into slices of at most 50 ms because some conditions, such
// as the child's exit, need not make the master readable.
bool TerminalSession::waitFor(const std::function<bool()>& done,
                              std::chrono::milliseconds within) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  for (;;) {
    pump(0);
    if (done()) return true;
    const std::int64_t left = msLeft(deadline);
    if (left <= 0) return false;
    pump(static_cast<int>(std::min<std::int64_t>(left, 50)));
  }
}

bool TerminalSession::waitForRow(int rowNumber, const std::string& text,
                                 std::chrono::milliseconds deadline) {
  return waitFor([&] { return row(rowNumber) == text; }, deadline);
}

int TerminalSession::waitForExit() {
  // The slave stays open here, so the output the child left behind can
  // still be read once it has gone.
  if (!waitFor([&] { return !running(); })) return -1;
  // The child may have written between the last pump and its exit; this takes in that remainder
  // before the caller looks at the screen.
  pump(0);
  return exitStatus_;
}

std::string TerminalSession::row(int rowNumber) const {
  VTermRect rect{};
  // libvterm counts rows from 0 and excludes the end row: row 24 becomes the range from 23 to 24.
  rect.start_row = rowNumber - 1;
  rect.end_row = rowNumber;
  rect.start_col = 0;
  rect.end_col = size_.cols;
  // UTF-8 needs up to four bytes for a character, so 80 columns get 320 bytes.
  std::string buffer(std::size_t{size_.cols} * 4, '\0');
  const size_t length =
      vterm_screen_get_text(screen_, buffer.data(), buffer.size(), rect);
  std::string text(buffer.data(), length);
  // On a blank row find_last_not_of gives npos, and npos + 1 is 0, so the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

termios TerminalSession::settingsNow() const {
  termios now{};
  if (tcgetattr(slave_, &now) != 0) throwErrno("tcgetattr");
  return now;
}

bool sameSettings(const termios& a, const termios& b) {
  // Compared field by field, since a memcmp of the whole structure would also take in any padding.
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
         a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b);
}

PipedRun runPiped(const std::string& program,
                  const std::vector<std::string>& args,
                  const std::filesystem::path& folder,
                  const std::vector<std::string>& environment) {
  int pipeEnds[2];
  int errorEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) throwErrno("pipe");
  if (pipe2(errorEnds, O_CLOEXEC) != 0) throwErrno("pipe");
  ChildStart start(program, args, folder, environment);
  const pid_t child = fork();
  if (child < 0) throwErrno("fork");
  if (child == 0) {
    const int nothing = open("/dev/null", O_RDWR);
    dup2(nothing, STDIN_FILENO);
    dup2(pipeEnds[1], STDOUT_FILENO);
    dup2(errorEnds[1], STDERR_FILENO);
    // If a standard descriptor was closed at the start, open may have returned its number, which
    // must then stay open.
    if (nothing > STDERR_FILENO) close(nothing);
    // Its own session: no controlling terminal to fall back on.
    setsid();
    start.exec();
  }
  close(pipeEnds[1]);
  close(errorEnds[1]);

  PipedRun result;
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  char buffer[4096];
  for (;;) {
    // The deadline covers the whole run, not each read, so a child that keeps printing is stopped
    // as well.
    const std::int64_t left = msLeft(deadline);
    pollfd ready{pipeEnds[0], POLLIN, 0};
    if (left <= 0 || poll(&ready, 1, static_cast<int>(left)) <= 0) {
      // Without the kill, the reads of standard error and the waitpid below could block on a child
      // that never ends. Its exit status is then reported as -1.
      kill(child, SIGKILL);
      break;
    }
    const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    result.output.append(buffer, static_cast<size_t>(got));
  }
  close(pipeEnds[0]);
  // What it said on standard error is short: the pipe held it all.
  for (ssize_t got; (got = ::read(errorEnds[0], buffer, sizeof buffer)) > 0;) {
    result.errors.append(buffer, static_cast<size_t>(got));
  }
  close(errorEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}
