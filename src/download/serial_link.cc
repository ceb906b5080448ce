#include "download/serial_link.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>

#include "base/pc_clock.h"
#include "download/port_refusal.h"
#include "platform/clock.h"
#include "platform/serial_refusal.h"
#include "platform/system_errors.h"
#include "platform/timer_slack.h"

void receiveByte(ReceiveBuffer& buffer, ReceivedByte byte) {
  if (byte.lineError) buffer.pending = failure::kDeviceIoError;
  if (buffer.count == kReceiveCapacity) {
    buffer.pending = failure::kReceiveOverflow;
    ++buffer.problems;
  } else {
    buffer.ring[(buffer.readPos + buffer.count) % kReceiveCapacity] =
        byte.value;
    ++buffer.count;
    ++buffer.stored;
  }
  if (byte.lineError) {
    buffer.spoiled = buffer.count;
    ++buffer.problems;
  }
}

void spoilWaiting(ReceiveBuffer& buffer, bool overflowInBatch) {
  buffer.spoiled = buffer.count;
  if (!overflowInBatch) buffer.pending = failure::kDeviceIoError;
  ++buffer.problems;
}

FailureCode takeProblem(ReceiveBuffer& buffer) {
  while (buffer.spoiled > 0) takeByte(buffer);
  FailureCode code = buffer.pending;
  buffer.pending = 0;
  return code;
}

std::uint8_t takeByte(ReceiveBuffer& buffer) {
  std::uint8_t byte = buffer.ring[buffer.readPos];
  buffer.readPos = (buffer.readPos + 1) % kReceiveCapacity;
  --buffer.count;
  if (buffer.spoiled > 0) --buffer.spoiled;
  return byte;
}

std::size_t dropComeBy(ReceiveBuffer& buffer, ReceptionMark mark) {
  // The bytes stored after the mark are the newest that wait.
  const std::uint64_t later =
      std::min<std::uint64_t>(buffer.count, buffer.stored - mark.stored);
  const std::size_t dropped = buffer.count - static_cast<std::size_t>(later);
  for (std::size_t i = 0; i < dropped; ++i) takeByte(buffer);
  // A problem that came by the mark spoiled only bytes of that time, which
  // are gone now.
  if (buffer.problems == mark.problems) {
    buffer.pending = 0;
    buffer.spoiled = 0;
  }
  return dropped;
}

namespace {

/// The caller's waits, with a plain sleep and nothing between the turns
/// where the caller gave none.
LinkWaits completed(LinkWaits waits) {
  if (!waits.sleepUntil)
    waits.sleepUntil = [](std::int64_t deadlineNs) { sleepUntil(deadlineNs); };
  if (!waits.betweenWaits) waits.betweenWaits = [] {};
  return waits;
}

/// Sleeps to the deadline, looking at betweenWaits after each turn.
void sleepTo(SerialLink& link, std::int64_t deadlineNs) {
  while (monotonicNs() < deadlineNs) {
    link.waits.sleepUntil(deadlineNs);
    link.waits.betweenWaits();
  }
}

bool isGoneError(int error) {
  return error == EIO || error == ENXIO || error == ENODEV;
}

/// The cause of a device that went away after open, with what the system
/// said when it did, where the caller's thread saw it.
[[noreturn]] void failGone(const SerialLink& link, int error = 0) {
  std::string cause = link.label + ": the device went away";
  if (error != 0) cause += " (" + systemErrorText(error) + ")";
  fail(failure::kDeviceUnavailable,
       cause + ": check the adapter's plug and the cable");
}

/// The device refused an operation after open: it has gone (or is no longer
/// usable, which the user can only mend the same way).
[[noreturn]] void deviceLost(SerialLink& link, int error) {
  {
    std::lock_guard lock(link.shared.mutex);
    link.shared.deviceGone = true;
  }
  failGone(link, error);
}

void raiseIfGone(SerialLink& link) {
  std::lock_guard lock(link.shared.mutex);
  if (link.shared.deviceGone) failGone(link);
}

/// What came in that the caller cannot take: a line error (57) or more
/// than the buffer holds (69).
[[noreturn]] void failReceived(const SerialLink& link, FailureCode code) {
  fail(code,
       link.label + (code == failure::kReceiveOverflow
                         ? ": more than " + std::to_string(kReceiveCapacity) +
                               " bytes arrived unasked (is something else "
                               "talking on this line?)"
                         : ": what came in had line errors again and again "
                           "(framing errors, breaks or overruns): check the "
                           "cable, and that the terminal sends at 4800 bit/s "
                           "8N1"));
}

/// The modem lines that the terminal did not assert, and what to do about
/// a cable that lacks them.
std::string missingLinesCause(const SerialLink& link, const ModemLines& lines) {
  const bool both = !lines.cts && !lines.dsr;
  const std::int64_t hundredths =
      (ticksToNs(kModemLinePeriods) + 5'000'000) / 10'000'000;
  std::string waited = std::to_string(hundredths / 100) + "." +
                       std::to_string(hundredths % 100 / 10) +
                       std::to_string(hundredths % 10) + " s";
  return link.label + ": the terminal did not assert " +
         (both        ? "CTS and DSR"
          : lines.cts ? "DSR"
                      : "CTS") +
         " in " + waited +
         ": most likely the cable or the adapter does not carry " +
         (both ? "them" : "it") + " (link " +
         (both        ? "RTS to CTS and DTR to DSR"
          : lines.cts ? "DTR to DSR"
                      : "RTS to CTS") +
         " in the PC's connector where it does not), or the terminal is off";
}

void requireOpen(SerialLink& link) {
  if (!link.port.isOpen()) fail(failure::kNotOpen);
}

/// CTS and DSR both asserted: checked at once, then at the start of each
/// period of the PC clock; 24 after 21 periods without them.
void waitForModemLines(SerialLink& link) {
  std::int64_t startNs = monotonicNs();
  for (int period = 0;; ++period) {
    ModemLines lines;
    if (int error = readModemLines(link.port, lines)) deviceLost(link, error);
    if (lines.cts && lines.dsr) return;
    if (period == kModemLinePeriods) {
      fail(failure::kDeviceTimeout, missingLinesCause(link, lines));
    }
    sleepTo(link, startNs + ticksToNs(period + 1));
  }
}

/// Holds the byte back until one byte time after the previous one and until
/// the driver has sent everything before it, so that the tool never runs
/// ahead of the line (a drain per byte would cost a USB round trip).
void waitForLineTime(SerialLink& link) {
  sleepTo(link, link.nextSendNs);
  for (;;) {
    int queued = 0;
    if (int error = outputQueueLength(link.port, queued)) {
      deviceLost(link, error);
    }
    if (queued <= 0) return;
    link.waits.sleepUntil(monotonicNs() + queued * kByteTimeNs);
    link.waits.betweenWaits();
  }
}

void writeOneByte(SerialLink& link, std::uint8_t byte) {
  for (;;) {
    bool written = false;
    if (int error = writeSerialByte(link.port, byte, written)) {
      deviceLost(link, error);
    }
    if (written) break;
    if (int error =
            waitSerialWritable(link.port, monotonicNs() + ticksToNs(1))) {
      deviceLost(link, error);
    }
    link.waits.betweenWaits();
  }
  // The next byte's moment follows this one's by deadline, so the pace does
  // not drift; after falling behind by more than a byte it starts afresh.
  std::int64_t nowNs = monotonicNs();
  if (nowNs - link.nextSendNs > kByteTimeNs) link.nextSendNs = nowNs;
  link.nextSendNs += kByteTimeNs;
}

/// Reads what the device holds into the buffer. Called by the reader thread
/// with the shared mutex held from before the first read until what it gave
/// is stored: the fake device's settleSerialInput relies on that (serial.h).
/// Returns false when the device has gone.
bool takeInput(SerialLink& link, bool& tookSome) {
  SharedReception& shared = link.shared;
  std::vector<ReceivedByte> received;
  if (readSerial(link.port, received) != 0) return false;
  bool discarded = false;  ///< this batch overflowed the buffer (69)
  for (ReceivedByte byte : received) {
    discarded |= shared.buffer.count == kReceiveCapacity;
    receiveByte(shared.buffer, byte);
  }
  tookSome = !received.empty();
  if (shared.countersKept) {
    ErrorCounters counters;
    int error = readErrorCounters(link.port, counters);
    if (error != 0) {
      if (isGoneError(error)) return false;
      shared.countersKept = false;
    } else {
      // The counters tell that a line error came by the end of this batch,
      // not where.
      const ErrorCounters& last = shared.lastCounters;
      if (counters.frame > last.frame || counters.overrun > last.overrun ||
          counters.bufferOverrun > last.bufferOverrun)
        spoilWaiting(shared.buffer, discarded);
      shared.lastCounters = counters;
    }
  }
  return true;
}

/// The reader thread: waits in poll, appends what came, and stops when the
/// link closes (stopSerialReader) or the device goes away.
void receiveLoop(SerialLink& link) {
  constexpr std::int64_t kWaitNs = 100'000'000;
  for (;;) {
    SerialWait wait = waitSerialReadable(link.port, kWaitNs);
    if (wait == SerialWait::kStopped) return;
    bool tookSome = false;
    bool gone = false;
    {
      std::lock_guard lock(link.shared.mutex);
      gone = !takeInput(link, tookSome) || wait == SerialWait::kHungUp;
      if (gone) link.shared.deviceGone = true;
    }
    if (tookSome || gone) noteSerialInput(link.port);
    if (gone) return;
  }
}

}  // namespace

SerialLink::SerialLink(LinkWaits callerWaits)
    : waits(completed(std::move(callerWaits))) {}

void SerialLink::open(int portNumber) {
  // The sleeps to each byte's moment must end on time: beside a slow
  // modem-line query there is little of the byte time to spare.
  keepSleepsPunctual();
  SerialPort opened;
  std::string device = serialDevicePath(portNumber);
  label = portLabel(portNumber, device);
  if (int error = openSerial(device, opened)) {
    fail(failure::kDeviceUnavailable,
         portRefusalCause(portNumber, device, serialDeviceNamed(portNumber),
                          error, lookIntoSerialRefusal(device, error)));
  }
  port = std::move(opened);
  try {
    waitForModemLines(*this);
  } catch (const Failure&) {
    closeSerial(port);
    throw;
  }
  // What came before this moment is not the terminal's answer to us.
  if (int error = flushSerialInput(port)) {
    closeSerial(port);
    fail(failure::kDeviceUnavailable, label + ": " + systemErrorText(error));
  }
  {
    std::lock_guard lock(shared.mutex);
    shared.buffer = {};
    shared.deviceGone = false;
    shared.countersKept = readErrorCounters(port, shared.lastCounters) == 0;
  }
  nextSendNs = 0;
  lastByteMark = {};
  try {
    reader = startReaderThread([this] { receiveLoop(*this); });
  } catch (const std::system_error&) {
    closeSerial(port);
    // The system lacks the resources.
    fail(failure::kOutOfMemory,
         label +
             ": the system could not start the thread that receives "
             "from the port: close other programs and run it again");
  }
}

void SerialLink::send(std::span<const std::uint8_t> bytes) {
  for (std::uint8_t byte : bytes) {
    requireOpen(*this);
    raiseIfGone(*this);
    waitForModemLines(*this);
    waitForLineTime(*this);
    settleSerialInput(port);
    {
      std::lock_guard lock(shared.mutex);
      lastByteMark = markOf(shared.buffer);
    }
    writeOneByte(*this, byte);
  }
}

std::size_t SerialLink::waitingCount() {
  if (!port.isOpen()) return 0;
  settleSerialInput(port);
  std::lock_guard lock(shared.mutex);
  return shared.buffer.count;
}

std::vector<std::uint8_t> SerialLink::read(std::size_t n) {
  std::vector<std::uint8_t> bytes;
  if (n == 0) return bytes;
  requireOpen(*this);
  bytes.reserve(n);
  settleSerialInput(port);
  for (;;) {
    {
      std::lock_guard lock(shared.mutex);
      while (bytes.size() < n) {
        if (FailureCode code = takeProblem(shared.buffer)) {
          failReceived(*this, code);
        }
        if (shared.buffer.count == 0) break;
        bytes.push_back(takeByte(shared.buffer));
      }
      if (bytes.size() == n) return bytes;
      if (shared.deviceGone) failGone(*this);
    }
    waitSerialInput(port, monotonicNs() + ticksToNs(1));
    waits.betweenWaits();
    settleSerialInput(port);
  }
}

void SerialLink::waitForInput(std::int64_t deadlineNs) {
  requireOpen(*this);
  for (;;) {
    settleSerialInput(port);
    {
      std::lock_guard lock(shared.mutex);
      if (shared.buffer.count > 0) return;
      if (shared.deviceGone) failGone(*this);
    }
    if (monotonicNs() >= deadlineNs) return;
    waitSerialInput(port, deadlineNs);
    waits.betweenWaits();
  }
}

std::size_t SerialLink::dropComeBeforeLastByte() {
  requireOpen(*this);
  settleSerialInput(port);
  std::lock_guard lock(shared.mutex);
  if (shared.buffer.pending == failure::kReceiveOverflow) {
    takeProblem(shared.buffer);
    failReceived(*this, failure::kReceiveOverflow);
  }
  return dropComeBy(shared.buffer, lastByteMark);
}

void SerialLink::close() {
  if (!port.isOpen()) return;
  stopSerialReader(port);
  if (reader.joinable()) reader.join();
  closeSerial(port);
  std::lock_guard lock(shared.mutex);
  shared.buffer = {};
}
