// The time-ordered queues of the fakes: what a test scripts to happen at a
// moment of the fake clock.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>

namespace fake {

/// Puts the event (anything with an `atNs`) into the queue kept in order of
/// time, after those of the same moment, so that what is scripted for one
/// moment happens in the order it was scripted.
template <class Queue, class Event>
void insertInTimeOrder(Queue& queue, Event event) {
  auto later = std::upper_bound(
      queue.begin(), queue.end(), event.atNs,
      [](std::int64_t atNs, const auto& queued) { return atNs < queued.atNs; });
  queue.insert(later, std::move(event));
}

}  // namespace fake
