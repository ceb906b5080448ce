#include "platform/timer-win32.h"

#include "platform/clock.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

DeadlineTimer::DeadlineTimer() {
  handle_ = CreateWaitableTimerExW(nullptr, nullptr,
                                   CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                   TIMER_ALL_ACCESS);
  if (handle_ == nullptr) {
    handle_ = CreateWaitableTimerW(nullptr, TRUE, nullptr);
    raisedResolution_ = timeBeginPeriod(1) == TIMERR_NOERROR;
  }
}

DeadlineTimer::~DeadlineTimer() {
  if (raisedResolution_) timeEndPeriod(1);
  if (handle_ != nullptr) CloseHandle(handle_);
}

bool DeadlineTimer::waitUntil(std::int64_t deadlineNs, HANDLE event) {
  return waitForAny(deadlineNs, {event}) >= 0;
}

int DeadlineTimer::waitForAny(std::int64_t deadlineNs,
                              std::initializer_list<HANDLE> handles) {
  // The timer first, then the caller's handles.
  HANDLE waited[MAXIMUM_WAIT_OBJECTS];
  DWORD count = 1;
  for (HANDLE handle : handles) {
    if (count < MAXIMUM_WAIT_OBJECTS) waited[count++] = handle;
  }
  for (;;) {
    const std::int64_t leftNs = deadlineNs - monotonicNs();
    if (leftNs <= 0) return -1;
    // A negative due time is relative, in units of 100 ns; rounded up so
    // that the wait never ends before the deadline.
    LARGE_INTEGER due;
    due.QuadPart = -((leftNs + 99) / 100);
    if (handle_ == nullptr ||
        !SetWaitableTimer(handle_, &due, 0, nullptr, nullptr, FALSE)) {
      DWORD ms = static_cast<DWORD>((leftNs + 999'999) / 1'000'000);
      if (count == 1) {
        Sleep(ms);
        continue;
      }
      DWORD woken = WaitForMultipleObjects(count - 1, waited + 1, FALSE, ms);
      if (woken == WAIT_TIMEOUT) continue;
      return woken < WAIT_OBJECT_0 + count - 1
                 ? static_cast<int>(woken - WAIT_OBJECT_0)
                 : 0;
    }
    waited[0] = handle_;
    DWORD woken = WaitForMultipleObjects(count, waited, FALSE, INFINITE);
    if (woken != WAIT_OBJECT_0) {
      CancelWaitableTimer(handle_);
      // A handle that cannot be waited on counts as set, so that its
      // owner looks at it.
      return woken < WAIT_OBJECT_0 + count
                 ? static_cast<int>(woken - WAIT_OBJECT_0) - 1
                 : 0;
    }
    // The timer may fire a hair before the counter reaches the deadline;
    // the loop waits out the rest.
  }
}
