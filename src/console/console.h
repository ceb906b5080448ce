// The console: the terminal the user sees, its keyboard and its beep.
//
// The console operations that the screens are made of (clearScreen,
// moveCursor, writeText, newLine, beep, pollKey) are one step each: each
// runs its body through runStep (console/run_control.h), so a timeout that
// fell due is acted on before it and a failure inside it goes to the
// failure handler. The rest are what the step frame and the waits
// themselves call (taking and giving back the terminal, notices, frames,
// signals) and are no steps; waitAnyKey is a loop of pollKey steps.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/text.h"
#include "console/run.h"
#include "console/screen.h"
#include "platform/terminal.h"

/// The smallest terminal the screens fit: their prompts and counters are
/// on row 24, and the download's count of kilobytes is written from column
/// 19. A smaller terminal fails at the first screen that goes beyond it,
/// with failure 5 and a cause that names its size.
constexpr int kScreenRowsNeeded = 24;
constexpr int kScreenColsNeeded = 19;

/// Takes the terminal for the run: size, raw keyboard, hidden cursor, one
/// colour, signal flags. Given back by giveConsoleBack.
void setUpConsole(Run& run);

/// The last part of the end of the run: the final frame, a line break when
/// the cursor is not at column 1, the bell tone, cursor, attributes,
/// keyboard and signals as they were before the run. On output that is not
/// a terminal, prints the screen's text rows instead. Then the notices, on
/// standard error. Safe to call more than once.
void giveConsoleBack(Run& run);

/// Keeps a line for standard error (without the "zolmar: " that each line
/// gets), written once the console has been given back: a cause behind a
/// failure screen, a notice of the compile. Never on the screen. Where
/// standard error is not the screens' terminal, the lines go out earlier,
/// in the order things happened (writeNoticesSoFar).
void addNotice(Run& run, std::string line, Notice notice = Notice::kNote);

/// The most notices of one kind about one file that are kept.
constexpr std::int64_t kNoticesOfAKind = 20;

/// addNotice for a notice that a file may give many times over (one for
/// each line that holds the same fault): `file` is the file as the notices
/// name it, `kind` any name the caller gives the kind. The first
/// kNoticesOfAKind are kept; the rest are only counted, in one line right
/// after them, "FILE: ...and N more like it", so that a long file neither
/// fills the memory nor floods standard error.
void addCountedNotice(Run& run, std::string_view file, std::string_view kind,
                      std::string line, Notice notice = Notice::kNote);

/// The end of the compile stage, before the download stage: where standard
/// error is not the terminal the screens are on (a log, a pipe, another
/// terminal), writes the notices kept so far, and from here on each notice
/// as it comes (the counted ones of a file at the next one, or at the end),
/// so that a log reads in the order things happened. Where it is that
/// terminal, they wait for the end of the run, below the last screen.
void writeNoticesSoFar(Run& run);

/// Before the prompt of a download: when a notice of the run is a doubt and
/// standard input and standard error are both terminals, gives the
/// terminal back as at the end of the run, writes the notices kept so far
/// and a question on standard error, and waits. Enter takes the terminal
/// again, for the screen that follows to be drawn whole; Escape, Ctrl+C or
/// the end of the input ends the run (status 1): nothing has been sent.
/// `imageName` is the image file the question names.
void stopAtDoubts(Run& run, std::string_view imageName);

/// The moment the next tick of the PC clock begins: a wait that ends
/// there lets the next step boundary see an expiry on the tick it falls.
std::int64_t nextTickNs(const Run& run);

/// Sends the frame and any waiting output now. Called before every wait
/// (key, beep, serial line, the terminal's answer): on output that is not
/// a terminal it writes the rows changed since the last such lines, so a
/// log shows the run as it goes.
void flushScreen(Run& run);

/// The frame and any waiting output alone, with no plain lines: what step
/// boundaries send at least every 20 ms, and a stop.
void sendFrame(Run& run);

/// Sleeps until the deadline, or less when a signal arrives, watching the
/// keyboard meanwhile: what is typed is taken in at once, for the next
/// pollKey to decode. A sleep that reached its deadline with nothing typed
/// stands for the next pollKey's own look at the keyboard, if that comes
/// within a byte time: so the serial line's pace between two bytes, which
/// has to sleep anyway, watches for the Escape that the download stage polls
/// for before each byte, at no cost of its own. Signals are the caller's to
/// look at.
void sleepWatchingKeyboard(Run& run, std::int64_t deadlineNs);

/// Looks at the signals that arrived: a break request is recorded, SIGTERM
/// and SIGHUP end the run, a stop gives the terminal back until continued.
/// Called at step boundaries and by every wait.
void serviceSignals(Run& run);

// Console operations, each one step.
void clearScreen(Run& run);
void moveCursor(Run& run, int row, int col);  // outside the screen: 5
void writeText(Run& run, std::string_view text);
void newLine(Run& run);
void beep(Run& run);
std::optional<Key> pollKey(Run& run);
/// Waits for any key where standard input and output are terminals; where
/// either is not (a script, or a log no one reads as it is written), takes
/// a key that is already there, if any, and ends at once.
void waitAnyKey(Run& run);
