/*
 * Checks the run's 20-second countdown at two levels. The first tests call countTicks and
 * setUpTimeout directly with chosen tick numbers, so no clock is involved. The fixture tests arm
 * and disarm a whole run, advance the fake clock by hand, and let step boundaries or error screens
 * notice the expiry, which ends the run with a failure status.
 */
#include <gtest/gtest.h>

#include "console/run_control.h"
#include "support/console_test_support.h"

using fake::kMs;
using fake::kSecond;

// From tick 100 to 463 is 363 ticks, which leaves 1 of 364; one more tick expires the count and
// reloads it.
TEST(CountTicks, ExpiresOnThe364thArmedTickAndReloads) {
  TerminalTimeout timeout;
  timeout.armed = true;
  timeout.lastTick = 100;
  countTicks(timeout, 463);
  EXPECT_FALSE(timeout.expired);
  EXPECT_EQ(timeout.remaining, 1u);
  countTicks(timeout, 464);
  EXPECT_TRUE(timeout.expired);
  EXPECT_EQ(timeout.remaining, 364u);
}

// The count starts at tick 0, so 738 ticks run through two full periods and 10 ticks of a third:
// 364 - 10 = 354.
TEST(CountTicks, ALongStepCountsEveryTickItSpanned) {
  TerminalTimeout timeout;
  timeout.armed = true;
  countTicks(timeout, 364 + 364 + 10);
  EXPECT_TRUE(timeout.expired);
  EXPECT_EQ(timeout.remaining, 354u);
}

TEST(CountTicks, NothingCountsWhileNeitherArmedNorShowing) {
  TerminalTimeout timeout;
  timeout.remaining = 50;
  countTicks(timeout, 1000);
  EXPECT_EQ(timeout.remaining, 50u);
  // The idle call still moved lastTick to 1000, so only the 49 ticks up to 1049 count here: 50 -
  // 49 = 1.
  timeout.showing = true;
  countTicks(timeout, 1049);
  EXPECT_EQ(timeout.remaining, 1u);
}

// At about 18.2 ticks a second, 20 s gives 364 ticks and 1 s gives 18.
TEST(SetUpTimeout, SecondsRoundedToWholeTicksDisarmed) {
  ::Run run;
  run.timeout.armed = true;
  setUpTimeout(run, 20);
  EXPECT_EQ(run.timeout.period, 364u);
  EXPECT_EQ(run.timeout.remaining, 364u);
  EXPECT_FALSE(run.timeout.armed);
  setUpTimeout(run, 1);
  EXPECT_EQ(run.timeout.period, 18u);
}

class TimeoutTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    takeConsole();
    fake::terminal().inputEnds = true;  // the key waits end by themselves
  }

  /// Step boundaries every 10 ms of fake time until the run ends; the time
  /// from `startNs` to the boundary that brought up the timeout screen.
  std::int64_t nsUntilTimeoutScreen(std::int64_t startNs) {
    std::int64_t boundaryNs = 0;
    EXPECT_EQ(endStatusOf([&] {
                for (;;) {
                  fake::advanceClockBy(10 * kMs);
                  // Noted before stepBoundary, because the call that finds the expiry leaves the
                  // loop by ending the run.
                  boundaryNs = fake::nowNs();
                  stepBoundary(run);
                }
              }),
              kExitFailed);
    EXPECT_EQ(row(22), "Timeout: il TERMINALE non risponde.");
    return boundaryNs - startNs;
  }
};

TEST_F(TimeoutTest, ExpiresBetween363And364TickPeriodsAfterArming) {
  fake::advanceClockBy(30 * kMs);  // arm in the middle of a tick period
  std::int64_t armedAt = fake::nowNs();
  arm(run);
  std::int64_t ns = nsUntilTimeoutScreen(armedAt);
  EXPECT_GE(ns, 19'940 * kMs);
  EXPECT_LE(ns, 20'000 * kMs);
  EXPECT_FALSE(run.timeout.armed);
}

// The first 15 s stay spent across the disarm, so about 5 s remain.
TEST_F(TimeoutTest, ArmingAgainDoesNotRestartTheCountdown) {
  arm(run);
  fake::advanceClockBy(15 * kSecond);
  disarm(run);
  fake::advanceClockBy(60 * kSecond);  // disarmed time does not count
  stepBoundary(run);
  std::int64_t rearmedAt = fake::nowNs();
  arm(run);
  arm(run);  // arming while armed changes nothing
  std::int64_t ns = nsUntilTimeoutScreen(rearmedAt);
  EXPECT_GE(ns, 4'900 * kMs);
  EXPECT_LE(ns, 5'100 * kMs);
}

TEST_F(TimeoutTest, DisarmedItNeverExpires) {
  arm(run);
  fake::advanceClockBy(19 * kSecond);
  disarm(run);
  fake::advanceClockBy(600 * kSecond);
  stepBoundary(run);
  EXPECT_TRUE(frames().empty());
  EXPECT_FALSE(run.timeout.expired);
}

TEST_F(TimeoutTest, AnExpiryDuringAFailureScreensBeepShowsTheTimeoutScreen) {
  arm(run);
  // Under 200 ms remain, so the countdown runs out while the beep sounds, before the failure text
  // is sent.
  fake::advanceClockBy(19'800 * kMs);
  EXPECT_EQ(endStatusOf([&] {
              runStep(run, kTestStep, [] { fail(failure::kReceiveOverflow); });
            }),
            kExitFailed);
  EXPECT_EQ(row(22), "Timeout: il TERMINALE non risponde.");
  // The failure screen's beep, then the timeout screen's own.
  EXPECT_EQ(bells(), 2);
  EXPECT_TRUE(std::none_of(frames().begin(), frames().end(),
                           [](const fake::SentFrame& frame) {
                             return frame.shows("Errore fatale");
                           }));
}

TEST_F(TimeoutTest, StatusErrorScreensDisarmBeforeTheKeyWait) {
  arm(run);
  fake::advanceClockBy(10 * kSecond);
  // The key wait must really last: the key comes 40 s after arming, when a countdown still armed
  // would have replaced this screen.
  fake::terminal().inputEnds = false;
  fake::typeAt(fake::nowNs() + 30 * kSecond, "x");  // a key long after
  EXPECT_EQ(endStatusOf([&] {
              showErrorScreen(run, "Errore nella scrittura FLASH EPROM.",
                              Disarm::kBeforeKeyWait);
            }),
            kExitFailed);
  EXPECT_EQ(row(22), "Errore nella scrittura FLASH EPROM.");
}
