// How late the system may end the calling thread's timed sleeps.
//
// Implemented by timer_slack-posix.cc for the real system, by
// timer_slack-win32.cc for Windows and by timer_slack-fake.cc (driven by
// fake_timer_slack.h) for the tests.
#pragma once

/// Lets the system end the calling thread's timed sleeps, and the threads
/// it starts from now on, no later than it must (Linux ends them up to
/// 50 µs late by default, to wake fewer times). A byte at 4800 bit/s
/// leaves the line free for only 83 µs beside a 2 ms modem-line query on a
/// USB adapter, so those 50 µs would cost the line time. Never fails: where
/// the system refuses, the sleeps stay as they were.
void keepSleepsPunctual();
