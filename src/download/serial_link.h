// The serial link to the ZOLMAR terminal: one COM port at 4800 bit/s 8N1,
// bytes sent one at a time at the line's pace, bytes received in the
// background into a 256-byte buffer.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "console/failure.h"
#include "console/pc_clock.h"
#include "platform/serial.h"

/// One byte of the received stream, with whether it came with a framing
/// error (or as a break).
struct ReceivedByte {
  std::uint8_t value = 0;
  bool lineError = false;
};

/// Where the decoder of the marked stream stands between two reads: the
/// kernel marks an erroneous byte c as "\377 \0 c" and sends a data byte
/// 0xFF as "\377 \377", and a read may end inside either.
struct MarkDecoder {
  enum class State { kData, kAfterMark, kAfterMarkZero };
  State state = State::kData;
};

/// Decodes the marked bytes and appends the bytes they stand for to `out`.
void decodeMarked(MarkDecoder& decoder, std::span<const std::uint8_t> marked,
                  std::vector<ReceivedByte>& out);

constexpr std::size_t kReceiveCapacity = 256;

/// The receive buffer: a ring of 256 bytes with its read position and
/// count, and the pending slot that holds the later of the receive problems
/// not yet reported (57 or 69; 0 when empty).
struct ReceiveBuffer {
  std::array<std::uint8_t, kReceiveCapacity> ring{};
  std::size_t readPos = 0;
  std::size_t count = 0;
  FailureCode pending = 0;
};

/// Takes one arriving byte: a line error sets the slot to 57; with 256
/// bytes waiting the byte is discarded and the slot set to 69.
void receiveByte(ReceiveBuffer& buffer, ReceivedByte byte);

/// Takes the oldest waiting byte; the buffer must hold one.
std::uint8_t takeByte(ReceiveBuffer& buffer);

/// Periods of the PC clock that CTS and DSR get to be asserted: the larger
/// of the 1000 ms waits / 50, the lowest bit set.
constexpr int kModemLinePeriods = (1000 / 50) | 1;

/// An open (or closed) COM port with its reader thread and receive state.
/// open, send and read raise their failure codes with fail(); the caller
/// runs them as steps. A device that goes away during the run makes the
/// next send, read or waitForInput raise 68. Destroying the link closes it,
/// so the unwinding of the end of the run gives the port back.
struct SerialLink {
  SerialPort port;
  std::thread reader;
  std::atomic<bool> stopping = false;

  std::mutex mutex;  ///< guards what follows, shared with the reader
  ReceiveBuffer buffer;
  MarkDecoder decoder;
  ErrorCounters lastCounters;
  bool countersKept = false;  ///< the device keeps error counters
  bool deviceGone = false;    ///< the device went away after open

  std::int64_t nextSendNs = 0;  ///< the earliest moment for the next byte

  /// Called between the turns of every wait inside send, so that a signal
  /// (SIGTERM, a stop) is looked at even while the line holds the byte back.
  std::function<void()> betweenWaits;

  SerialLink() = default;
  SerialLink(const SerialLink&) = delete;
  SerialLink& operator=(const SerialLink&) = delete;
  ~SerialLink() { close(); }

  /// Opens COM port n (1 to 4): 68 when the system has no usable device
  /// there, 24 when CTS and DSR are not both asserted within the modem-line
  /// wait (the port is released again). Starts background reception with an
  /// empty buffer.
  void open(int portNumber);

  /// Sends the bytes one by one, each after the modem-line wait (24) and no
  /// sooner than the line can carry it. An empty piece sends nothing and
  /// checks nothing.
  void send(std::span<const std::uint8_t> bytes);

  /// The bytes waiting now; never waits, never raises.
  std::size_t waitingCount();

  /// Takes n bytes, oldest first. A pending receive problem (57 or 69) is
  /// raised before a byte is taken. A read of 0 bytes reports nothing.
  std::vector<std::uint8_t> read(std::size_t n);

  /// Waits until a byte is waiting or the deadline on the monotonic clock
  /// has come, without spinning.
  void waitForInput(std::int64_t deadlineNs);

  /// Stops reception, drops DTR and RTS and gives the port back. Never
  /// raises; safe when not open.
  void close();
};
