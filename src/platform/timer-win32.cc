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
  for (;;) {
    const std::int64_t leftNs = deadlineNs - monotonicNs();
    if (leftNs <= 0) return false;
    // A negative due time is relative, in units of 100 ns; rounded up so
    // that the wait never ends before the deadline.
    LARGE_INTEGER due;
    due.QuadPart = -((leftNs + 99) / 100);
    if (handle_ == nullptr ||
        !SetWaitableTimer(handle_, &due, 0, nullptr, nullptr, FALSE)) {
      DWORD ms = static_cast<DWORD>((leftNs + 999'999) / 1'000'000);
      if (WaitForSingleObject(event, ms) == WAIT_OBJECT_0) return true;
      continue;
    }
    HANDLE handles[] = {handle_, event};
    DWORD woken = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
    if (woken != WAIT_OBJECT_0) {
      CancelWaitableTimer(handle_);
      return true;
    }
    // The timer may fire a hair before the counter reaches the deadline;
    // the loop waits out the rest.
  }
}
