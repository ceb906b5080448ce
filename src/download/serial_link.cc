#include "download/serial_link.h"

#include <cerrno>

#include "console/pc_clock.h"
#include "download/port_refusal.h"
#include "platform/clock.h"
#include "platform/serial_refusal.h"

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

void receiveByte(ReceiveBuffer& buffer, ReceivedByte byte) {
  if (byte.lineError) buffer.pending = failure::kDeviceIoError;
  if (buffer.count == kReceiveCapacity) {
    buffer.pending = failure::kReceiveOverflow;
    return;
  }
  buffer.ring[(buffer.readPos + buffer.count) % kReceiveCapacity] = byte.value;
  ++buffer.count;
}

std::uint8_t takeByte(ReceiveBuffer& buffer) {
  std::uint8_t byte = buffer.ring[buffer.readPos];
  buffer.readPos = (buffer.readPos + 1) % kReceiveCapacity;
  --buffer.count;
  return byte;
}

namespace {

void betweenWaits(SerialLink& link) {
  if (link.betweenWaits) link.betweenWaits();
}

bool isGoneError(int error) {
  return error == EIO || error == ENXIO || error == ENODEV;
}

/// The device refused an operation after open: it has gone (or is no longer
/// usable, which the user can only mend the same way).
[[noreturn]] void deviceLost(SerialLink& link) {
  {
    std::lock_guard lock(link.mutex);
    link.deviceGone = true;
  }
  fail(failure::kDeviceUnavailable);
}

void raiseIfGone(SerialLink& link) {
  std::lock_guard lock(link.mutex);
  if (link.deviceGone) fail(failure::kDeviceUnavailable);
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
    if (readModemLines(link.port, lines) != 0) deviceLost(link);
    if (lines.cts && lines.dsr) return;
    if (period == kModemLinePeriods) fail(failure::kDeviceTimeout);
    std::int64_t nextNs = startNs + ticksToNs(period + 1);
    while (monotonicNs() < nextNs) {
      sleepUntil(nextNs);
      betweenWaits(link);
    }
  }
}

/// Holds the byte back until one byte time after the previous one and until
/// the driver has sent everything before it, so that the tool never runs
/// ahead of the line (a drain per byte would cost a USB round trip).
void waitForLineTime(SerialLink& link) {
  while (monotonicNs() < link.nextSendNs) sleepUntil(link.nextSendNs);
  for (;;) {
    int queued = 0;
    if (outputQueueLength(link.port, queued) != 0) deviceLost(link);
    if (queued <= 0) return;
    sleepUntil(monotonicNs() + queued * kByteTimeNs);
    betweenWaits(link);
  }
}

void writeOneByte(SerialLink& link, std::uint8_t byte) {
  for (;;) {
    bool written = false;
    if (writeSerialByte(link.port, byte, written) != 0) deviceLost(link);
    if (written) break;
    if (waitSerialWritable(link.port, monotonicNs() + ticksToNs(1)) != 0)
      deviceLost(link);
    betweenWaits(link);
  }
  // The next byte's moment follows this one's by deadline, so the pace does
  // not drift; after falling behind by more than a byte it starts afresh.
  std::int64_t nowNs = monotonicNs();
  if (nowNs - link.nextSendNs > kByteTimeNs) link.nextSendNs = nowNs;
  link.nextSendNs += kByteTimeNs;
}

/// Reads what the device holds into the buffer; with the link's mutex held.
/// Returns false when the device has gone.
bool takeInput(SerialLink& link, bool& tookSome) {
  std::uint8_t marked[512];
  std::vector<ReceivedByte> decoded;
  bool discarded = false;  ///< this batch overflowed the buffer (69)
  for (;;) {
    std::size_t got = 0;
    int error = readSerial(link.port, marked, sizeof marked, got);
    if (error != 0) return false;
    if (got == 0) break;
    decoded.clear();
    decodeMarked(link.decoder, std::span(marked, got), decoded);
    for (ReceivedByte byte : decoded) {
      discarded |= link.buffer.count == kReceiveCapacity;
      receiveByte(link.buffer, byte);
    }
    tookSome = true;
    if (got < sizeof marked) break;
  }
  if (link.countersKept) {
    ErrorCounters counters;
    int error = readErrorCounters(link.port, counters);
    if (error != 0) {
      if (isGoneError(error)) return false;
      link.countersKept = false;
    } else {
      // The counters tell that a line error came in this batch, not where:
      // an overflow of the same batch may have been the later problem, and
      // it is the one that must not be lost.
      bool lineError = counters.frame > link.lastCounters.frame ||
                       counters.overrun > link.lastCounters.overrun ||
                       counters.bufferOverrun > link.lastCounters.bufferOverrun;
      if (lineError && !discarded)
        link.buffer.pending = failure::kDeviceIoError;
      link.lastCounters = counters;
    }
  }
  return true;
}

/// The reader thread: waits in poll, appends what came, and stops when the
/// link closes or the device goes away.
void receiveLoop(SerialLink& link) {
  constexpr std::int64_t kWaitNs = 100'000'000;
  while (!link.stopping) {
    SerialWait wait = waitSerialReadable(link.port, kWaitNs);
    if (wait == SerialWait::kStopped) return;
    bool tookSome = false;
    bool gone = false;
    {
      std::lock_guard lock(link.mutex);
      gone = !takeInput(link, tookSome) || wait == SerialWait::kHungUp;
      if (gone) link.deviceGone = true;
    }
    if (tookSome || gone) noteSerialInput(link.port);
    if (gone) return;
  }
}

}  // namespace

void SerialLink::open(int portNumber) {
  SerialPort opened;
  std::string device = serialDevicePath(portNumber);
  if (int error = openSerial(device, opened)) {
    fail(failure::kDeviceUnavailable,
         portRefusalCause(portNumber, device, error,
                          lookIntoSerialRefusal(device, error)));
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
    fail(failure::kDeviceUnavailable,
         portLabel(portNumber, device) + ": " + systemReason(error));
  }
  buffer = {};
  decoder = {};
  deviceGone = false;
  nextSendNs = 0;
  countersKept = readErrorCounters(port, lastCounters) == 0;
  stopping = false;
  reader = startReaderThread([this] { receiveLoop(*this); });
}

void SerialLink::send(std::span<const std::uint8_t> bytes) {
  for (std::uint8_t byte : bytes) {
    requireOpen(*this);
    raiseIfGone(*this);
    waitForModemLines(*this);
    waitForLineTime(*this);
    writeOneByte(*this, byte);
  }
}

std::size_t SerialLink::waitingCount() {
  if (!port.isOpen()) return 0;
  settleSerialInput(port);
  std::lock_guard lock(mutex);
  return buffer.count;
}

std::vector<std::uint8_t> SerialLink::read(std::size_t n) {
  std::vector<std::uint8_t> bytes;
  if (n == 0) return bytes;
  requireOpen(*this);
  bytes.reserve(n);
  settleSerialInput(port);
  for (;;) {
    {
      std::lock_guard lock(mutex);
      while (bytes.size() < n) {
        if (buffer.pending != 0) {
          FailureCode code = buffer.pending;
          buffer.pending = 0;
          fail(code);
        }
        if (buffer.count == 0) break;
        bytes.push_back(takeByte(buffer));
      }
      if (bytes.size() == n) return bytes;
      if (deviceGone) fail(failure::kDeviceUnavailable);
    }
    waitSerialInput(port, monotonicNs() + ticksToNs(1));
    settleSerialInput(port);
  }
}

void SerialLink::waitForInput(std::int64_t deadlineNs) {
  requireOpen(*this);
  for (;;) {
    settleSerialInput(port);
    {
      std::lock_guard lock(mutex);
      if (buffer.count > 0) return;
      if (deviceGone) fail(failure::kDeviceUnavailable);
    }
    if (monotonicNs() >= deadlineNs) return;
    waitSerialInput(port, deadlineNs);
  }
}

void SerialLink::close() {
  if (!port.isOpen()) return;
  stopping = true;
  stopSerialReader(port);
  if (reader.joinable()) reader.join();
  closeSerial(port);
  std::lock_guard lock(mutex);
  buffer = {};
  decoder = {};
}
