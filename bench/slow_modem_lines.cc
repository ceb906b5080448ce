// A preloaded shim (LD_PRELOAD) that turns a pseudo-terminal into a device
// like a USB serial adapter whose driver asks the adapter for the modem
// lines at every query: TIOCMGET answers CTS and DSR asserted, after
// SLOW_MODEM_LINES_US microseconds (0 when unset). Every other call goes to
// the system. With SLOW_MODEM_LINES_REPORT naming a file, the shim writes
// there at exit what each query cost beyond its time and how long the
// caller took from one query's answer to the next query (its own part of
// each byte, and the sleep to the byte's moment where there was time
// left), as "queries N", "overshoot_us MEDIAN" and "between_us MEDIAN P90",
// the median and the 90th percentile over the queries.
//
// The wait models the USB control transfer's round trip, whose end is the
// adapter's answer, not a timer: it sleeps with a timer slack of its own
// (1 ns), so that what the calling thread sets for its own sleeps neither
// lengthens nor shortens the query, and ends its last 200 µs watching the
// clock, since a virtual machine wakes a sleeper 50 µs late or more and
// that would count against the tool. SLOW_MODEM_LINES_SLEEP_ONLY=1 sleeps
// the whole time instead.
#include <dlfcn.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <time.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using IoctlFunction = int (*)(int, unsigned long, ...);

IoctlFunction systemIoctl() {
  static IoctlFunction next =
      reinterpret_cast<IoctlFunction>(dlsym(RTLD_NEXT, "ioctl"));
  return next;
}

std::int64_t queryDelayNs() {
  static std::int64_t delay = [] {
    const char* text = std::getenv("SLOW_MODEM_LINES_US");
    return text ? std::atoll(text) * 1000 : 0;
  }();
  return delay;
}

std::int64_t nowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

/// The sums behind the report (the caller queries from one thread).
struct Tally {
  std::vector<std::int64_t> overshootNs;
  std::vector<std::int64_t> betweenNs;
  std::int64_t lastAnswerNs = 0;
};
Tally tally;

/// Sleeps for the query's time from its start, to an absolute deadline so
/// that a signal does not cut it short, with this thread's slack put back
/// after.
void waitForAdapter() {
  std::int64_t startNs = nowNs();
  std::int64_t endNs = startNs + queryDelayNs();
  static const bool sleepOnly = std::getenv("SLOW_MODEM_LINES_SLEEP_ONLY");
  std::int64_t sleepEndNs = sleepOnly ? endNs : endNs - 200'000;
  timespec deadline{static_cast<time_t>(sleepEndNs / 1'000'000'000),
                    static_cast<long>(sleepEndNs % 1'000'000'000)};
  int callerSlack = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
  prctl(PR_SET_TIMERSLACK, 1, 0, 0, 0);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr))
    continue;
  if (callerSlack > 0) prctl(PR_SET_TIMERSLACK, callerSlack, 0, 0, 0);
  while (nowNs() < endNs) continue;
  std::int64_t answerNs = nowNs();
  if (!tally.overshootNs.empty())
    tally.betweenNs.push_back(startNs - tally.lastAnswerNs);
  tally.overshootNs.push_back(answerNs - endNs);
  tally.lastAnswerNs = answerNs;
}

/// The value that the given share of the values do not exceed, in µs.
double percentileUs(std::vector<std::int64_t> values, double share) {
  auto at = values.begin() + static_cast<long>(share * (values.size() - 1));
  std::nth_element(values.begin(), at, values.end());
  return *at / 1e3;
}

__attribute__((destructor)) void writeReport() {
  const char* path = std::getenv("SLOW_MODEM_LINES_REPORT");
  if (!path || tally.betweenNs.empty()) return;
  if (FILE* out = std::fopen(path, "w")) {
    std::fprintf(out, "queries %zu\novershoot_us %.1f\nbetween_us %.1f %.1f\n",
                 tally.overshootNs.size(), percentileUs(tally.overshootNs, 0.5),
                 percentileUs(tally.betweenNs, 0.5),
                 percentileUs(tally.betweenNs, 0.9));
    std::fclose(out);
  }
}

}  // namespace

extern "C" int ioctl(int descriptor, unsigned long request, ...) {
  va_list arguments;
  va_start(arguments, request);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  if (request == TIOCMGET) {
    waitForAdapter();
    *static_cast<int*>(argument) = TIOCM_CTS | TIOCM_DSR;
    return 0;
  }
  return systemIoctl()(descriptor, request, argument);
}
