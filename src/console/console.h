// What the user sees and every way a run ends: the console operations, the
// error screens, the failure handler, the terminal timeout, the step frame
// and the end of the run.
//
// Every operation declared here that the other subsystems call is one step:
// it runs its body through runStep, so a timeout that fell due is acted on
// before it and a failure inside it goes to the failure handler.
#pragma once

#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "console/failure.h"
#include "console/keys.h"
#include "console/screen.h"
#include "console/text.h"
#include "platform/terminal.h"

/// The 20-second countdown while the tool waits for the terminal. Counts
/// whole ticks of the PC clock (18.20648193359375 a second) of armed time.
struct TerminalTimeout {
  unsigned period = 364;
  unsigned remaining = 364;
  bool armed = false;
  bool expired = false;
  bool showing = false;
  std::int64_t lastTick = 0;  ///< the tick counted up to, while counting
};

/// Ticks of the PC clock since `originNs`, rounded down.
std::int64_t ticksSince(std::int64_t originNs, std::int64_t nowNs);

/// Counts the ticks up to `tick`: pure, so it can be tested by the tick.
void countTicks(TerminalTimeout& timeout, std::int64_t tick);

/// Where an error screen disarms the terminal timeout.
enum class Disarm { kNowhere, kAfterBeep, kBeforeKeyWait };

/// Everything the console keeps for one run: the screen model and what the
/// terminal was last sent, the keyboard's bytes, the break request, the
/// failure handler's flag and the terminal timeout.
struct Run {
  TerminalFacts terminal;
  Screen screen;
  Screen shown;               ///< what the terminal was last sent
  bool clearPending = false;  ///< a clear must precede the next frame
  bool dirty = false;         ///< the model changed since the last frame
  std::string output;         ///< bytes for the terminal not yet written
  std::int64_t lastFlushNs = 0;

  std::string input;  ///< keyboard bytes not yet decoded
  std::int64_t lastInputNs = 0;
  bool inputEnded = false;  ///< standard input reached its end

  bool breakRequested = false;
  bool handling = false;  ///< a failure screen is being shown
  TerminalTimeout timeout;
  std::int64_t clockOriginNs = 0;
  bool bellToneSet = false;  ///< the Linux console's bell tone was changed
  bool consoleTaken = false;
};

/// Takes the terminal for the run: size, raw keyboard, hidden cursor, one
/// colour, signal flags. Given back by giveConsoleBack.
void setUpConsole(Run& run);

/// The last part of the end of the run: the final frame, the bell tone,
/// cursor, attributes, keyboard and signals as they were before the run. On
/// output that is not a terminal, prints the screen's text rows instead.
/// Safe to call more than once.
void giveConsoleBack(Run& run);

/// The moment the next tick of the PC clock begins: a wait that ends
/// there lets the next step boundary see an expiry on the tick it falls.
std::int64_t nextTickNs(const Run& run);

/// Sends the frame and any waiting output now. Called before every wait
/// (key, beep, serial line) and at step boundaries at least every 20 ms.
void flushScreen(Run& run);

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
void waitAnyKey(Run& run);

// Screens, failures, timeout and the end of the run.
[[noreturn]] void showErrorScreen(Run& run, std::string_view message,
                                  Disarm disarmAt);
[[noreturn]] void showLineError(Run& run, long lineCount,
                                std::string_view reason);
void installFailureHandler(Run& run);
void setUpTimeout(Run& run, int seconds);
void arm(Run& run);
void disarm(Run& run);

/// Ends the run: throws RunEnded, which main catches once every owner of a
/// file or the port has closed it on the way out.
[[noreturn]] void endRun(Run& run, int exitStatus);

/// Exit status of a run that did what was asked (or showed the usage screen)
/// and of every other end.
constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;

/// How often runStep carries out a step again for codes 52 and 57 before it
/// gives the code the fatal-failure message instead.
constexpr int kMaxRepetitions = 50;

// The parts of runStep that need no template.
void stepBoundary(Run& run);
/// Decides on a failure of the step at `place`: returns when the step is to
/// be carried out again, otherwise shows the failure screen (never returns).
void handleFailure(Run& run, FailureCode code, int place, int& repetitions);
/// Where a step stands in the source: the file and line of the runStep
/// call, filled in by the compiler at the call. (The builtins, because
/// clang 14 with libstdc++ 12 has no std::source_location.)
struct StepPlace {
  const char* file;
  unsigned line;
};

/// The number the last-resort report gives the step at `where`.
int placeOf(const StepPlace& where);

/// Carries out one step under the timeout and failure rules: a step boundary
/// before it, and a failure inside it either repeated (52, 57) or shown.
template <class Step>
auto runStep(Run& run, Step&& step,
             StepPlace where = {__builtin_FILE(), __builtin_LINE()}) {
  int repetitions = 0;
  for (;;) {
    stepBoundary(run);
    FailureCode code;
    try {
      return step();
    } catch (const Failure& failure) {
      code = failure.code;
    } catch (const std::bad_alloc&) {
      code = failure::kOutOfMemory;
    }
    handleFailure(run, code, placeOf(where), repetitions);
  }
}
