// What timer_slack-fake.cc recorded of the calls of timer_slack.h, for the
// tests: the fake clock sleeps to the deadline anyway.
#pragma once

namespace fake {

/// Whether keepSleepsPunctual has been called since the last reset.
bool sleepsKeptPunctual();
void resetTimerSlack();

}  // namespace fake
