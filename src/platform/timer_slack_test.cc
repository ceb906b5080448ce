#include "platform/timer_slack.h"

#include <sys/prctl.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

/// The calling thread's timer slack, in nanoseconds.
long timerSlackNs() { return prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0); }

// Run in a thread of its own, so that the test program's main thread keeps
// the slack it had.
TEST(TimerSlack, PunctualSleepsHoldForTheThreadAndThoseItStarts) {
  std::thread([] {
    long before = timerSlackNs();
    ASSERT_GT(before, 1'000);  // Linux's default is 50 µs
    keepSleepsPunctual();
    EXPECT_EQ(timerSlackNs(), 1'000);
    long started = 0;
    std::thread([&] { started = timerSlackNs(); }).join();
    EXPECT_EQ(started, 1'000);
  }).join();
}

}  // namespace
