// The terminal the tool runs in and its keyboard.
//
// Principles of operation. The console hands the terminal whole frames (the
// cells and cursor of its screen, and what goes with them) and takes keys
// from it; how a frame is drawn and how keys come are this layer's: on
// POSIX systems ECMA-48 control sequences on standard output and the bytes
// of standard input (ecma48.h), on Windows the Console API. Every wait of
// the run (readKeys and sleepUntilInput here, sleepUntil of clock.h, the
// serial link's waits) returns early when a signal arrives, so a signal is
// seen within one wait; the one call that holds the run without a wait is
// drawing a frame, which a terminal takes at once. The keyboard is taken so
// that keys typed before the tool looks are kept (on POSIX systems raw mode
// with TCSANOW); what was found at start is put back by giveTerminalBack.
// When standard output takes no frames (not a terminal, or on POSIX
// systems a terminal whose TERM is dumb or unset) the console writes plain
// lines instead; when standard input is not a terminal its bytes are the
// keys, though only those already there when a key is waited for.
//
// Implementations: terminal-posix.cc and terminal-win32.cc for the real
// systems, and terminal-fake.cc, driven by fake_terminal.h, for the tests.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>

#include "platform/charset.h"

/// What the tool found of its terminal at start.
struct TerminalFacts {
  /// Standard output takes frames: a terminal or console, and on POSIX
  /// systems one whose TERM names a terminal (not "dumb", not unset).
  bool outputIsTerminal = false;
  /// Standard output is a terminal or console, whether it takes frames or
  /// not: someone may be reading what it shows.
  bool outputShown = false;
  bool inputIsTerminal = false;
  /// Standard error is a terminal or console.
  bool errorIsTerminal = false;
  /// Standard error is the very terminal standard output is (on POSIX
  /// systems the same device, on Windows the same console): what it says
  /// lands among the screens.
  bool errorOnOutput = false;
  /// The locale's codeset (nl_langinfo(CODESET) after setlocale(LC_CTYPE,
  /// "")), such as "UTF-8", "ISO-8859-1" or "ANSI_X3.4-1968"; "UTF-8" on
  /// Windows, whose console takes the cells as Unicode whatever it says.
  std::string codeset;
  /// A Linux virtual console in Unicode mode (KDGKBMODE gives K_UNICODE on
  /// standard output or input): it takes UTF-8 whatever the locale says.
  bool unicodeConsole = false;
  bool linuxConsole = false;  ///< TERM=linux: the bell tone can be set
  /// Standard output's window (TIOCGWINSZ, the console window): 25 and 80
  /// when 0 or unknown, or when standard output is no terminal.
  int rows = 25;
  int cols = 80;
};

/// One key: a text of one character (Escape is 27, Ctrl+C is 3, Enter 13) or
/// of two (0 followed by the PC scan code of a key without a character).
using Key = std::string;

inline const Key kEscapeKey = Key(1, '\x1b');

/// What the terminal is to show, as the console hands it over: the screen's
/// cells and cursor, and what goes with them.
struct Frame {
  int rows = 25;
  int cols = 80;
  /// rows * cols code page 437 bytes, row by row.
  std::span<const std::uint8_t> cells;
  /// The cursor, counted from 1. A column of cols + 1 is a pending wrap
  /// (the text ended in the last cell of the row), shown in the last column.
  int row = 1;
  int col = 1;
  /// False while the run holds the terminal: cursor hidden, light grey on
  /// black. True gives the terminal back as it was found, its own cursor and
  /// attributes (and the Linux console's bell tone) again.
  bool cursorShown = false;
  /// The whole terminal is blanked before the cells are drawn.
  bool clearFirst = false;
  /// The set the terminal shows text in (the cells are code page 437).
  Charset charset = Charset::kUtf8;
  /// The bell rings once the cells are drawn.
  bool bell = false;
  /// The bell is the Linux console's, whose tone is set to the PC's (800 Hz,
  /// 247 ms) first; it is put back when the terminal is given back.
  bool bellTone = false;
  /// With cursorShown, at the end of the run: a cursor inside a row moves on
  /// to the start of the next, so that the shell's prompt starts on a line
  /// of its own, as after the PC's command interpreter.
  bool endLine = false;
};

/// Looks at the terminal and, where standard input is one, takes the
/// keyboard (raw mode, processed input off) after saving its settings.
/// The terminal is taken for blank until a frame says otherwise.
TerminalFacts takeTerminal();

/// Puts the saved keyboard settings back. Safe to call more than once.
void giveTerminalBack();

/// The keyboard taken again after the process was stopped and continued;
/// the shell may have written anything meanwhile, so the next frame is
/// drawn whole, from taking the terminal on.
void takeTerminalAgain();

/// Brings the terminal up to date with the frame. Only where standard
/// output is a terminal. Errors (a terminal that went away) are ignored.
void showFrame(const Frame& frame);

/// Writes text, lines of UTF-8 each ending in "\n", to standard output: the
/// plain lines where it is not a terminal, and the version line. On Windows
/// each line ends in CR LF. Errors (a closed pipe) are ignored.
void writeLines(std::string_view lines);

enum class InputStatus {
  kSome,   ///< keys were appended
  kNone,   ///< no key came within the wait
  kEnded,  ///< standard input has ended (or the terminal hung up)
};

/// Waits up to waitNs (0: not at all) for keys and appends those that came
/// to `keys`.
InputStatus readKeys(std::deque<Key>& keys, std::int64_t waitNs);

enum class SleepEnd {
  kDeadline,  ///< the deadline came, and no key did
  kInput,     ///< a key may be there (or the input has ended)
  kSignal,    ///< a signal cut the sleep short
};

/// Sleeps until the deadline on monotonicNs (clock.h) or until a key may
/// be there, whichever comes first: one wait for both, so that code that
/// has to sleep anyway watches the keyboard at no extra cost. Takes no key;
/// readKeys does.
SleepEnd sleepUntilInput(std::int64_t deadlineNs);

/// How a reader gets this system's terminal window larger, for the cause
/// of a terminal too small for the screens: a clause that follows it.
std::string_view largerWindowAdvice();

/// Writes the bytes to standard error, where the tool's own diagnostics go
/// once the terminal has been given back; errors are ignored.
void writeDiagnostics(std::string_view bytes);

/// The very last step of a run, after its diagnostics: where the console
/// window closes with the tool (Windows, the tool started from Explorer)
/// and no key answered the last screen, or lines came on standard error
/// after the last key, says so on standard error and waits for a key.
/// Nothing elsewhere.
void holdWindowForReader();
