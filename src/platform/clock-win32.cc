// The clock on Windows.
//
// Principles of operation. The monotonic time is QueryPerformanceCounter's.
// Sleeping is to an absolute deadline on that clock, through a timer of
// high resolution (timer-win32.h). The wait also ends when the wake event
// is set, so Ctrl+Break or a close is seen within one wait, as a signal is
// on Linux.
#include <windows.h>

#include <cstdint>
#include <mutex>

#include "platform/clock.h"
#include "platform/timer-win32.h"
#include "platform/wake-win32.h"

namespace {

constexpr std::int64_t kNsPerSecond = 1'000'000'000;

std::int64_t counterFrequency() {
  static const std::int64_t frequency = [] {
    LARGE_INTEGER value;
    QueryPerformanceFrequency(&value);
    return static_cast<std::int64_t>(value.QuadPart);
  }();
  return frequency;
}

/// The run's timer, the main thread's; other threads wait on timers of
/// their own. The lock keeps a stray second sleeper from resetting a timer
/// another thread waits on.
std::mutex& timerMutex() {
  static std::mutex mutex;
  return mutex;
}

DeadlineTimer& sleepTimer() {
  static DeadlineTimer timer;
  return timer;
}

}  // namespace

std::int64_t monotonicNs() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  const std::int64_t count = now.QuadPart;
  const std::int64_t frequency = counterFrequency();
  // Whole seconds apart from the rest, so that no product overflows.
  return count / frequency * kNsPerSecond +
         count % frequency * kNsPerSecond / frequency;
}

void sleepUntil(std::int64_t deadlineNs) {
  std::lock_guard lock(timerMutex());
  // When the wake event ends the wait, the caller looks at what came.
  sleepTimer().waitUntil(deadlineNs, wakeEvent());
}
