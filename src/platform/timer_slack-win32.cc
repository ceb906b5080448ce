// Windows has no timer slack: the deadline timer (timer-win32.h) already
// asks for high resolution, which ends a wait as soon as the timer can.
#include "platform/timer_slack.h"

void keepSleepsPunctual() {}
