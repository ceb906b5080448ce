// The fake serial device that serial-fake.cc puts behind serial.h, for the
// tests. It plays the other end of the line on the fake clock of
// fake_terminal.h: a test sets the modem lines, scripts what "the terminal"
// answers to each byte the tool sends, injects line errors, makes the
// device vanish, and reads back every byte the tool sent with its time.
//
// Bytes the peer delivers become readable once the fake clock has reached
// their time. The tool's reader thread takes them; it never reads the clock
// itself, but sees the device as the tool's caller thread last brought it
// up to date, and the caller waits at settleSerialInput until the reader has
// taken all that is due (serial.h says why that is enough), so what a test
// observes does not depend on thread timing. Everything here is safe to
// call from the test while the tool's reader thread runs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/serial.h"

namespace fake {

/// A byte the terminal sends, arriving at the tool's end at atNs.
struct SerialDelivery {
  std::int64_t atNs = 0;
  std::uint8_t byte = 0;
  bool lineError = false;  ///< received with a framing error
};

/// A byte the tool sent, with the fake time at which it was handed over.
struct SentByte {
  std::uint8_t byte = 0;
  std::int64_t atNs = 0;
};

/// Called (without any lock held, on the tool's thread) with each byte the
/// tool sends and the fake time; returns what the terminal sends back.
using SerialPeer =
    std::function<std::vector<SerialDelivery>(std::uint8_t, std::int64_t)>;

/// What the device looks like from outside.
struct SerialSnapshot {
  bool open = false;
  bool dtr = false;
  bool rts = false;
  int opens = 0;
  int closes = 0;
  std::string lastPath;  ///< the path of the last open attempt
};

/// A fresh device at COM1 ("fake-com1"): present, CTS and DSR asserted, no
/// peer, nothing sent or scheduled, a transmitter that takes each byte at
/// once, error counters kept.
void resetSerial();

/// What blankNamedPortVariables answers (nothing after resetSerial).
void setBlankNamedPortVariables(std::vector<EnvironmentVariable> variables);

/// The port whose device is present (1 to 4); 0 for none.
void setSerialPort(int port);
/// Makes every open of the device fail with this errno (0: opens work).
void refuseSerialOpen(int error);
/// Makes the start of the reader thread fail as a system out of threads
/// does (std::system_error with EAGAIN).
void refuseReaderThread();

void setModemLines(bool cts, bool dsr);
/// CTS and DSR change to these values once the fake clock reaches atNs.
void scheduleModemLines(std::int64_t atNs, bool cts, bool dsr);

void setSerialPeer(SerialPeer peer);
/// The terminal sends these bytes (also while the port is closed: what
/// arrived before open is thrown away there).
void deliverSerial(const std::vector<SerialDelivery>& bytes);
/// The device counts an overrun (atNs: once the fake clock reaches it).
void countOverrun(std::int64_t atNs);
/// Whether the device keeps error counters (TIOCGICOUNT); true by default.
void keepErrorCounters(bool kept);

/// The transmitter takes this long per byte; 0 (the default) empties the
/// output queue at once, as a pseudo-terminal does.
void setTransmitTime(std::int64_t perByteNs);

/// From atNs on, every operation on the open device fails with EIO, as an
/// unplugged USB adapter does.
void vanishSerial(std::int64_t atNs);

std::vector<SentByte> sentSerial();
SerialSnapshot serialSnapshot();

}  // namespace fake
