// Waits to a deadline on the monotonic clock for the Windows platform's
// threads: the clock's sleepUntil, and the serial reader's polls.
//
// Principles of operation. A wait is a waitable timer of high resolution
// (CREATE_WAITABLE_TIMER_HIGH_RESOLUTION), set for the time left and waited
// on together with an event that may cut it short; the system's default
// timer tick of 15.6 ms would spoil both the 2.083 ms pace of the line's
// bytes and the PC clock's ticks. Where the system has no such timer
// (before Windows 10 1803) an ordinary one is used, with the timer
// resolution raised to 1 ms as long as the timer lives. A timer belongs to
// one thread at a time.
#pragma once

#include <windows.h>

#include <cstdint>
#include <initializer_list>

class DeadlineTimer {
 public:
  DeadlineTimer();
  ~DeadlineTimer();
  DeadlineTimer(const DeadlineTimer&) = delete;
  DeadlineTimer& operator=(const DeadlineTimer&) = delete;

  /// Waits until monotonicNs() reaches the deadline, never less, or until
  /// `event` is set; true when the event ended the wait.
  bool waitUntil(std::int64_t deadlineNs, HANDLE event);

  /// The same wait for any of a few handles (a console's input, an event):
  /// the index of the one that ended it, or -1 when the deadline came.
  int waitForAny(std::int64_t deadlineNs,
                 std::initializer_list<HANDLE> handles);

 private:
  HANDLE handle_ = nullptr;
  bool raisedResolution_ = false;
};
