// A busy machine for tests that must keep their timing under load.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

/// Keeps every core of the machine busy for as long as it lives: one
/// spinning thread per core, at the test's own priority, so that the
/// program under test has to compete for each time slice. Stopped and
/// joined when destroyed.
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
