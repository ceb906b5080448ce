// The timer slack on Linux: prctl(PR_SET_TIMERSLACK), per thread and
// inherited by the threads it starts.
#include <sys/prctl.h>

#include "platform/timer_slack.h"

void keepSleepsPunctual() {
  // 1 µs: a small part of the 83 µs to spare, and 0 would mean the default.
  constexpr unsigned long kSlackNs = 1'000;
  prctl(PR_SET_TIMERSLACK, kSlackNs, 0, 0, 0);
}
