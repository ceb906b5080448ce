// The fake of terminal.h: see fake_terminal.h.
#include <algorithm>
#include <utility>

#include "platform/fake_schedule.h"
#include "platform/fake_terminal.h"
#include "platform/terminal.h"

namespace fake {
namespace {

/// Appends the keys of a script's text: a 0 takes the byte after it along.
void appendKeys(std::string_view typed, std::deque<Key>& keys) {
  for (std::size_t at = 0; at < typed.size(); ++at) {
    // A 0 that is the last byte has nothing to take along and becomes a key of its own. The bytes
    // 'a', 0, 72 give two keys: "a" and the pair 0, 72.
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
    // An entry with no keys is still removed once due, but does not count as input, so readKeys
    // can report kNone after taking it.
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

// Only looks: the due entry stays queued for takeDueInput, so a sleep that ends with kInput loses
// no key.
bool inputDue() {
  std::lock_guard lock(terminalMutex());
  auto& queue = terminal().input;
  return !queue.empty() && queue.front().atNs <= nowNs();
}

bool inputHasEnded() {
  std::lock_guard lock(terminalMutex());
  // Input still scripted for a later moment holds the end back, even when inputEnds is already
  // set.
  return terminal().input.empty() && terminal().inputEnds;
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
    // The inner block releases the mutex before the clock is reset.
    std::lock_guard lock(terminalMutex());
    terminal() = Terminal{};
  }
  resetClock();
}

std::string SentFrame::rowText(int number) const {
  // Rows count from 1 and the cells lie row after row: with 80 columns, row 2 starts at cell 80.
  auto start = cells.begin() + std::ptrdiff_t{number - 1} * cols;
  std::string text(start, start + cols);
  // For a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text is
  // erased.
  text.erase(std::min(text.find_last_not_of(' ') + 1, text.size()));
  return text;
}

// Looks at one row at a time, without its trailing blanks: text that runs on into the next row is
// not found.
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
  // The braces build the string from two chars; a literal starting with 0 would be read as an
  // empty C string.
  return std::string{'\0', static_cast<char>(scanCode)};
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
  // Keeps the moment of the first bell only; a negative value means none has rung yet.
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

// The fake's window stays when the run ends; what was written before the
// end is kept for the tests.
void holdWindowForReader() {
  std::lock_guard lock(fake::terminalMutex());
  fake::terminal().diagnosticsBeforeHold = fake::terminal().diagnostics;
  ++fake::terminal().holds;
}

std::string_view largerWindowAdvice() {
  return fake::terminal().largerWindowAdvice;
}

InputStatus readKeys(std::deque<Key>& keys, std::int64_t waitNs) {
  if (fake::takeDueInput(keys)) return InputStatus::kSome;
  // Asked after the due keys are taken, so the last keys are handed over before the end is
  // reported.
  if (fake::inputHasEnded()) return InputStatus::kEnded;
  if (waitNs <= 0) return InputStatus::kNone;
  std::int64_t now = fake::nowNs();
  // Waits once at most. If something other than keys ends the wait, the caller gets kNone before
  // its full time is up.
  fake::waitUntil(fake::nextEventBefore(now, now + waitNs, true));
  if (fake::takeDueInput(keys)) return InputStatus::kSome;
  return InputStatus::kNone;
}

SleepEnd sleepUntilInput(std::int64_t deadlineNs) {
  // Ended input counts as input here; the next readKeys then returns kEnded.
  if (fake::inputDue() || fake::inputHasEnded()) return SleepEnd::kInput;
  std::int64_t now = fake::nowNs();
  if (deadlineNs > now)
    fake::waitUntil(fake::nextEventBefore(now, deadlineNs, true));
  // Asked before the deadline, so keys due exactly at deadlineNs give kInput.
  if (fake::inputDue()) return SleepEnd::kInput;
  if (fake::nowNs() >= deadlineNs) return SleepEnd::kDeadline;
  return SleepEnd::kSignal;  // a scripted signal's moment came first
}
