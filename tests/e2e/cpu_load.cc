#include "cpu_load.h"

#include <sched.h>

#include <algorithm>
#include <functional>

namespace {

/// Work the compiler cannot drop: a value that depends on every turn.
void spin(const std::atomic<bool>& stop) {
  volatile unsigned long sink = 0;
  while (!stop.load(std::memory_order_relaxed)) {
    for (int i = 0; i < 10000; ++i) sink = sink * 31 + i;
  }
}

/// The cores this process may run on (a CI container may have fewer than
/// the machine).
unsigned usableCores() {
  cpu_set_t cores;
  if (sched_getaffinity(0, sizeof cores, &cores) == 0) {
    return std::max(1, CPU_COUNT(&cores));
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

CpuLoad::CpuLoad() {
  const unsigned count = std::min(usableCores(), kMostBusyThreads);
  for (unsigned n = 0; n < count; ++n) {
    threads_.emplace_back(spin, std::cref(stop_));
  }
}

CpuLoad::~CpuLoad() {
  stop_.store(true);
  for (std::thread& thread : threads_) thread.join();
}
