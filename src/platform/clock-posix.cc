// The clock on Linux: CLOCK_MONOTONIC, which no change of the wall clock
// moves. Sleeping is by absolute deadline, so repeated sleeps do not drift,
// and a signal ends a sleep early so that the console sees it at once.
#include <ctime>

#include "platform/clock.h"

namespace {

constexpr std::int64_t kNsPerSecond = 1'000'000'000;

}  // namespace

std::int64_t monotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * kNsPerSecond + now.tv_nsec;
}

void sleepUntil(std::int64_t deadlineNs) {
  if (deadlineNs < 0) return;
  timespec deadline{static_cast<std::time_t>(deadlineNs / kNsPerSecond),
                    static_cast<long>(deadlineNs % kNsPerSecond)};
  // EINTR is not retried: the caller services the signal first.
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
}
