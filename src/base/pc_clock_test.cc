/*
 * Checks the tick arithmetic in both directions at tick boundaries, over spans of up to 3650 days,
 * and the rounding of seconds and of the byte time.
 */
#include "base/pc_clock.h"

#include <gtest/gtest.h>

namespace {

constexpr std::int64_t kSecond = 1'000'000'000;
constexpr std::int64_t kDay = 86'400 * kSecond;

TEST(PcClock, TicksAtTheBoundaries) {
  struct Case {
    std::int64_t tick;
    std::int64_t startNs;  // 65536e9 / 1193180 × tick, rounded up
  };
  for (auto [tick, startNs] :
       {Case{0, 0}, Case{1, 54'925'494}, Case{363, 19'937'954'039},
        Case{364, 19'992'879'533}, Case{1'573'040, 86'399'997'854'473},
        Case{1'573'041, 86'400'052'779'967}}) {
    EXPECT_EQ(ticksToNs(tick), startNs) << tick;
    EXPECT_EQ(ticksSince(0, startNs), tick) << tick;
    // Tick 0 has no tick before it: ticksSince gives 0, not -1, ahead of the origin.
    if (tick > 0) {
      EXPECT_EQ(ticksSince(0, startNs - 1), tick - 1) << tick;
    }
  }
}

TEST(PcClock, WholeTicksFromAnOriginWithoutOverflow) {
  struct Case {
    std::int64_t elapsedNs;
    std::int64_t ticks;
  };
  // From 100 days on, elapsed nanoseconds times 59659 exceed 64 bits, so these cases need the
  // split in ticksSince.
  for (auto [elapsed, ticks] :
       {Case{0, 0}, Case{-5, 0}, Case{54'925'000, 0}, Case{54'926'000, 1},
        Case{kSecond, 18}, Case{20 * kSecond, 364},
        Case{kDay, 1'573'040},          // 86400 × 18.2064819... = 1573040.04
        Case{100 * kDay, 157'304'003},  // 157304003.9
        Case{3650 * kDay, 5'741'596'142}}) {  // 5741596142.6
    EXPECT_EQ(ticksSince(7 * kSecond, 7 * kSecond + elapsed), ticks) << elapsed;
  }
}

TEST(PcClock, SecondsToTicksAndTheByteTime) {
  EXPECT_EQ(ticksForSeconds(20), 364);
  EXPECT_EQ(ticksForSeconds(1), 18);
  EXPECT_EQ(ticksForSeconds(0), 0);
  EXPECT_EQ(ticksForSeconds(86'400), 1'573'040);
  // 10 bits take 2083333.33 ns, rounded up.
  EXPECT_EQ(kByteTimeNs, 2'083'334);
}

}  // namespace
