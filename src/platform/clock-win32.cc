// The clock on Windows.
//
// Principles of operation. The monotonic time is QueryPerformanceCounter's.
// Sleeping is to an absolute deadline on that clock, with a waitable timer
// of high resolution: the system's default timer tick of 15.6 ms would
// spoil both the 2.083 ms pace of the line's bytes and the PC clock's ticks.
// Where the system has no high-resolution timer (before Windows 10 1803),
// an ordinary one is used with the timer resolution raised to 1 ms for the
// run. The wait also ends when the wake event is set, so Ctrl+Break or a
// close is seen within one wait, as a signal is on Linux.
#include <windows.h>

#include <cstdint>
#include <mutex>

#include "platform/clock.h"
#include "platform/wake-win32.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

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

/// The run's timer. A process-wide resolution of 1 ms, where it had to be
/// asked for, is given back when the process ends.
struct SleepTimer {
  HANDLE handle = nullptr;
  bool raisedResolution = false;

  SleepTimer() {
    handle = CreateWaitableTimerExW(nullptr, nullptr,
                                    CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                    TIMER_ALL_ACCESS);
    if (handle == nullptr) {
      handle = CreateWaitableTimerW(nullptr, TRUE, nullptr);
      raisedResolution = timeBeginPeriod(1) == TIMERR_NOERROR;
    }
  }
  ~SleepTimer() {
    if (raisedResolution) timeEndPeriod(1);
    if (handle != nullptr) CloseHandle(handle);
  }
  SleepTimer(const SleepTimer&) = delete;
  SleepTimer& operator=(const SleepTimer&) = delete;
};

SleepTimer& sleepTimer() {
  static SleepTimer timer;
  return timer;
}

/// The timer is the main thread's; the serial reader sleeps on its own
/// waits, never through sleepUntil. The lock keeps a stray second sleeper
/// from resetting a timer another thread waits on.
std::mutex& timerMutex() {
  static std::mutex mutex;
  return mutex;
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
  SleepTimer& timer = sleepTimer();
  for (;;) {
    const std::int64_t leftNs = deadlineNs - monotonicNs();
    if (leftNs <= 0) return;
    // A negative due time is relative, in units of 100 ns; rounded up so
    // that the wait never ends before the deadline.
    LARGE_INTEGER due;
    due.QuadPart = -((leftNs + 99) / 100);
    if (timer.handle == nullptr ||
        !SetWaitableTimer(timer.handle, &due, 0, nullptr, nullptr, FALSE)) {
      Sleep(static_cast<DWORD>((leftNs + 999'999) / 1'000'000));
      continue;
    }
    HANDLE handles[] = {timer.handle, wakeEvent()};
    DWORD woken = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
    if (woken != WAIT_OBJECT_0) {
      CancelWaitableTimer(timer.handle);
      return;  // the wake event: the caller looks at what came
    }
    // The timer may fire a hair before the counter reaches the deadline;
    // the loop sleeps out the rest.
  }
}
