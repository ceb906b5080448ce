// A scripted serial device on the fake clock, for the tests: see
// fake_serial.h.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <limits>
#include <mutex>
#include <system_error>

#include "platform/clock.h"
#include "platform/fake_schedule.h"
#include "platform/fake_serial.h"
#include "platform/serial.h"

// Simulates one serial port in memory, with its events tied to times on the fake clock. The
// controls in namespace fake script it by queueing input, overruns, line changes or a
// disappearance in the shared Device, under its mutex. Calls such as open, write and flush run
// advance(), which moves deviceNs forward and wakes the waiters, while the reader's calls judge
// what is due by deviceNs alone. Queued input therefore becomes readable only once the caller has
// moved on, and settleSerialInput then holds the caller until the reader has caught up.
// SerialDevice is empty because its allocation only stands for an open port.
struct SerialDevice {};

namespace {

constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

/// A byte the tool's end receives, and when.
struct Incoming {
  std::int64_t atNs;
  ReceivedByte byte;
};

struct LineChange {
  std::int64_t atNs;
  bool cts;
  bool dsr;
};

/// The one fake device. Times are on the fake clock; deviceNs is that clock
/// as last seen by the tool's caller thread. The reader thread never reads
/// the clock: it sees the device as the caller last brought it up to date.
struct Device {
  std::mutex mutex;
  std::condition_variable changed;

  int presentPort = 1;
  int openError = 0;
  bool cts = true;
  bool dsr = true;
  std::vector<LineChange> lineChanges;
  fake::SerialPeer peer;
  std::deque<Incoming> incoming;  ///< ordered by time
  std::vector<std::int64_t> overrunsAt;
  std::uint64_t overruns = 0;
  bool countersKept = true;
  // Cleared by advance() when an overrun falls due, which wakes the reader even without input;
  // readErrorCounters sets it again.
  bool countersSeen = true;  ///< the reader has read the latest counters
  std::int64_t transmitNs = 0;
  // When the last byte written will have left the line; outputQueueLength derives the queue from
  // it.
  std::int64_t transmitterFreeNs = 0;
  std::int64_t vanishNs = kNever;
  // Set once a reader's call has returned EIO for the vanished device; settleSerialInput waits for
  // it, and the hang-up alone then no longer ends a reader's wait early.
  bool readerSawVanish = false;
  bool readerStopped = false;
  bool readerRefused = false;
  std::int64_t deviceNs = 0;
  std::vector<fake::SentByte> sent;
  fake::SerialSnapshot snapshot;
};

/// What blankNamedPortVariables answers.
std::vector<EnvironmentVariable>& blankNamed() {
  static std::vector<EnvironmentVariable> variables;
  return variables;
}

Device& device() {
  static Device instance;
  return instance;
}

// The device is already gone at vanishNs itself, so a byte due at that same instant is lost, as
// readableDue compares with a strict less-than.
bool vanished(const Device& d) { return d.deviceNs >= d.vanishNs; }

bool inputDue(const Device& d) {
  return !d.incoming.empty() && d.incoming.front().atNs <= d.deviceNs;
}

/// Input that the reader can still take: due, and from before the device
/// went away (what came after is lost with it).
bool readableDue(const Device& d) {
  return inputDue(d) && d.incoming.front().atNs < d.vanishNs;
}

/// Brings the device up to the caller's present time; with the lock held.
void advance(Device& d) {
  // The maximum keeps device time from running backwards.
  d.deviceNs = std::max(d.deviceNs, monotonicNs());
  std::erase_if(d.lineChanges, [&](const LineChange& change) {
    if (change.atNs > d.deviceNs) return false;
    d.cts = change.cts;
    d.dsr = change.dsr;
    return true;
  });
  std::erase_if(d.overrunsAt, [&](std::int64_t atNs) {
    if (atNs > d.deviceNs) return false;
    ++d.overruns;
    // Without counters readErrorCounters answers ENOTTY and could not set the flag again, so
    // clearing it here would leave settleSerialInput waiting for nothing.
    if (d.countersKept) d.countersSeen = false;
    return true;
  });
  d.changed.notify_all();
}

void dropDueInput(Device& d) {
  while (inputDue(d)) d.incoming.pop_front();
}

void schedule(Device& d, const fake::SerialDelivery& delivery) {
  // Time order matters because inputDue looks at the front entry alone: a later byte in front
  // would hide one already due.
  fake::insertInTimeOrder(
      d.incoming, Incoming{delivery.atNs, {delivery.byte, delivery.lineError}});
}

}  // namespace

namespace fake {

void setBlankNamedPortVariables(std::vector<EnvironmentVariable> variables) {
  blankNamed() = std::move(variables);
}

void resetSerial() {
  blankNamed().clear();
  Device& d = device();
  std::lock_guard lock(d.mutex);
  d.presentPort = 1;
  d.openError = 0;
  d.cts = d.dsr = true;
  d.lineChanges.clear();
  d.peer = nullptr;
  d.incoming.clear();
  d.overrunsAt.clear();
  d.overruns = 0;
  d.countersKept = true;
  d.countersSeen = true;
  d.transmitNs = 0;
  d.transmitterFreeNs = 0;
  d.vanishNs = kNever;
  d.readerSawVanish = false;
  d.readerStopped = false;
  d.readerRefused = false;
  // Assigned outright, since the maximum in advance() would keep a later time from before the
  // reset. A clock that is to be set back must be set back before this call.
  d.deviceNs = monotonicNs();
  d.sent.clear();
  d.snapshot = {};
}

void setSerialPort(int port) {
  std::lock_guard lock(device().mutex);
  device().presentPort = port;
}

void refuseSerialOpen(int error) {
  std::lock_guard lock(device().mutex);
  device().openError = error;
}

void refuseReaderThread() {
  std::lock_guard lock(device().mutex);
  device().readerRefused = true;
}

void setModemLines(bool cts, bool dsr) {
  std::lock_guard lock(device().mutex);
  device().cts = cts;
  device().dsr = dsr;
}

void scheduleModemLines(std::int64_t atNs, bool cts, bool dsr) {
  std::lock_guard lock(device().mutex);
  device().lineChanges.push_back({atNs, cts, dsr});
}

void setSerialPeer(SerialPeer peer) {
  std::lock_guard lock(device().mutex);
  device().peer = std::move(peer);
}

void deliverSerial(const std::vector<SerialDelivery>& bytes) {
  Device& d = device();
  std::lock_guard lock(d.mutex);
  for (const SerialDelivery& delivery : bytes) schedule(d, delivery);
  d.changed.notify_all();
}

void countOverrun(std::int64_t atNs) {
  std::lock_guard lock(device().mutex);
  device().overrunsAt.push_back(atNs);
}

void keepErrorCounters(bool kept) {
  std::lock_guard lock(device().mutex);
  device().countersKept = kept;
}

void setTransmitTime(std::int64_t perByteNs) {
  std::lock_guard lock(device().mutex);
  device().transmitNs = perByteNs;
}

// Wakes nobody by itself: a reader already waiting is notified when the caller next runs
// advance().
void vanishSerial(std::int64_t atNs) {
  std::lock_guard lock(device().mutex);
  device().vanishNs = atNs;
}

std::vector<SentByte> sentSerial() {
  std::lock_guard lock(device().mutex);
  return device().sent;
}

SerialSnapshot serialSnapshot() {
  std::lock_guard lock(device().mutex);
  return device().snapshot;
}

}  // namespace fake

std::string serialDevicePath(int port) { return defaultSerialDevicePath(port); }

std::vector<EnvironmentVariable> blankNamedPortVariables() {
  return blankNamed();
}

std::string defaultSerialDevicePath(int port) {
  return "fake-com" + std::to_string(port);
}

// The tests' device stands for one the user named.
bool serialDeviceNamed(int) { return true; }

int openSerial(const std::string& path, SerialPort& port) {
  // Must come before the lock is taken, because closeSerial locks the same non-recursive mutex.
  closeSerial(port);
  Device& d = device();
  std::lock_guard lock(d.mutex);
  advance(d);
  // Recorded before the checks, so that a refused open also shows which path was tried.
  d.snapshot.lastPath = path;
  if (d.presentPort == 0 || path != serialDevicePath(d.presentPort))
    return ENOENT;
  if (d.openError != 0) return d.openError;
  if (vanished(d)) return ENXIO;
  if (d.snapshot.open) return EBUSY;
  d.snapshot.open = true;
  d.snapshot.dtr = d.snapshot.rts = true;
  ++d.snapshot.opens;
  d.readerStopped = false;
  d.readerSawVanish = false;
  // Input due before the open is lost; bytes scheduled for later stay queued.
  dropDueInput(d);
  port.device = new SerialDevice;
  return 0;
}

void closeSerial(SerialPort& port) {
  if (!port.isOpen()) return;
  Device& d = device();
  std::lock_guard lock(d.mutex);
  d.snapshot.open = false;
  d.snapshot.dtr = d.snapshot.rts = false;
  ++d.snapshot.closes;
  delete std::exchange(port.device, nullptr);
  d.changed.notify_all();
}

int flushSerialInput(SerialPort&) {
  Device& d = device();
  std::lock_guard lock(d.mutex);
  advance(d);
  if (vanished(d)) return EIO;
  dropDueInput(d);
  return 0;
}

int readModemLines(SerialPort&, ModemLines& lines) {
  Device& d = device();
  std::lock_guard lock(d.mutex);
  advance(d);
  if (vanished(d)) return EIO;
  lines = {d.cts, d.dsr};
  return 0;
}

int outputQueueLength(SerialPort&, int& bytes) {
  Device& d = device();
  std::lock_guard lock(d.mutex);
  advance(d);
  bytes = 0;
  if (vanished(d)) return EIO;
  std::int64_t busyNs = d.transmitterFreeNs - d.deviceNs;
  // Rounds up, so a byte partly sent still counts: with 2000 ns per byte and 3000 ns left, (3000 +
  // 1999) / 2000 gives 2.
  if (busyNs > 0 && d.transmitNs > 0)
    bytes = static_cast<int>((busyNs + d.transmitNs - 1) / d.transmitNs);
  return 0;
}

int writeSerialByte(SerialPort&, std::uint8_t byte, bool& written) {
  Device& d = device();
  fake::SerialPeer peer;
  std::int64_t nowNs = 0;
  {
    std::lock_guard lock(d.mutex);
    advance(d);
    written = false;
    if (vanished(d)) return EIO;
    nowNs = d.deviceNs;
    d.sent.push_back({byte, nowNs});
    // Bytes go out back to back: at 2000 ns each, writes at 0 and 500 free the transmitter at 2000
    // and then 4000.
    d.transmitterFreeNs = std::max(d.transmitterFreeNs, nowNs) + d.transmitNs;
    // Copied under the lock, as the call below runs without it and setSerialPeer may replace the
    // original meanwhile.
    peer = d.peer;
  }
  written = true;
  if (!peer) return 0;
  // Called without the lock, so that the peer may use the fake's controls.
  std::vector<fake::SerialDelivery> answer = peer(byte, nowNs);
  std::lock_guard lock(d.mutex);
  for (const fake::SerialDelivery& delivery : answer) schedule(d, delivery);
  d.changed.notify_all();
  return 0;
}

// Ignores the deadline and does not advance the device, since the fake takes a byte at once
// whatever the queue length.
int waitSerialWritable(SerialPort&, std::int64_t) {
  Device& d = device();
  std::lock_guard lock(d.mutex);
  return vanished(d) ? EIO : 0;
}

int readSerial(SerialPort&, std::vector<ReceivedByte>& received) {
  Device& d = device();
  std::lock_guard lock(d.mutex);
  // Bytes from before the disappearance are handed over first; EIO comes only when none of them is
  // left.
  if (vanished(d) && !readableDue(d)) {
    d.readerSawVanish = true;
    d.changed.notify_all();
    return EIO;
  }
  while (readableDue(d)) {
    received.push_back(d.incoming.front().byte);
    d.incoming.pop_front();
  }
  d.changed.notify_all();
  return 0;
}

int readErrorCounters(SerialPort&, ErrorCounters& counters) {
  Device& d = device();
  std::lock_guard lock(d.mutex);
  if (vanished(d)) {
    d.readerSawVanish = true;
    d.changed.notify_all();
    return EIO;
  }
  if (!d.countersKept) return ENOTTY;
  counters = {};
  counters.overrun = d.overruns;
  d.countersSeen = true;
  d.changed.notify_all();
  return 0;
}

SerialWait waitSerialReadable(SerialPort&, std::int64_t timeoutNs) {
  Device& d = device();
  std::unique_lock lock(d.mutex);
  // The timeout runs in real time, not on the fake clock, so a reader with nothing to do really
  // sleeps here.
  d.changed.wait_for(lock, std::chrono::nanoseconds(timeoutNs), [&] {
    return d.readerStopped || readableDue(d) || !d.countersSeen ||
           (vanished(d) && !d.readerSawVanish);
  });
  // The order decides when several conditions hold: a stop beats waiting input, and input from
  // before the disappearance beats the hang-up.
  if (d.readerStopped) return SerialWait::kStopped;
  if (readableDue(d) || (!d.countersSeen && !vanished(d)))
    return SerialWait::kReadable;
  if (vanished(d)) return SerialWait::kHungUp;
  return SerialWait::kTimedOut;
}

void stopSerialReader(SerialPort&) {
  Device& d = device();
  std::lock_guard lock(d.mutex);
  d.readerStopped = true;
  d.changed.notify_all();
}

std::thread startReaderThread(std::function<void()> body) {
  bool refused = false;
  {
    std::lock_guard lock(device().mutex);
    refused = device().readerRefused;
  }
  if (refused) throw std::system_error(EAGAIN, std::generic_category());
  return std::thread(std::move(body));
}

void noteSerialInput(SerialPort&) {}

// Moves the fake clock to the next event or the deadline, whichever is first: with a deadline of
// 100, input at 40 and an overrun at 60, it sleeps until 40. Modem-line changes do not shorten the
// wait.
void waitSerialInput(SerialPort&, std::int64_t deadlineNs) {
  Device& d = device();
  std::int64_t untilNs = deadlineNs;
  {
    std::lock_guard lock(d.mutex);
    advance(d);
    for (const Incoming& in : d.incoming)
      if (in.atNs > d.deviceNs) untilNs = std::min(untilNs, in.atNs);
    // Needs no test against deviceNs, because advance() has just removed the overruns already due.
    for (std::int64_t atNs : d.overrunsAt) untilNs = std::min(untilNs, atNs);
    if (d.vanishNs > d.deviceNs) untilNs = std::min(untilNs, d.vanishNs);
  }
  // Sleeps after the lock is released, so the reader can use the device meanwhile.
  if (untilNs > monotonicNs()) sleepUntil(untilNs);
}

void settleSerialInput(SerialPort&) {
  Device& d = device();
  std::unique_lock lock(d.mutex);
  advance(d);
  // Waiting releases the mutex so the reader can work. The limit is ten real seconds, after which
  // the caller goes on with only a message on stderr.
  bool settled = d.changed.wait_for(lock, std::chrono::seconds(10), [&] {
    // A closed port or a stopped reader counts as settled, since no one may be left to take the
    // input. Otherwise the readable bytes, the counters and any disappearance must all have been
    // seen.
    return !d.snapshot.open || d.readerStopped ||
           (!readableDue(d) && (d.countersSeen || vanished(d)) &&
            (!vanished(d) || d.readerSawVanish));
  });
  if (!settled)
    std::fprintf(stderr, "fake serial: the reader did not take its input\n");
}
