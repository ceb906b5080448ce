// The Windows serial port's own record of a device, and what it makes of
// the system's answers: the plain translations, apart from the calls, so
// that their tests can hand them what Wine never gives (its COM ports on
// pseudo-terminals have no modem lines, no output queue and no line errors,
// and open twice).
#pragma once

#include <windows.h>

#include <cstdint>
#include <mutex>
#include <string>

#include "platform/input_notice.h"
#include "platform/serial.h"
#include "platform/timer-win32.h"

/// An open COM port: the handle, what open found, and what the two threads
/// share.
struct SerialDevice {
  HANDLE handle = INVALID_HANDLE_VALUE;
  HANDLE stopEvent = nullptr;  ///< set once to stop the reader's waits
  DCB saved{};                 ///< the line settings found at open
  COMMTIMEOUTS savedTimeouts{};
  /// GetCommModemStatus was refused as not supported (a pseudo-terminal
  /// under Wine): not asked again.
  bool noModemLines = false;
  DeadlineTimer readerTimer;  ///< the reader thread's, between its polls

  std::mutex errorsMutex;  ///< guards errors, counted by both threads
  ErrorCounters errors;

  InputNotice input;  ///< the reader thread tells the caller of input
};

/// The device of COM port n: the value of ZOLMAR_COMn when it has one (a
/// bare "COMn" as "\\.\COMn", which also reaches COM10 and above), else
/// "\\.\COMn".
std::string comPortPath(int port, const std::string& variable);

/// The COM port a device's path is, as the registry and the user name it
/// ("COM7" for "\\.\COM7", "com7" or "COM7"); any other path as it is.
std::string comPortName(const std::string& path);

/// The errno of a refused CreateFileW of a port: a port another program
/// has open is refused as ERROR_ACCESS_DENIED (or a sharing violation),
/// which is EBUSY here; the rest by the table.
int openRefusalOf(DWORD win32);

/// The errno of a refusal once the port is open: the device has gone (an
/// adapter unplugged, the other end of a pipe closed: 109, 21 and their
/// kind) is ENXIO; the rest by the table.
int lostRefusalOf(DWORD win32);

/// CTS and DSR from GetCommModemStatus's bits.
ModemLines modemLinesOf(DWORD status);

/// Counts the errors ClearCommError reports, each kind once per call: a
/// framing or parity error and a break as frame, a lost byte of the UART
/// as overrun, a full input buffer as bufferOverrun. The flags tell that an
/// error came, not with which byte.
void countLineErrors(DWORD flags, ErrorCounters& counters);
