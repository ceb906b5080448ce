// The PC clock: its timer counts 1193180 Hz and ticks every 65536 counts,
// 18.20648193359375 ticks a second. Every time of the run that the terminal
// or its users know in ticks (the 20-second timeout, the beep's pause, the
// modem-line wait) and the line's byte time are reckoned here, in exact
// integer arithmetic on nanoseconds.
#pragma once

#include <cstdint>

namespace pc_clock {
/// One tick is 65536 / 1193180 s = 3276800000000 / 59659 ns, in lowest terms.
constexpr std::int64_t kTickNsNumerator = 3'276'800'000'000;
constexpr std::int64_t kTickNsDenominator = 59'659;
}  // namespace pc_clock

/// Whole ticks from `originNs` to `nowNs` (0 before the origin): a tick
/// counts from the nanosecond it begins. Splitting off whole multiples of
/// the fraction keeps every product within 64 bits for centuries.
constexpr std::int64_t ticksSince(std::int64_t originNs, std::int64_t nowNs) {
  using namespace pc_clock;
  if (nowNs <= originNs) return 0;
  std::int64_t elapsed = nowNs - originNs;
  return elapsed / kTickNsNumerator * kTickNsDenominator +
         elapsed % kTickNsNumerator * kTickNsDenominator / kTickNsNumerator;
}

/// The nanoseconds from the origin to the beginning of tick `ticks`,
/// rounded up, so that a wait to it never ends short of the tick:
/// ticksSince(0, ticksToNs(n)) is n, and one nanosecond less is n - 1.
constexpr std::int64_t ticksToNs(std::int64_t ticks) {
  using namespace pc_clock;
  std::int64_t rest = ticks % kTickNsDenominator * kTickNsNumerator;
  return ticks / kTickNsDenominator * kTickNsNumerator +
         (rest + kTickNsDenominator - 1) / kTickNsDenominator;
}

/// Seconds as the nearest whole number of ticks (20 s: 364).
constexpr std::int64_t ticksForSeconds(std::int64_t seconds) {
  return (seconds * 1'193'180 + 32'768) / 65'536;
}

/// Ticks as the nearest whole number of seconds (364: 20 s), for people.
constexpr std::int64_t secondsForTicks(std::int64_t ticks) {
  return (ticks * 65'536 + 596'590) / 1'193'180;
}

/// 10 bits (start, 8 data, stop) at 4800 bit/s, rounded up: 2.083 ms.
constexpr std::int64_t kByteTimeNs = (10 * 1'000'000'000LL + 4'799) / 4'800;
