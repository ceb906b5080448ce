// The fake of terminal.h: see fake_terminal.h.
#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <utility>

#include "platform/clock.h"
#include "platform/fake_schedule.h"
#include "platform/fake_terminal.h"
#include "platform/signals.h"
#include "platform/terminal.h"

namespace fake {
namespace {

std::atomic<std::int64_t> clockNs{kStartNs};

/// The earliest time after `now` at which something scripted happens;
/// `limit` when nothing does before it.
std::int64_t nextEventBefore(std::int64_t now, std::int64_t limit,
                             bool inputWakes) {
  std::int64_t next = limit;
  auto consider = [&](std::int64_t at) {
    if (at > now) next = std::min(next, at);
  };
  std::lock_guard lock(terminalMutex());
  for (auto& signal : terminal().signals) consider(signal.atNs);
  if (inputWakes) {
    for (auto& input : terminal().input) consider(input.atNs);
  }
  return next;
}

/// Advances the clock for a wait of the code under test, refusing to run
/// past the test's limit.
void waitUntil(std::int64_t target) {
  std::int64_t limit;
  {
    std::lock_guard lock(terminalMutex());
    limit = terminal().clockLimitNs;
  }
  if (target > limit) {
    throw std::logic_error("fake clock: a wait ran past the test's limit");
  }
  advanceClockTo(target);
}

/// Appends the keys of a script's text: a 0 takes the byte after it along.
void appendKeys(std::string_view typed, std::deque<Key>& keys) {
  for (std::size_t at = 0; at < typed.size(); ++at) {
    bool scanCode = typed[at] == '\0' && at + 1 < typed.size();
    keys.push_back(Key(typed.substr(at, scanCode ? 2 : 1)));
    if (scanCode) ++at;
  }
}

/// Appends the keys that are due; true when there were any.
bool takeDueInput(std::deque<Key>& keys) {
  std::lock_guard lock(terminalMutex());
  auto& queue = terminal().input;
  bool got = false;
  while (!queue.empty() && queue.front().atNs <= nowNs()) {
    got = got || !queue.front().keys.empty();
    appendKeys(queue.front().keys, keys);
    queue.erase(queue.begin());
  }
  return got;
}

SentFrame copyOf(const Frame& frame) {
  return SentFrame{.atNs = nowNs(),
                   .rows = frame.rows,
                   .cols = frame.cols,
                   .cells = {frame.cells.begin(), frame.cells.end()},
                   .row = frame.row,
                   .col = frame.col,
                   .cursorShown = frame.cursorShown,
                   .clearFirst = frame.clearFirst,
                   .charset = frame.charset,
                   .bell = frame.bell,
                   .bellTone = frame.bellTone,
                   .endLine = frame.endLine};
}

bool inputDue() {
  std::lock_guard lock(terminalMutex());
  auto& queue = terminal().input;
  return !queue.empty() && queue.front().atNs <= nowNs();
}

bool inputHasEnded() {
  std::lock_guard lock(terminalMutex());
  return terminal().input.empty() && terminal().inputEnds;
}

void merge(PendingSignals& into, const PendingSignals& from) {
  into.interrupt = into.interrupt || from.interrupt;
  if (from.terminate && !into.terminate) into.terminatedBy = from.terminatedBy;
  into.terminate = into.terminate || from.terminate;
  into.stop = into.stop || from.stop;
  into.resume = into.resume || from.resume;
}

}  // namespace

Terminal& terminal() {
  static Terminal record;
  return record;
}

std::mutex& terminalMutex() {
  static std::mutex mutex;
  return mutex;
}

void resetTerminal() {
  {
    std::lock_guard lock(terminalMutex());
    terminal() = Terminal{};
  }
  clockNs = kStartNs;
}

std::int64_t nowNs() { return clockNs.load(); }

void advanceClockTo(std::int64_t ns) {
  std::int64_t seen = clockNs.load();
  while (ns > seen && !clockNs.compare_exchange_weak(seen, ns)) {
  }
}

void advanceClockBy(std::int64_t ns) { advanceClockTo(nowNs() + ns); }

std::string SentFrame::rowText(int number) const {
  auto start = cells.begin() + (number - 1) * cols;
  std::string text(start, start + cols);
  text.erase(std::min(text.find_last_not_of(' ') + 1, text.size()));
  return text;
}

bool SentFrame::shows(std::string_view text) const {
  for (int number = 1; number <= rows; ++number) {
    if (rowText(number).find(text) != std::string::npos) return true;
  }
  return false;
}

void typeAt(std::int64_t atNs, std::string keys) {
  std::lock_guard lock(terminalMutex());
  insertInTimeOrder(terminal().input, ScriptedInput{atNs, std::move(keys)});
}

void type(std::string keys) { typeAt(nowNs(), std::move(keys)); }

std::string scanKey(int scanCode) {
  return std::string{'\0', static_cast<char>(scanCode)};
}

void signalAt(std::int64_t atNs, PendingSignals signals) {
  std::lock_guard lock(terminalMutex());
  insertInTimeOrder(terminal().signals, ScriptedSignals{atNs, signals});
}

}  // namespace fake

TerminalFacts takeTerminal() {
  std::lock_guard lock(fake::terminalMutex());
  auto& record = fake::terminal();
  ++record.takes;
  record.taken = true;
  return record.facts;
}

void giveTerminalBack() {
  std::lock_guard lock(fake::terminalMutex());
  ++fake::terminal().givesBack;
  fake::terminal().taken = false;
}

void takeTerminalAgain() {
  std::lock_guard lock(fake::terminalMutex());
  ++fake::terminal().takesAgain;
  fake::terminal().taken = true;
}

void showFrame(const Frame& frame) {
  std::lock_guard lock(fake::terminalMutex());
  auto& record = fake::terminal();
  record.frames.push_back(fake::copyOf(frame));
  if (record.bellNs < 0 && frame.bell) record.bellNs = fake::nowNs();
}

void writeLines(std::string_view lines) {
  std::lock_guard lock(fake::terminalMutex());
  fake::terminal().lines += lines;
}

void writeDiagnostics(std::string_view bytes) {
  std::lock_guard lock(fake::terminalMutex());
  fake::terminal().diagnostics += bytes;
}

// The fake's window stays when the run ends.
void holdWindowForReader() {}

InputStatus readKeys(std::deque<Key>& keys, std::int64_t waitNs) {
  if (fake::takeDueInput(keys)) return InputStatus::kSome;
  if (fake::inputHasEnded()) return InputStatus::kEnded;
  if (waitNs <= 0) return InputStatus::kNone;
  std::int64_t now = fake::nowNs();
  fake::waitUntil(fake::nextEventBefore(now, now + waitNs, true));
  if (fake::takeDueInput(keys)) return InputStatus::kSome;
  return InputStatus::kNone;
}

SleepEnd sleepUntilInput(std::int64_t deadlineNs) {
  if (fake::inputDue() || fake::inputHasEnded()) return SleepEnd::kInput;
  std::int64_t now = fake::nowNs();
  if (deadlineNs > now)
    fake::waitUntil(fake::nextEventBefore(now, deadlineNs, true));
  if (fake::inputDue()) return SleepEnd::kInput;
  if (fake::nowNs() >= deadlineNs) return SleepEnd::kDeadline;
  return SleepEnd::kSignal;  // a scripted signal's moment came first
}

std::int64_t monotonicNs() { return fake::nowNs(); }

void sleepUntil(std::int64_t deadlineNs) {
  std::int64_t now = fake::nowNs();
  if (deadlineNs <= now) return;
  fake::waitUntil(fake::nextEventBefore(now, deadlineNs, false));
}

void installSignalFlags() {
  std::lock_guard lock(fake::terminalMutex());
  ++fake::terminal().signalInstalls;
}

void restoreSignals() {
  std::lock_guard lock(fake::terminalMutex());
  ++fake::terminal().signalRestores;
}

PendingSignals takePendingSignals() {
  std::lock_guard lock(fake::terminalMutex());
  auto& record = fake::terminal();
  while (!record.signals.empty() &&
         record.signals.front().atNs <= fake::nowNs()) {
    fake::merge(record.pending, record.signals.front().signals);
    record.signals.erase(record.signals.begin());
  }
  return std::exchange(record.pending, PendingSignals{});
}

void stopProcess() {
  std::lock_guard lock(fake::terminalMutex());
  ++fake::terminal().stops;
  // The SIGCONT that let the process go on again.
  fake::terminal().pending.resume = true;
}
