// The Windows clock under Wine: the waits to a deadline, which the tool's
// byte pace and the PC clock's ticks rest on. Wine's timing is loose, so
// only what must hold anywhere is checked: no wait ends before its
// deadline, a wait burns no processor time, and the wake event ends a wait.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

#include "platform/clock.h"
#include "platform/signals.h"
#include "platform/wake-win32.h"

namespace {

constexpr std::int64_t kMs = 1'000'000;

TEST(ClockTest, AWaitNeverEndsBeforeItsDeadline) {
  for (std::int64_t wait : {0 * kMs, 1 * kMs, 2 * kMs, std::int64_t{2'083'333},
                            5 * kMs, 30 * kMs}) {
    const std::int64_t deadline = monotonicNs() + wait;
    sleepUntil(deadline);
    EXPECT_GE(monotonicNs(), deadline) << "a wait of " << wait << " ns";
  }
  // A deadline that has passed returns at once.
  sleepUntil(monotonicNs() - 1000 * kMs);
}

// A wait that spins would pass the test above; the processor time shows it
// (mingw's clock_nanosleep, for one, returns at once on an absolute
// deadline, and a loop around it burns a core).
TEST(ClockTest, ASecondsWaitUsesAlmostNoProcessorTime) {
  auto processorNs = [] {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    auto ns = [](FILETIME time) {
      return (static_cast<std::int64_t>(time.dwHighDateTime) << 32 |
              time.dwLowDateTime) *
             100;
    };
    return ns(kernel) + ns(user);
  };
  const std::int64_t before = processorNs();
  sleepUntil(monotonicNs() + 1000 * kMs);
  EXPECT_LT(processorNs() - before, 100 * kMs);
}

// Ctrl+Break and a close set the wake event, which ends the wait in the
// middle, as a signal does on Linux; taking the pending signals resets it.
TEST(ClockTest, TheWakeEventEndsAWaitAndIsResetWhenSignalsAreTaken) {
  std::thread waker([] {
    Sleep(50);
    SetEvent(wakeEvent());
  });
  const std::int64_t deadline = monotonicNs() + 20'000 * kMs;
  sleepUntil(deadline);
  EXPECT_LT(monotonicNs(), deadline);
  waker.join();
  takePendingSignals();
  EXPECT_EQ(WaitForSingleObject(wakeEvent(), 0), WAIT_TIMEOUT);
  const std::int64_t next = monotonicNs() + 5 * kMs;
  sleepUntil(next);
  EXPECT_GE(monotonicNs(), next);
}

TEST(ClockTest, MonotonicTimeNeverGoesBack) {
  std::int64_t last = monotonicNs();
  for (int i = 0; i < 10000; ++i) {
    std::int64_t now = monotonicNs();
    ASSERT_GE(now, last);
    last = now;
  }
}

}  // namespace
