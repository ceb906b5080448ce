// A busy machine for tests that must keep their timing under load.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

/// At most this many busy threads, whatever the machine has: the machine
/// may be shared, and the suite must not take it over.
inline constexpr unsigned kMostBusyThreads = 4;

/// Keeps up to kMostBusyThreads cores busy for as long as it lives: one
/// spinning thread per core the process may use, up to that cap, at the
/// test's own priority, so that the program under test has to compete for
/// time slices. Stopped and joined when destroyed.
class CpuLoad {
 public:
  CpuLoad();
  ~CpuLoad();
  CpuLoad(const CpuLoad&) = delete;
  CpuLoad& operator=(const CpuLoad&) = delete;

  unsigned threads() const { return static_cast<unsigned>(threads_.size()); }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};
