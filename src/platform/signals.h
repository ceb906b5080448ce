// The signals the run reacts to.
//
// Principles of operation. Handlers only set flags, which takePendingSignals
// hands to the console at its next look; they are installed so that a
// signal cuts the current wait short, and the run reacts within one wait.
//
// Implemented by signals-posix.cc on Linux, signals-win32.cc on Windows
// (the console's control events: Ctrl+Break, a close) and signals-fake.cc
// (driven by fake_terminal.h) for the tests.
#pragma once

/// Signals that arrived since the last call.
struct PendingSignals {
  bool interrupt = false;  ///< SIGINT: a break request
  bool terminate = false;  ///< SIGTERM or SIGHUP: end the run now
  /// What asked the run to end, when terminate is set: "SIGTERM",
  /// "SIGHUP", or on Windows the console event ("the console's close").
  const char* terminatedBy = "";
  bool stop = false;    ///< SIGTSTP: give the terminal back and stop
  bool resume = false;  ///< SIGCONT: take the terminal again, redraw
};

/// Installs flag-setting handlers (no SA_RESTART, so waits are cut short),
/// and ignores SIGPIPE and SIGXFSZ, so that those writes fail instead.
void installSignalFlags();

/// The system's own handling of those signals again.
void restoreSignals();

PendingSignals takePendingSignals();

/// Stops the process the way SIGTSTP would have; returns once continued.
void stopProcess();
