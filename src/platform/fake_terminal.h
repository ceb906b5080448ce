// The fake terminal, keyboard, clock and signals that the unit tests link in
// place of the system's: terminal-fake.cc, clock-fake.cc and
// signals-fake.cc implement terminal.h, clock.h and signals.h over the one
// record below, since a wait of the clock ends at the next key or signal
// scripted in it.
//
// Principles of operation. Nothing here ever waits for real: the clock is a
// number that moves only when the code under test sleeps or waits for input,
// and then straight to the deadline or to the next scripted event, whichever
// comes first. So a 20-second timeout costs nothing and every run of a test
// sees the same times. Tests script what the user types and which signals
// arrive, each at a fake time, and read back every frame and line.
//
// Threads: the clock is an atomic number, safe to read from any thread, and
// moved by the thread of the code under test as it waits (the serial fake's
// reader thread never reads it: it sees its device as that thread last
// brought it up to date). The record itself is changed by the test's own
// thread before the code runs; the platform functions and the scripting
// helpers below lock it.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/signals.h"
#include "platform/terminal.h"

namespace fake {

/// Where the fake clock starts after resetTerminal: a whole second, so that
/// times before it can be scripted too.
constexpr std::int64_t kStartNs = 1'000'000'000;

/// Keys the user types, readable once the clock has reached `atNs`: each
/// byte of `keys` one key, but a 0 and the byte after it one key (0 and
/// a scan code).
struct ScriptedInput {
  std::int64_t atNs = 0;
  std::string keys;
};

/// A frame as showFrame was given it, its cells copied.
struct SentFrame {
  std::int64_t atNs = 0;  ///< fake time it was shown
  int rows = 0;
  int cols = 0;
  std::vector<std::uint8_t> cells;
  int row = 1;
  int col = 1;
  bool cursorShown = false;
  bool clearFirst = false;
  Charset charset = Charset::kUtf8;
  bool bell = false;
  bool bellTone = false;
  bool endLine = false;

  /// The row's text, trailing blanks removed.
  std::string rowText(int number) const;
  /// Whether any row holds the text.
  bool shows(std::string_view text) const;
};

/// Signals that arrive once the clock has reached `atNs`.
struct ScriptedSignals {
  std::int64_t atNs = 0;
  PendingSignals signals;
};

/// The whole fake terminal: what takeTerminal reports, what was written,
/// what is still to be typed or signalled, and how often each call came.
struct Terminal {
  /// A terminal on standard output and input, standard error apart (a
  /// pipe), as the end-to-end tests run the tool.
  TerminalFacts facts{.outputIsTerminal = true,
                      .outputShown = true,
                      .inputIsTerminal = true,
                      .errorIsTerminal = false,
                      .errorOnOutput = false,
                      .codeset = "UTF-8",
                      .unicodeConsole = false,
                      .linuxConsole = false,
                      .rows = 25,
                      .cols = 80};
  std::vector<SentFrame> frames;  ///< every frame given to showFrame
  std::string lines;              ///< every byte given to writeLines
  std::string diagnostics;        ///< every byte given to writeDiagnostics
  /// What largerWindowAdvice answers.
  std::string largerWindowAdvice = "use a larger window";
  /// The diagnostics as they stood when holdWindowForReader came.
  std::string diagnosticsBeforeHold;
  int holds = 0;             ///< calls of holdWindowForReader
  std::int64_t bellNs = -1;  ///< fake time of the first frame with the bell

  std::vector<ScriptedInput> input;  ///< in order of time
  bool inputEnds = false;  ///< once `input` is empty, readKeys says kEnded
  std::vector<ScriptedSignals> signals;  ///< in order of time
  PendingSignals pending;                ///< arrived, not yet taken

  bool taken = false;  ///< the keyboard taken and not given back
  int takes = 0;
  int givesBack = 0;
  int takesAgain = 0;
  int stops = 0;
  int signalInstalls = 0;
  int signalRestores = 0;

  /// A wait that would carry the clock past this throws std::logic_error:
  /// a test whose code never stops waiting fails instead of hanging.
  std::int64_t clockLimitNs = kStartNs + 3600'000'000'000;
};

/// The one fake terminal.
Terminal& terminal();
/// Locks the record for code on another thread than the test's.
std::mutex& terminalMutex();

/// A fresh record and the clock back at kStartNs. Every test's fixture
/// calls it first, and the fuzz targets for every input: a fresh record
/// takes no memory (its queues are vectors, empty until scripted).
void resetTerminal();

// The clock.
std::int64_t nowNs();
/// The clock back at kStartNs (resetTerminal calls it).
void resetClock();
/// The earliest time after `now` at which something scripted happens (a
/// signal, and typed keys when `inputWakes`); `limit` when nothing does
/// before it.
std::int64_t nextEventBefore(std::int64_t now, std::int64_t limit,
                             bool inputWakes);
/// Advances the clock for a wait of the code under test, refusing to run
/// past the test's limit (Terminal::clockLimitNs).
void waitUntil(std::int64_t target);
/// Moves the clock forward to `ns` (never back).
void advanceClockTo(std::int64_t ns);
void advanceClockBy(std::int64_t ns);

// Scripting helpers (they lock the record).
void typeAt(std::int64_t atNs, std::string keys);
/// Keys typed at the current time (type-ahead, when called before a wait).
void type(std::string keys);
/// The key of a scan code, for a key without a character (0x3B: F1).
std::string scanKey(int scanCode);
void signalAt(std::int64_t atNs, PendingSignals signals);

constexpr std::int64_t kMs = 1'000'000;
constexpr std::int64_t kSecond = 1'000'000'000;

}  // namespace fake
