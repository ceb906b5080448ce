// The terminal the tool runs in and its keyboard.
//
// Principles of operation. The tool writes whole frames to standard output
// and reads keyboard bytes from standard input. Every wait of the run
// (readInput and sleepUntilInput here, sleepUntil of clock.h, the serial
// link's waits) returns early when a signal arrives, so a signal is seen
// within one wait; the one
// call that holds the run without a wait is the write of a frame, which a
// terminal takes at once. Standard input is put in raw mode
// with TCSANOW, so keys typed before the tool looks are kept; the settings
// found at start are put back by giveTerminalBack. When standard output is
// not a terminal the console writes no control sequence at all; when
// standard input is not a terminal its bytes are the keys.
//
// This header has two implementations: terminal-posix.cc for the real
// system, and terminal-fake.cc, driven by fake_terminal.h, for the tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// What the tool found of its terminal at start.
struct TerminalFacts {
  bool outputIsTerminal = false;
  bool inputIsTerminal = false;
  /// The locale's codeset (nl_langinfo(CODESET) after setlocale(LC_CTYPE,
  /// "")), such as "UTF-8", "ISO-8859-1" or "ANSI_X3.4-1968".
  std::string codeset;
  /// A Linux virtual console in Unicode mode (KDGKBMODE gives K_UNICODE on
  /// standard output or input): it takes UTF-8 whatever the locale says.
  bool unicodeConsole = false;
  bool linuxConsole = false;  ///< TERM=linux: the bell tone can be set
  int rows = 25;              ///< from TIOCGWINSZ; 25 when 0 or unknown
  int cols = 80;              ///< from TIOCGWINSZ; 80 when 0 or unknown
};

/// Looks at the terminal and, where standard input is one, saves its
/// settings and puts it in raw mode.
TerminalFacts takeTerminal();

/// Puts the saved settings back. Safe to call more than once.
void giveTerminalBack();

/// Raw mode again, after the process was stopped and continued.
void takeTerminalAgain();

/// Writes all the bytes to standard output; errors (a terminal that went
/// away, a closed pipe) are ignored.
void writeOutput(std::string_view bytes);

enum class InputStatus {
  kSome,   ///< bytes were appended
  kNone,   ///< nothing came within the wait
  kEnded,  ///< standard input has ended (or the terminal hung up)
};

/// Waits up to waitNs (0: not at all) for standard input and appends what
/// is there to `bytes`.
InputStatus readInput(std::string& bytes, std::int64_t waitNs);

enum class SleepEnd {
  kDeadline,  ///< the deadline came, and standard input had nothing
  kInput,     ///< standard input has something to read (or has ended)
  kSignal,    ///< a signal cut the sleep short
};

/// Sleeps until the deadline on monotonicNs (clock.h) or until standard
/// input has something to read, whichever comes first: one wait for both,
/// so that code that has to sleep anyway watches the keyboard at no extra
/// cost. Reads nothing; readInput takes what came.
SleepEnd sleepUntilInput(std::int64_t deadlineNs);

/// Writes the bytes to standard error, where the tool's own diagnostics go
/// once the terminal has been given back; errors are ignored.
void writeDiagnostics(std::string_view bytes);
