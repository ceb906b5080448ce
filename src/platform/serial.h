// Serial devices, thinly over POSIX termios (and the Windows Comm API).
//
// Principles of operation. A port is opened once, exclusively (flock and
// TIOCEXCL), set to raw 8N1 at 4800 bit/s with no flow control and nothing
// translated, and given back exactly as it was found when it is closed.
// readSerial hands up each byte received with whether it came with a line
// error, however the system tells it. Every call returns 0 or the errno
// value of the system's refusal; nothing here throws or decides what a
// refusal means to the user.
//
// Two threads use an open port: the caller (open, write, modem lines,
// output queue, waitSerialInput, settleSerialInput, close) and one reader
// thread (readSerial, readErrorCounters, waitSerialReadable,
// noteSerialInput). While the reader runs, the calls of each group are made
// by that thread alone; the port is opened, flushed, moved and closed only
// while no reader runs.
//
// Linux marks the byte that came with a framing error, or a break, in the
// stream it reads (PARMRK), which serial-posix.cc decodes. Windows marks no
// byte: serial-win32.cc counts the line errors that ClearCommError reports
// instead, and a COM port is exclusive there by itself.
//
// Three implementations: serial-posix.cc and serial-win32.cc for the real
// systems and serial-fake.cc, a scripted device driven by fake_serial.h,
// for the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

/// The implementation's own state of one open device.
struct SerialDevice;

struct SerialPort;
/// Drops DTR and RTS, lifts the exclusive use, puts the line settings found
/// at open back and closes the device. Safe on a port that is not open.
void closeSerial(SerialPort& port);

/// An open serial device, or none. It owns the device, as a file object
/// owns its descriptor: destroying an open port closes it (closeSerial), and
/// it can be moved but not copied.
struct SerialPort {
  SerialDevice* device = nullptr;  ///< owned; set by openSerial alone

  SerialPort() = default;
  SerialPort(SerialPort&& other) noexcept
      : device(std::exchange(other.device, nullptr)) {}
  SerialPort& operator=(SerialPort&& other) noexcept {
    if (this != &other) {
      closeSerial(*this);
      device = std::exchange(other.device, nullptr);
    }
    return *this;
  }
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;
  ~SerialPort() { closeSerial(*this); }

  bool isOpen() const { return device != nullptr; }
};

/// The device of COM port n (1 to 4): the one $ZOLMAR_COMn names (see
/// port_variable.h) when it names one, else defaultSerialDevicePath(n).
std::string serialDevicePath(int port);

/// The device of COM port n when no variable names one: /dev/ttyS(n-1); on
/// Windows \\.\COMn.
std::string defaultSerialDevicePath(int port);

/// Whether $ZOLMAR_COMn names the device of COM port n, rather than the
/// port having its default one: the user's own choice, to be told apart
/// when a refusal says what to do.
bool serialDeviceNamed(int port);

/// A variable of the process's environment.
struct EnvironmentVariable {
  std::string name;
  std::string value;
};

/// The variables of the environment whose name is a port's variable with
/// blanks around it (portOfBlankNamedVariable, port_variable.h), which name
/// no device: cmd's `set ZOLMAR_COM1 = COM7` makes "ZOLMAR_COM1 ". Read
/// from the whole environment (environ; GetEnvironmentStringsW).
std::vector<EnvironmentVariable> blankNamedPortVariables();

/// Opens the device exclusively, sets the line (raw 8N1, 4800 bit/s, CLOCAL
/// and CREAD, no flow control, framing errors marked), throws away what it
/// had received, then asserts DTR and RTS. ENOTTY for anything that is not a
/// terminal, and the system's own errno for a terminal device that refuses
/// its first request (EIO: no serial hardware answers at that node). EBUSY
/// when another program holds it (flock, TIOCEXCL, or a UUCP lock file whose
/// process is alive: see uucp_lock.h), also for root, whom the system would
/// let share a device another program holds exclusively. On a refusal nothing
/// stays changed and nothing stays open. A device that `port` held is closed
/// first.
int openSerial(const std::string& path, SerialPort& port);

/// Throws away the bytes received and not yet read.
int flushSerialInput(SerialPort& port);

struct ModemLines {
  bool cts = false;
  bool dsr = false;
};

/// CTS and DSR. A device without modem lines (a pseudo-terminal: TIOCMGET
/// refused with ENOTTY or EINVAL) reports both asserted; once it has refused,
/// it is not asked again.
int readModemLines(SerialPort& port, ModemLines& lines);

/// Bytes written and not yet sent by the driver (TIOCOUTQ); 0 where the
/// device cannot tell (it refused once, and is not asked again) and on a
/// pseudo-terminal, which hands every byte to its other end at once and so
/// never holds one back.
int outputQueueLength(SerialPort& port, int& bytes);

/// Hands one byte to the driver without waiting: written is false when the
/// driver has no room now (EAGAIN).
int writeSerialByte(SerialPort& port, std::uint8_t byte, bool& written);

/// Waits until the driver has room for a byte, or until the deadline on the
/// monotonic clock. EIO when the device has gone.
int waitSerialWritable(SerialPort& port, std::int64_t deadlineNs);

/// One byte received, with whether it came with a line error: a framing
/// error, or a break (a byte 0 with a framing error).
struct ReceivedByte {
  std::uint8_t value = 0;
  bool lineError = false;
};

/// Appends to `received` what is there, oldest first, without waiting;
/// appends nothing when nothing is. EIO or ENXIO when the device has gone.
int readSerial(SerialPort& port, std::vector<ReceivedByte>& received);

/// The device's count of receive errors since it was set up (TIOCGICOUNT).
struct ErrorCounters {
  std::uint64_t frame = 0;
  std::uint64_t overrun = 0;
  std::uint64_t bufferOverrun = 0;
};

/// ENOTTY or EINVAL for a device that keeps no counters.
int readErrorCounters(SerialPort& port, ErrorCounters& counters);

enum class SerialWait {
  kReadable,  ///< input is there
  kTimedOut,
  kHungUp,   ///< the device has gone; what it still holds can be read
  kStopped,  ///< stopSerialReader was called
};

/// Starts the reader thread with the signals that come from outside blocked
/// from its first instruction on: they go to the caller's thread alone,
/// whose waits they are meant to cut short.
std::thread startReaderThread(std::function<void()> body);

/// The reader thread's wait for input, at most timeoutNs.
SerialWait waitSerialReadable(SerialPort& port, std::int64_t timeoutNs);

/// Makes the reader's waits return kStopped from now on, at once.
void stopSerialReader(SerialPort& port);

/// The reader thread's signal to the caller that it has taken input (or
/// found the device gone): ends a waitSerialInput.
void noteSerialInput(SerialPort& port);

/// The caller's wait for the reader thread: until noteSerialInput or the
/// deadline on the monotonic clock. May return early.
void waitSerialInput(SerialPort& port, std::int64_t deadlineNs);

/// Lets the reader thread catch up with input that is due by now. A real
/// device needs nothing here (its reader runs freely); the fake device waits
/// until its reader has taken from the device all it delivered up to the
/// fake clock's present time, which makes tests deterministic.
///
/// What makes that enough: the reader holds its caller's lock (the serial
/// link's) from before readSerial until it has stored what readSerial and
/// readErrorCounters gave, so a reader that has taken the input from the
/// device still holds the lock, and the caller's next taking of that lock
/// waits until the input is stored. The caller must therefore not hold that
/// lock here.
void settleSerialInput(SerialPort& port);
