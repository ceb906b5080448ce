// The serial link to the ZOLMAR terminal: one COM port at 4800 bit/s 8N1,
// bytes sent one at a time at the line's pace, bytes received in the
// background into a 256-byte buffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "base/failure.h"
#include "base/limits.h"
#include "base/pc_clock.h"
#include "platform/serial.h"

/// The receive buffer: a ring of 256 bytes with its read position and
/// count, and the pending slot that holds the later of the receive problems
/// not yet reported (57 or 69; 0 when empty).
///
/// A byte that came with a line error must never be taken as the
/// terminal's answer, nor the bytes before it: `spoiled` counts the waiting
/// bytes, from the oldest, that go with the pending problem (through the
/// last byte that came with a line error, or all that had come when the
/// device counted an error that marks no byte), and reporting the problem
/// drops them, so that the repetition of the step sees only what came
/// after.
///
/// `stored` and `problems` count the bytes stored and the problems set
/// since the buffer was made, so that a ReceptionMark can tell what came
/// after a moment from what came before it.
struct ReceiveBuffer {
  std::array<std::uint8_t, kReceiveCapacity> ring{};
  std::size_t readPos = 0;
  std::size_t count = 0;
  FailureCode pending = 0;
  std::size_t spoiled = 0;
  std::uint64_t stored = 0;
  std::uint64_t problems = 0;
};

/// Where reception stood at one moment: what the buffer had stored and how
/// many problems it had seen by then.
struct ReceptionMark {
  std::uint64_t stored = 0;
  std::uint64_t problems = 0;
};

inline ReceptionMark markOf(const ReceiveBuffer& buffer) {
  return {buffer.stored, buffer.problems};
}

/// Takes one arriving byte: a line error sets the slot to 57 and spoils the
/// byte and those before it; with 256 bytes waiting the byte is discarded
/// and the slot set to 69.
void receiveByte(ReceiveBuffer& buffer, ReceivedByte byte);

/// The device counted a line error that marks no byte (an overrun): every
/// byte waiting is spoiled, and the slot set to 57 unless it holds the 69
/// of an overflow in the same batch, which must not be lost.
void spoilWaiting(ReceiveBuffer& buffer, bool overflowInBatch);

/// Empties the slot and drops the spoiled bytes; returns the code the slot
/// held (0 when none).
FailureCode takeProblem(ReceiveBuffer& buffer);

/// Takes the oldest waiting byte; the buffer must hold one.
std::uint8_t takeByte(ReceiveBuffer& buffer);

/// Drops the waiting bytes that had come by the mark, and the pending
/// problem when none came after it; returns how many bytes were dropped.
/// The bytes stored after the mark, and a problem that came with them,
/// stay.
std::size_t dropComeBy(ReceiveBuffer& buffer, ReceptionMark mark);

/// The periods of the PC clock that CTS and DSR get to be asserted. The
/// nominal wait is the larger of the two lines' 1000 ms; counted in steps
/// of 50 ms, shorter than the clock's period of about 55 ms, it comes to 20
/// periods, and setting the lowest bit (an odd count) makes it 21: about
/// 1.15 s, a margin over the nominal second.
constexpr int kModemLinePeriods = (1000 / 50) | 1;

/// What the link's caller does while the link holds it back, given when the
/// link is made. Every wait of the link, on the device or on the clock, runs
/// `betweenWaits` after each of its turns, so that a signal (SIGTERM, a
/// stop) or the caller's own reasons can end it however long the line holds
/// the caller; the waits that are only a matter of time sleep through
/// `sleepUntil`.
struct LinkWaits {
  /// Sleeps until the deadline on the monotonic clock, or less (the
  /// download stage's sleep also watches the keyboard). Plain sleepUntil
  /// when not given.
  std::function<void(std::int64_t deadlineNs)> sleepUntil;
  /// Looks at what must be seen in every wait; may end the run (throws).
  /// Nothing when not given.
  std::function<void()> betweenWaits;
};

/// What the reader thread and the caller share: every field is read and
/// written with `mutex` held, and by no one else.
struct SharedReception {
  std::mutex mutex;
  ReceiveBuffer buffer;
  ErrorCounters lastCounters;
  bool countersKept = false;  ///< the device keeps error counters
  bool deviceGone = false;    ///< the device went away after open
};

/// An open (or closed) COM port with its reader thread and receive state.
/// open, send and read raise their failure codes with fail(); the caller
/// runs them as steps. A device that goes away during the run makes the
/// next send, read or waitForInput raise 68. Destroying the link closes it,
/// so the unwinding of the end of the run gives the port back.
///
/// Threads: the caller's thread makes every call below. The reader thread,
/// started by open and joined by close, takes input from the port into
/// `shared`; everything else here is the caller's alone.
struct SerialLink {
  explicit SerialLink(LinkWaits waits = {});
  SerialLink(const SerialLink&) = delete;
  SerialLink& operator=(const SerialLink&) = delete;
  ~SerialLink() { close(); }

  /// Opens COM port n (1 to 4): 68 when the system has no usable device
  /// there, 24 when CTS and DSR are not both asserted within the modem-line
  /// wait, 7 when the system cannot start the reader thread (the port is
  /// released again on both). Starts background reception with an empty
  /// buffer.
  void open(int portNumber);

  /// Sends the bytes one by one, each after the modem-line wait (24) and no
  /// sooner than the line can carry it. An empty piece sends nothing and
  /// checks nothing.
  void send(std::span<const std::uint8_t> bytes);

  /// The bytes waiting now; never waits, never raises.
  std::size_t waitingCount();

  /// Takes exactly n bytes, oldest first, waiting for them as long as it
  /// takes. A pending receive problem (57 or 69) is raised before a byte is
  /// taken, and the bytes it spoiled are dropped (see ReceiveBuffer); a read
  /// of 0 bytes reports nothing. Its one caller, the download stage, asks
  /// only for what waitingCount has just said is waiting, so it never waits;
  /// should a caller ask for more, the wait looks at betweenWaits like every
  /// other, so a signal or the caller can still end it.
  std::vector<std::uint8_t> read(std::size_t n);

  /// Waits until a byte is waiting or the deadline on the monotonic clock
  /// has come, without spinning.
  void waitForInput(std::int64_t deadlineNs);

  /// Drops what had come in by the moment the last byte sent was handed to
  /// the device, line errors among it: none of it can answer that byte,
  /// which the other end did not have yet. What came after stays. More
  /// than 256 bytes unasked still raise 69. Returns how many bytes were
  /// dropped.
  std::size_t dropComeBeforeLastByte();

  /// Stops reception, drops DTR and RTS and gives the port back. Never
  /// raises; safe when not open.
  void close();

  const LinkWaits waits;
  /// The port as the causes of the link's failures name it, from open on:
  /// "COM1 (/dev/ttyUSB0)".
  std::string label;
  SerialPort port;
  std::thread reader;
  std::int64_t nextSendNs = 0;  ///< the earliest moment for the next byte
  /// Reception as the last byte sent was handed to the device.
  ReceptionMark lastByteMark;
  SharedReception shared;
};
