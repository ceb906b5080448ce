// The timer slack for the tests: the call is recorded, and nothing changes,
// since the fake clock ends every sleep at its deadline.
#include <atomic>

#include "platform/fake_timer_slack.h"
#include "platform/timer_slack.h"

namespace {

std::atomic<bool> punctual{false};

}  // namespace

void keepSleepsPunctual() { punctual = true; }

namespace fake {

bool sleepsKeptPunctual() { return punctual; }
void resetTimerSlack() { punctual = false; }

}  // namespace fake
