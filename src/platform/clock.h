// The monotonic clock and sleeping to a deadline.
//
// Implemented by clock-posix.cc on Linux, clock-win32.cc on Windows and
// clock-fake.cc (driven by fake_terminal.h) for the tests, whose clock moves
// only when the code waits.
#pragma once

#include <cstdint>

/// A clock that no change of the wall clock moves, in nanoseconds.
std::int64_t monotonicNs();

/// Sleeps until the deadline on monotonicNs, or less when a signal arrives
/// (so that the caller looks at it at once).
void sleepUntil(std::int64_t deadlineNs);
