// The serial reader thread's word to the caller's thread that input came
// (or that the device went away): a flag under a mutex, with a condition
// variable to wait on. Plain C++, the same on every system.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/clock.h"

struct InputNotice {
  std::mutex mutex;  ///< guards noted
  std::condition_variable arrived;
  bool noted = false;

  /// The reader's side: wakes a waiting caller, or the next wait at once.
  void note() {
    {
      std::lock_guard lock(mutex);
      noted = true;
    }
    arrived.notify_all();
  }

  /// The caller's side: until note or the deadline on monotonicNs; takes
  /// the notice. std::chrono::steady_clock runs on the same clock as
  /// monotonicNs on both systems (CLOCK_MONOTONIC, QueryPerformanceCounter),
  /// and its waits end after their deadline, never before.
  void waitUntil(std::int64_t deadlineNs) {
    auto until = std::chrono::steady_clock::now() +
                 std::chrono::nanoseconds(deadlineNs - monotonicNs());
    std::unique_lock lock(mutex);
    arrived.wait_until(lock, until, [&] { return noted; });
    noted = false;
  }
};
