// Serial devices on Windows: the Comm API on a handle opened with no
// sharing, polled, never overlapped.
//
// Principles of operation. COM port n is "\\.\COMn" unless ZOLMAR_COMn
// names another device. A COM port is exclusive on Windows already: a
// second open is refused (as ERROR_ACCESS_DENIED), which is EBUSY here, and
// a name that opens but is no port (GetCommState refuses it) is ENOTTY.
// The line is set to 4800 bit/s 8N1 with DTR and RTS asserted and no flow
// control, and given back as it was found at close. Reads return at once
// with what is there (SetCommTimeouts), so the reader thread polls the
// input count of ClearCommError and waits between polls on a timer of its
// own, as the Linux reader waits in poll; overlapped I/O is not used
// (Wine's cancels waits and ignores timeouts, so it could not be tested).
// Because the handle is synchronous, the system carries out one call on it
// at a time; every call returns at once but a write, which returns when its
// byte has gone to the driver, or after kWriteTimeoutMs.
//
// Windows marks no byte that came with a line error: ClearCommError only
// says that one came. Every call of it, by either thread, adds its flags
// to the device's error counters, which the serial link compares after
// each batch it reads (serial.h), so the bytes of a batch with a line error
// are never the terminal's answer.
#include "platform/serial-win32.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <utility>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/port_variable.h"
#include "platform/serial.h"
#include "platform/system_errors-win32.h"
#include "platform/utf16-win32.h"

namespace {

/// The longest a write of one byte may wait for the driver; a byte at
/// 4800 bit/s takes about 2 ms.
constexpr DWORD kWriteTimeoutMs = 100;

/// How long the reader waits between two looks at the input count: half a
/// byte's time on the line.
constexpr std::int64_t kPollNs = 1'000'000;

/// Raw 8N1 at 4800 bit/s: no flow control, no XON/XOFF, nothing replaced or
/// dropped, DTR and RTS asserted, and a line error that does not stop the
/// port (fAbortOnError off).
void makeLineSettings(DCB& line) {
  line.DCBlength = sizeof line;
  line.BaudRate = CBR_4800;
  line.ByteSize = 8;
  line.Parity = NOPARITY;
  line.StopBits = ONESTOPBIT;
  line.fBinary = TRUE;
  line.fParity = FALSE;
  line.fOutxCtsFlow = FALSE;
  line.fOutxDsrFlow = FALSE;
  line.fDtrControl = DTR_CONTROL_ENABLE;
  line.fDsrSensitivity = FALSE;
  line.fTXContinueOnXoff = TRUE;
  line.fOutX = FALSE;
  line.fInX = FALSE;
  line.fErrorChar = FALSE;
  line.fNull = FALSE;
  line.fRtsControl = RTS_CONTROL_ENABLE;
  line.fAbortOnError = FALSE;
}

/// Everything of open after the handle exists; the caller undoes what was
/// done when this fails.
int setUpDevice(SerialDevice& device, bool& configured) {
  HANDLE handle = device.handle;
  // A name that opens but is no port (a file, or a COM name whose device
  // is missing) must never receive the stream.
  if (!GetCommState(handle, &device.saved) ||
      !GetCommTimeouts(handle, &device.savedTimeouts)) {
    return refusalAs(GetLastError(), ENOTTY);
  }
  DCB line = device.saved;
  makeLineSettings(line);
  if (!SetCommState(handle, &line)) return lastRefusal();
  configured = true;
  // Reads return at once with what has come.
  COMMTIMEOUTS timeouts{MAXDWORD, 0, 0, 0, kWriteTimeoutMs};
  if (!SetCommTimeouts(handle, &timeouts)) return lastRefusal();
  if (!PurgeComm(handle, PURGE_RXCLEAR)) return lastRefusal();
  // Errors of the line before this open are not this run's.
  DWORD flags = 0;
  if (!ClearCommError(handle, &flags, nullptr)) return lastRefusal();
  // The line settings assert DTR and RTS already; a pseudo-terminal under
  // Wine refuses these calls.
  EscapeCommFunction(handle, SETDTR);
  EscapeCommFunction(handle, SETRTS);
  device.stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (device.stopEvent == nullptr) return lastRefusal();
  return 0;
}

/// Gives back what open took: the line settings found, then DTR and RTS
/// dropped, and the handle closed.
void giveBack(SerialDevice& device, bool configured) {
  if (device.handle != INVALID_HANDLE_VALUE) {
    if (configured) {
      SetCommTimeouts(device.handle, &device.savedTimeouts);
      SetCommState(device.handle, &device.saved);
      EscapeCommFunction(device.handle, CLRDTR);
      EscapeCommFunction(device.handle, CLRRTS);
    }
    CloseHandle(device.handle);
    device.handle = INVALID_HANDLE_VALUE;
  }
  if (device.stopEvent != nullptr) CloseHandle(device.stopEvent);
  device.stopEvent = nullptr;
}

/// ClearCommError, its flags added to the device's counters.
int clearErrors(SerialDevice& device, COMSTAT& status) {
  DWORD flags = 0;
  if (!ClearCommError(device.handle, &flags, &status)) {
    return lostRefusalOf(GetLastError());
  }
  std::lock_guard lock(device.errorsMutex);
  countLineErrors(flags, device.errors);
  return 0;
}

std::string environmentValue(const std::wstring& name) {
  wchar_t value[1024];
  DWORD length = GetEnvironmentVariableW(name.c_str(), value, 1024);
  if (length == 0 || length >= 1024) return "";
  return toUtf8(std::wstring_view(value, length));
}

std::string variableDevice(int port) {
  std::string name = portVariable(port);
  return portVariableDevice(
      environmentValue(std::wstring(name.begin(), name.end())),
      fileNamesHoldQuotes());
}

bool isComName(const std::string& name) {
  if (name.size() < 4) return false;
  for (std::size_t i = 0; i < 3; ++i) {
    if ((name[i] & ~0x20) != "COM"[i]) return false;
  }
  return name.find_first_not_of("0123456789", 3) == std::string::npos;
}

}  // namespace

std::vector<EnvironmentVariable> blankNamedPortVariables() {
  std::vector<EnvironmentVariable> found;
  wchar_t* block = GetEnvironmentStringsW();
  if (block == nullptr) return found;
  // "name=value" texts one after the other, an empty one at the end; a
  // name may start with "=" (the working folder of each drive, "=C:").
  for (const wchar_t* entry = block; *entry != L'\0';
       entry += std::wcslen(entry) + 1) {
    const std::string text = toUtf8(entry);
    const std::size_t equals = text.find('=', 1);
    if (equals == std::string::npos) continue;
    if (portOfBlankNamedVariable(std::string_view(text).substr(0, equals))) {
      found.push_back({text.substr(0, equals), text.substr(equals + 1)});
    }
  }
  FreeEnvironmentStringsW(block);
  return found;
}

std::string comPortPath(int port, const std::string& variable) {
  if (variable.empty()) return "\\\\.\\COM" + std::to_string(port);
  if (isComName(variable)) return "\\\\.\\" + variable;
  return variable;
}

std::string comPortName(const std::string& path) {
  std::string name = path.rfind("\\\\.\\", 0) == 0 ? path.substr(4) : path;
  if (!isComName(name)) return path;
  return "COM" + name.substr(3);
}

int openRefusalOf(DWORD win32) {
  if (win32 == ERROR_ACCESS_DENIED || win32 == ERROR_SHARING_VIOLATION) {
    return refusalAs(win32, EBUSY);
  }
  return refusalOf(win32);
}

int lostRefusalOf(DWORD win32) {
  switch (win32) {
    case ERROR_BROKEN_PIPE:
    case ERROR_NOT_READY:
    case ERROR_BAD_COMMAND:
    case ERROR_GEN_FAILURE:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_OPERATION_ABORTED:
    case ERROR_ACCESS_DENIED:
      return refusalAs(win32, ENXIO);
    default:
      return refusalOf(win32);
  }
}

ModemLines modemLinesOf(DWORD status) {
  return ModemLines{(status & MS_CTS_ON) != 0, (status & MS_DSR_ON) != 0};
}

void countLineErrors(DWORD flags, ErrorCounters& counters) {
  if (flags & (CE_FRAME | CE_RXPARITY | CE_BREAK)) ++counters.frame;
  if (flags & CE_OVERRUN) ++counters.overrun;
  if (flags & CE_RXOVER) ++counters.bufferOverrun;
}

std::string serialDevicePath(int port) {
  return comPortPath(port, variableDevice(port));
}

bool serialDeviceNamed(int port) { return !variableDevice(port).empty(); }

std::string defaultSerialDevicePath(int port) { return comPortPath(port, ""); }

int openSerial(const std::string& path, SerialPort& port) {
  closeSerial(port);
  std::wstring wide;
  if (!toUtf16(path, wide)) return refusalOf(ERROR_INVALID_NAME);
  auto device = std::make_unique<SerialDevice>();
  device->handle = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                               nullptr, OPEN_EXISTING, 0, nullptr);
  if (device->handle == INVALID_HANDLE_VALUE) {
    return openRefusalOf(GetLastError());
  }
  bool configured = false;
  if (int error = setUpDevice(*device, configured)) {
    giveBack(*device, configured);
    return error;
  }
  port.device = device.release();
  return 0;
}

void closeSerial(SerialPort& port) {
  if (!port.isOpen()) return;
  giveBack(*port.device, true);
  delete std::exchange(port.device, nullptr);
}

int flushSerialInput(SerialPort& port) {
  return PurgeComm(port.device->handle, PURGE_RXCLEAR)
             ? 0
             : lostRefusalOf(GetLastError());
}

int readModemLines(SerialPort& port, ModemLines& lines) {
  SerialDevice& device = *port.device;
  lines = {true, true};
  if (device.noModemLines) return 0;
  DWORD status = 0;
  if (!GetCommModemStatus(device.handle, &status)) {
    DWORD win32 = GetLastError();
    if (win32 != ERROR_NOT_SUPPORTED) return lostRefusalOf(win32);
    device.noModemLines = true;
    return 0;
  }
  lines = modemLinesOf(status);
  return 0;
}

int outputQueueLength(SerialPort& port, int& bytes) {
  bytes = 0;
  COMSTAT status{};
  if (int error = clearErrors(*port.device, status)) return error;
  bytes = static_cast<int>(std::min<DWORD>(status.cbOutQue, 1 << 20));
  return 0;
}

int writeSerialByte(SerialPort& port, std::uint8_t byte, bool& written) {
  written = false;
  DWORD count = 0;
  if (!WriteFile(port.device->handle, &byte, 1, &count, nullptr)) {
    return lostRefusalOf(GetLastError());
  }
  written = count == 1;
  return 0;
}

int waitSerialWritable(SerialPort& port, std::int64_t deadlineNs) {
  for (;;) {
    COMSTAT status{};
    if (int error = clearErrors(*port.device, status)) return error;
    std::int64_t now = monotonicNs();
    if (status.cbOutQue == 0 || now >= deadlineNs) return 0;
    std::int64_t next = std::min(deadlineNs, now + kPollNs);
    sleepUntil(next);
    // Cut short by Ctrl+Break or a close: the caller looks at it.
    if (monotonicNs() < next) return 0;
  }
}

int readSerial(SerialPort& port, std::vector<ReceivedByte>& received) {
  std::uint8_t bytes[512];
  for (;;) {
    DWORD count = 0;
    if (!ReadFile(port.device->handle, bytes, sizeof bytes, &count, nullptr)) {
      return lostRefusalOf(GetLastError());
    }
    // No byte is marked: the line errors are counted apart.
    for (DWORD i = 0; i < count; ++i) received.push_back({bytes[i], false});
    if (count < sizeof bytes) return 0;
  }
}

int readErrorCounters(SerialPort& port, ErrorCounters& counters) {
  SerialDevice& device = *port.device;
  COMSTAT status{};
  if (int error = clearErrors(device, status)) return error;
  std::lock_guard lock(device.errorsMutex);
  counters = device.errors;
  return 0;
}

std::thread startReaderThread(std::function<void()> body) {
  // Console control events come on a thread of the system's own; there is
  // nothing to keep from this one.
  return std::thread(std::move(body));
}

SerialWait waitSerialReadable(SerialPort& port, std::int64_t timeoutNs) {
  SerialDevice& device = *port.device;
  const std::int64_t endNs = monotonicNs() + timeoutNs;
  for (;;) {
    if (WaitForSingleObject(device.stopEvent, 0) == WAIT_OBJECT_0) {
      return SerialWait::kStopped;
    }
    COMSTAT status{};
    if (clearErrors(device, status) != 0) return SerialWait::kHungUp;
    if (status.cbInQue > 0) return SerialWait::kReadable;
    std::int64_t now = monotonicNs();
    if (now >= endNs) return SerialWait::kTimedOut;
    if (device.readerTimer.waitUntil(std::min(endNs, now + kPollNs),
                                     device.stopEvent)) {
      return SerialWait::kStopped;
    }
  }
}

void stopSerialReader(SerialPort& port) {
  // Never reset: every later wait returns at once too.
  SetEvent(port.device->stopEvent);
}

void noteSerialInput(SerialPort& port) { port.device->input.note(); }

void waitSerialInput(SerialPort& port, std::int64_t deadlineNs) {
  port.device->input.waitUntil(deadlineNs);
}

void settleSerialInput(SerialPort&) {}
