// zolmar-sim: a ZOLMAR operator terminal on a pseudo-terminal.
//
// The simulator holds the master side of a pseudo-terminal for its whole
// life and lets the tool open the slave side as its serial port. An
// exchange lasts from the tool's open of the port to its close: the master
// reports a hang-up while no one has the slave open, which is how the
// simulator sees both ends. It never closes the master during an exchange,
// since that would throw away a status byte the tool has not read yet; the
// one exception is --vanish-after, which closes it on purpose to play a
// device that goes away mid-stream (an unplugged USB adapter).
//
// The slave is put in raw mode once at start; the tool sets its own line
// settings when it opens the port and puts these back when it closes it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "sim/sim.h"
#include "zolmar_version.h"

namespace {

constexpr std::int64_t kIdlePollNs = 10'000'000;

volatile sig_atomic_t stopRequested = 0;

void requestStop(int) { stopRequested = 1; }

timespec toTimespec(std::int64_t ns) {
  if (ns < 0) ns = 0;
  return timespec{static_cast<time_t>(ns / 1'000'000'000),
                  static_cast<long>(ns % 1'000'000'000)};
}

void complain(const std::string& what) {
  std::fprintf(stderr, "zolmar-sim: %s\n", what.c_str());
}

void complainErrno(const std::string& what) {
  complain(what + ": " + std::strerror(errno));
}

/// The master side, and the device name the tool opens.
struct Pty {
  int master = -1;
  std::string slavePath;
};

bool openPty(Pty& pty) {
  pty.master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (pty.master < 0 || grantpt(pty.master) != 0 || unlockpt(pty.master) != 0) {
    complainErrno("cannot create a pseudo-terminal");
    return false;
  }
  const char* name = ptsname(pty.master);
  if (name == nullptr) {
    complainErrno("cannot name the pseudo-terminal");
    return false;
  }
  pty.slavePath = name;
  // Raw from the start, so that nothing is echoed or translated before the
  // tool sets the line up. Closing leaves the master hung up until the tool
  // opens the device.
  int slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) {
    complainErrno("cannot open " + pty.slavePath);
    return false;
  }
  termios settings{};
  tcgetattr(slave, &settings);
  cfmakeraw(&settings);
  tcsetattr(slave, TCSANOW, &settings);
  close(slave);
  return true;
}

/// Points linkPath at the device, replacing what was there in one step.
bool makeLink(const std::string& linkPath, const std::string& target) {
  std::string temporary = linkPath + ".zolmar-sim." + std::to_string(getpid());
  unlink(temporary.c_str());
  if (symlink(target.c_str(), temporary.c_str()) != 0) {
    complainErrno("cannot make the link " + linkPath);
    return false;
  }
  if (rename(temporary.c_str(), linkPath.c_str()) != 0) {
    complainErrno("cannot make the link " + linkPath);
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

/// Removes the link, unless someone has pointed it elsewhere meanwhile.
void removeLink(const std::string& linkPath, const std::string& target) {
  char buffer[4096];
  ssize_t length = readlink(linkPath.c_str(), buffer, sizeof buffer);
  if (length >= 0 && std::string(buffer, length) == target) {
    unlink(linkPath.c_str());
  }
}

bool saveBytes(const std::string& path, const std::vector<std::uint8_t>& data) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    complainErrno("cannot write " + path);
    return false;
  }
  bool written = std::fwrite(data.data(), 1, data.size(), file) == data.size();
  if (std::fclose(file) != 0 || !written) {
    complainErrno("cannot write " + path);
    return false;
  }
  return true;
}

/// Reads whatever the tool has sent, up to the end of what is there (or the
/// hang-up once the tool has closed the port and all is read).
void takeInput(int master, Exchange& exchange) {
  std::uint8_t buffer[4096];
  for (;;) {
    ssize_t count = read(master, buffer, sizeof buffer);
    if (count > 0) {
      std::int64_t now = monotonicNs();
      for (ssize_t i = 0; i < count; ++i) takeByte(exchange, buffer[i], now);
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    return;
  }
}

/// Sends every byte that is due in one write, so that the tool reads a
/// burst of noise as one batch.
void sendDueReplies(int master, Exchange& exchange) {
  std::vector<std::uint8_t> due;
  while (std::optional<std::uint8_t> reply =
             takeDueReply(exchange, monotonicNs())) {
    due.push_back(*reply);
  }
  std::size_t sent = 0;
  while (sent < due.size()) {
    ssize_t count = write(master, due.data() + sent, due.size() - sent);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;
    sent += static_cast<std::size_t>(count);
  }
}

/// Waits for the master, for at most until the next reply is due, and
/// returns its poll events (-1 when the wait was cut short). The stop
/// signals are let through only inside the wait.
int waitForMaster(int master, const Exchange* exchange,
                  const sigset_t& waitMask) {
  pollfd fd{master, POLLIN, 0};
  timespec timeout{};
  timespec* limit = nullptr;
  if (exchange != nullptr) {
    if (std::optional<std::int64_t> due = nextReplyNs(*exchange)) {
      timeout = toTimespec(*due - monotonicNs());
      limit = &timeout;
    }
  }
  int ready = ppoll(&fd, 1, limit, &waitMask);
  if (ready < 0) return -1;
  return ready == 0 ? 0 : fd.revents;
}

void idle(const sigset_t& waitMask) {
  timespec pause = toTimespec(kIdlePollNs);
  ppoll(nullptr, 0, &pause, &waitMask);
}

/// Ends an exchange: the summary on standard output, the bytes saved.
bool finishExchange(const SimOptions& options, const Exchange& exchange) {
  std::fputs(summaryText(exchange).c_str(), stdout);
  if (options.showClock) std::fputs(clockText(exchange).c_str(), stdout);
  std::fflush(stdout);
  if (options.savePath.empty()) return true;
  return saveBytes(options.savePath, exchange.image);
}

/// Serves exchanges until one is done (all of them with --repeat), the
/// device has vanished (its master then closed) or a stop signal comes.
/// Returns the exit status.
int serve(const SimOptions& options, Pty& pty, const sigset_t& waitMask) {
  const int master = pty.master;
  int status = 0;
  std::optional<Exchange> exchange;
  while (!stopRequested) {
    int events =
        waitForMaster(master, exchange ? &*exchange : nullptr, waitMask);
    if (stopRequested) break;
    if (events < 0) continue;
    // An exchange begins with the first bytes of a tool that opened the
    // port, and ends when the master reports the port closed again.
    bool hungUp = (events & POLLHUP) != 0;
    if ((events & POLLIN) && !exchange) exchange = startExchange(options);
    if (exchange) {
      if (events & (POLLIN | POLLHUP)) takeInput(master, *exchange);
      if (exchange->vanished) {
        close(pty.master);
        pty.master = -1;
        return finishExchange(options, *exchange) ? 0 : 1;
      }
      if (!hungUp) sendDueReplies(master, *exchange);
    }
    if (!hungUp) continue;
    if (exchange) {
      if (!finishExchange(options, *exchange)) status = 1;
      exchange.reset();
      if (!options.repeat) return status;
    }
    idle(waitMask);
  }
  if (exchange && exchange->requests + exchange->noiseBytes > 0) {
    if (!finishExchange(options, *exchange)) status = 1;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  ParsedOptions parsed =
      parseSimOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) {
    complain(parsed.error);
    std::fputs(std::string(simUsage()).c_str(), stderr);
    return 2;
  }
  const SimOptions& options = parsed.options;
  if (options.help) {
    std::fputs(std::string(simUsage()).c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("zolmar-sim %s\n", kZolmarVersion);
    return 0;
  }

  // The stop signals stay blocked except inside the waits, so none of them
  // can slip in between a check and the wait.
  sigset_t stopSignals, waitMask;
  sigemptyset(&stopSignals);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stopSignals, signal);
  sigprocmask(SIG_BLOCK, &stopSignals, &waitMask);
  struct sigaction action {};
  action.sa_handler = requestStop;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, 0);
  signal(SIGPIPE, SIG_IGN);

  Pty pty;
  if (!openPty(pty)) return 1;
  if (!options.linkPath.empty() && !makeLink(options.linkPath, pty.slavePath)) {
    return 1;
  }
  std::fprintf(stderr, "zolmar-sim: terminal ready on %s%s%s\n",
               pty.slavePath.c_str(), options.linkPath.empty() ? "" : " as ",
               options.linkPath.c_str());

  int status = serve(options, pty, waitMask);

  if (!options.linkPath.empty()) removeLink(options.linkPath, pty.slavePath);
  if (pty.master >= 0) close(pty.master);
  return status;
}
