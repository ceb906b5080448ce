// The fake of clock.h: a clock that moves only when the code under test
// waits or the test moves it (fake_terminal.h).
#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>

#include "platform/clock.h"
#include "platform/fake_terminal.h"

namespace fake {
namespace {

std::atomic<std::int64_t> clockNs{kStartNs};

}  // namespace

// Gives the earliest event after `now`, or `limit` if none comes sooner. With now 100, limit 500
// and signals at 80 and 300 the result is 300; the one at 80 is past and does not count.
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

// A target beyond the limit throws, so a wait that nothing ends fails the test; one equal to it is
// allowed.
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

void resetClock() { clockNs = kStartNs; }

std::int64_t nowNs() { return clockNs.load(); }

void advanceClockTo(std::int64_t ns) {
  std::int64_t seen = clockNs.load();
  // A failed exchange reloads `seen`, so the loop ends once another thread has moved the clock to
  // `ns` or past it, and the clock never goes back here.
  while (ns > seen && !clockNs.compare_exchange_weak(seen, ns)) {
  }
}

void advanceClockBy(std::int64_t ns) { advanceClockTo(nowNs() + ns); }

}  // namespace fake

std::int64_t monotonicNs() { return fake::nowNs(); }

void sleepUntil(std::int64_t deadlineNs) {
  std::int64_t now = fake::nowNs();
  if (deadlineNs <= now) return;
  fake::waitUntil(fake::nextEventBefore(now, deadlineNs, false));
}
