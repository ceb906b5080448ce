// Serial devices on Linux: termios, modem-line ioctls, flock and poll.
#include <fcntl.h>
#include <linux/major.h>
#include <linux/serial.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/input_notice.h"
#include "platform/port_variable.h"
#include "platform/serial-posix.h"
#include "platform/serial.h"
#include "platform/uucp_lock.h"

struct SerialDevice {
  int descriptor = -1;
  int stopPipe[2] = {-1, -1};  ///< written once to stop the reader's waits
  termios saved{};             ///< the line settings found at open
  // What the device has shown it lacks, so that it is not asked again for
  // every byte (each asking is a system call).
  bool noModemLines = false;   ///< TIOCMGET refused
  bool noOutputQueue = false;  ///< a pseudo-terminal, or TIOCOUTQ refused
  MarkDecoder decoder;         ///< the reader thread's, across its reads

  InputNotice input;  ///< the reader thread tells the caller of input
};

namespace {

/// Milliseconds for poll until the deadline, rounded up so that a wait
/// never ends just before it.
int pollTimeoutMs(std::int64_t deadlineNs) {
  std::int64_t left = deadlineNs - monotonicNs();
  if (left <= 0) return 0;
  std::int64_t ms = (left + 999'999) / 1'000'000;
  return ms > 60'000 ? 60'000 : static_cast<int>(ms);
}

/// The device does not know the request (a pseudo-terminal has no modem
/// lines, for one): not a failure of the device.
bool unsupported(int error) { return error == ENOTTY || error == EINVAL; }

/// The slave side of a pseudo-terminal (Unix98 majors 136 to 143).
bool isPseudoTerminal(int descriptor) {
  struct stat facts {};
  if (fstat(descriptor, &facts) != 0 || !S_ISCHR(facts.st_mode)) return false;
  unsigned number = major(facts.st_rdev);
  return number >= UNIX98_PTY_SLAVE_MAJOR &&
         number < UNIX98_PTY_SLAVE_MAJOR + UNIX98_PTY_MAJOR_COUNT;
}

void closeDescriptor(int& descriptor) {
  if (descriptor >= 0) ::close(descriptor);
  descriptor = -1;
}

/// Raw 8N1 at 4800 bit/s: no flow control, nothing translated, a byte with
/// a framing error (and a break) marked, reads that never wait.
void makeLineSettings(termios& line) {
  // Input: no break signal, no parity stripping, no CR/LF mapping, no
  // XON/XOFF; framing errors reach the tool marked as "\377 \0 c".
  line.c_iflag &= ~(IGNBRK | BRKINT | IGNPAR | ISTRIP | INLCR | IGNCR | ICRNL |
                    IXON | IXOFF | IXANY | IMAXBEL | IUCLC | IUTF8);
  line.c_iflag |= INPCK | PARMRK;
  // Output: bytes go out as they are.
  line.c_oflag &= ~OPOST;
  // Local: no line editing, echo or signals.
  line.c_lflag &= ~(ICANON | ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL | ECHOPRT |
                    ECHOKE | ISIG | IEXTEN | NOFLSH | TOSTOP);
  // Control: 8 data bits, no parity, 1 stop bit, no RTS/CTS, modem status
  // lines ignored for the line discipline, receiver on.
  line.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  line.c_cflag |= CS8 | CLOCAL | CREAD;
  line.c_cc[VMIN] = 0;
  line.c_cc[VTIME] = 0;
  cfsetispeed(&line, B4800);
  cfsetospeed(&line, B4800);
}

/// EBUSY when another program holds the device with TIOCEXCL. Root is let
/// in all the same, and would share the line with that program; a kernel
/// that cannot tell (TIOCGEXCL came with Linux 3.8) is not asked.
int refuseIfHeldExclusively(int fd) {
  int held = 0;
  if (ioctl(fd, TIOCGEXCL, &held) != 0) return unsupported(errno) ? 0 : errno;
  return held != 0 ? EBUSY : 0;
}

/// Everything of open after the descriptor exists; the caller undoes what
/// was done when this fails.
int setUpDevice(SerialDevice& device, bool& locked, bool& exclusive,
                bool& configured) {
  int fd = device.descriptor;
  // A regular file named by mistake must never receive the stream. A
  // terminal device's own refusal is kept: EIO is a serial node with no
  // UART behind it, which the user must be told apart from a wrong file.
  if (tcgetattr(fd, &device.saved) != 0) return errno;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0)
    return errno == EWOULDBLOCK ? EBUSY : errno;
  locked = true;
  if (int error = refuseIfHeldExclusively(fd)) return error;
  if (ioctl(fd, TIOCEXCL) != 0) return errno;
  exclusive = true;
  termios line = device.saved;
  makeLineSettings(line);
  if (tcsetattr(fd, TCSANOW, &line) != 0) return errno;
  configured = true;
  if (tcflush(fd, TCIFLUSH) != 0) return errno;
  int lines = TIOCM_DTR | TIOCM_RTS;
  if (ioctl(fd, TIOCMBIS, &lines) != 0 && !unsupported(errno)) return errno;
  if (pipe2(device.stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) return errno;
  return 0;
}

/// Gives back what open took, in the reverse order.
void giveBack(SerialDevice& device, bool locked, bool exclusive,
              bool configured) {
  int fd = device.descriptor;
  if (fd >= 0) {
    if (exclusive) ioctl(fd, TIOCNXCL);
    int lines = TIOCM_DTR | TIOCM_RTS;
    if (configured) {
      ioctl(fd, TIOCMBIC, &lines);
      tcsetattr(fd, TCSANOW, &device.saved);
    }
    if (locked) flock(fd, LOCK_UN);
  }
  closeDescriptor(device.descriptor);
  closeDescriptor(device.stopPipe[0]);
  closeDescriptor(device.stopPipe[1]);
}

std::string variableDevice(int port) {
  const char* value = std::getenv(portVariable(port).c_str());
  return value != nullptr ? portVariableDevice(value, fileNamesHoldQuotes())
                          : "";
}

}  // namespace

std::vector<EnvironmentVariable> blankNamedPortVariables() {
  std::vector<EnvironmentVariable> found;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    if (portOfBlankNamedVariable(text.substr(0, equals)) != 0) {
      found.push_back({std::string(text.substr(0, equals)),
                       std::string(text.substr(equals + 1))});
    }
  }
  return found;
}

void decodeMarked(MarkDecoder& decoder, std::span<const std::uint8_t> marked,
                  std::vector<ReceivedByte>& out) {
  using State = MarkDecoder::State;
  for (std::uint8_t byte : marked) {
    switch (decoder.state) {
      case State::kData:
        if (byte == 0xFF)
          decoder.state = State::kAfterMark;
        else
          out.push_back({byte, false});
        break;
      case State::kAfterMark:
        decoder.state = State::kData;
        if (byte == 0x00) {
          decoder.state = State::kAfterMarkZero;
        } else {
          // "\377 \377" is the data byte 0xFF. The kernel sends no other
          // pair; should one come, both bytes count as data.
          out.push_back({0xFF, false});
          if (byte != 0xFF) out.push_back({byte, false});
        }
        break;
      case State::kAfterMarkZero:
        // "\377 \0 c": c arrived with a framing error; a break is c = 0.
        out.push_back({byte, true});
        decoder.state = State::kData;
        break;
    }
  }
}

std::string serialDevicePath(int port) {
  std::string named = variableDevice(port);
  if (!named.empty()) return named;
  return defaultSerialDevicePath(port);
}

std::string defaultSerialDevicePath(int port) {
  return "/dev/ttyS" + std::to_string(port - 1);
}

bool serialDeviceNamed(int port) { return !variableDevice(port).empty(); }

int openSerial(const std::string& path, SerialPort& port) {
  closeSerial(port);
  // A program that holds the device by a lock file alone may have it open
  // already: it is not touched at all.
  if (int error = checkUucpLock(path)) return error;
  auto device = std::make_unique<SerialDevice>();
  device->descriptor =
      ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (device->descriptor < 0) return errno;
  bool locked = false, exclusive = false, configured = false;
  int error = setUpDevice(*device, locked, exclusive, configured);
  if (error != 0) {
    giveBack(*device, locked, exclusive, configured);
    return error;
  }
  device->noOutputQueue = isPseudoTerminal(device->descriptor);
  port.device = device.release();
  return 0;
}

void closeSerial(SerialPort& port) {
  if (!port.isOpen()) return;
  giveBack(*port.device, true, true, true);
  delete std::exchange(port.device, nullptr);
}

int flushSerialInput(SerialPort& port) {
  if (tcflush(port.device->descriptor, TCIFLUSH) != 0) return errno;
  // The rest of a mark that a read left open went with the flush.
  port.device->decoder = {};
  return 0;
}

int readModemLines(SerialPort& port, ModemLines& lines) {
  SerialDevice& device = *port.device;
  lines = {true, true};
  if (device.noModemLines) return 0;
  int status = 0;
  if (ioctl(device.descriptor, TIOCMGET, &status) != 0) {
    if (!unsupported(errno)) return errno;
    device.noModemLines = true;
    return 0;
  }
  lines.cts = (status & TIOCM_CTS) != 0;
  lines.dsr = (status & TIOCM_DSR) != 0;
  return 0;
}

int outputQueueLength(SerialPort& port, int& bytes) {
  SerialDevice& device = *port.device;
  bytes = 0;
  if (device.noOutputQueue) return 0;
  if (ioctl(device.descriptor, TIOCOUTQ, &bytes) != 0) {
    bytes = 0;
    if (!unsupported(errno)) return errno;
    device.noOutputQueue = true;
  }
  return 0;
}

int writeSerialByte(SerialPort& port, std::uint8_t byte, bool& written) {
  written = false;
  for (;;) {
    ssize_t result = ::write(port.device->descriptor, &byte, 1);
    if (result == 1) {
      written = true;
      return 0;
    }
    if (result < 0 && errno == EINTR) continue;
    if (result == 0 || errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return errno;
  }
}

int waitSerialWritable(SerialPort& port, std::int64_t deadlineNs) {
  pollfd watch{port.device->descriptor, POLLOUT, 0};
  int ready = poll(&watch, 1, pollTimeoutMs(deadlineNs));
  if (ready < 0) return errno == EINTR ? 0 : errno;
  if (watch.revents & (POLLERR | POLLHUP | POLLNVAL)) return EIO;
  return 0;
}

int readSerial(SerialPort& port, std::vector<ReceivedByte>& received) {
  SerialDevice& device = *port.device;
  std::uint8_t marked[512];
  for (;;) {
    ssize_t result = ::read(device.descriptor, marked, sizeof marked);
    if (result < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
      return errno;
    }
    std::size_t got = static_cast<std::size_t>(result);
    decodeMarked(device.decoder, std::span(marked, got), received);
    if (got < sizeof marked) return 0;
  }
}

int readErrorCounters(SerialPort& port, ErrorCounters& counters) {
  serial_icounter_struct icount{};
  if (ioctl(port.device->descriptor, TIOCGICOUNT, &icount) != 0) return errno;
  counters.frame = static_cast<unsigned>(icount.frame);
  counters.overrun = static_cast<unsigned>(icount.overrun);
  counters.bufferOverrun = static_cast<unsigned>(icount.buf_overrun);
  return 0;
}

std::thread startReaderThread(std::function<void()> body) {
  // Only the signals that come from outside: a fault of the thread's own
  // must still reach it. A new thread inherits its creator's mask, so the
  // block is put on here for the moment of the start.
  sigset_t outside;
  sigset_t saved;
  sigfillset(&outside);
  for (int own : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS})
    sigdelset(&outside, own);
  pthread_sigmask(SIG_BLOCK, &outside, &saved);
  try {
    std::thread thread(std::move(body));
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    return thread;
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    throw;
  }
}

SerialWait waitSerialReadable(SerialPort& port, std::int64_t timeoutNs) {
  SerialDevice& device = *port.device;
  pollfd watch[2] = {{device.descriptor, POLLIN, 0},
                     {device.stopPipe[0], POLLIN, 0}};
  int ready = poll(watch, 2, pollTimeoutMs(monotonicNs() + timeoutNs));
  if (watch[1].revents != 0) return SerialWait::kStopped;
  if (ready <= 0) return SerialWait::kTimedOut;
  if (watch[0].revents & (POLLERR | POLLHUP | POLLNVAL))
    return SerialWait::kHungUp;
  return SerialWait::kReadable;
}

void stopSerialReader(SerialPort& port) {
  // The byte is never read: the pipe stays readable, so every later wait
  // returns at once too.
  char stop = 1;
  [[maybe_unused]] ssize_t ignored =
      ::write(port.device->stopPipe[1], &stop, 1);
}

void noteSerialInput(SerialPort& port) { port.device->input.note(); }

void waitSerialInput(SerialPort& port, std::int64_t deadlineNs) {
  port.device->input.waitUntil(deadlineNs);
}

void settleSerialInput(SerialPort&) {}
