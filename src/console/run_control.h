// Run control: the step frame, the failure handler, the error screens, the
// terminal timeout and the end of the run.
//
// Every step of the run goes through runStep. The console's operations are
// steps, and the error screens are made of console operations, so this and
// console.h need each other, inside the console room; the rooms above it
// include this header.
#pragma once

#include <cstdint>
#include <new>
#include <string_view>

#include "base/failure.h"
#include "console/console.h"
#include "console/run.h"
#include "console/step.h"

/// Counts the ticks up to `tick`: pure, so it can be tested by the tick.
void countTicks(TerminalTimeout& timeout, std::int64_t tick);

/// Where an error screen disarms the terminal timeout.
enum class Disarm { kNowhere, kAfterBeep, kBeforeKeyWait };

[[noreturn]] void showErrorScreen(Run& run, std::string_view message,
                                  Disarm disarmAt);
[[noreturn]] void showLineError(Run& run, std::int64_t lineCount,
                                std::string_view reason);

/// Puts the failure handler in charge of the failures of the steps that
/// follow (handleFailure): a failure inside runStep is then carried out
/// again (codes 52 and 57, up to kMaxRepetitions times) or explained on
/// standard error and shown on its error screen, which ends the run; one
/// that comes while that screen is shown gets the last-resort report.
void installFailureHandler(Run& run);

void setUpTimeout(Run& run, int seconds);
void arm(Run& run);
void disarm(Run& run);

/// Ends the run: throws RunEnded, which main catches once every owner of a
/// file or the port has closed it on the way out.
[[noreturn]] void endRun(Run& run, int exitStatus);

/// Keeps the line that says why the run fails, for standard error, unless
/// the run has one already: the first cause stands.
void explainFailure(Run& run, std::string line);

/// Explains an end from outside the stages' flow by what the stage at work
/// makes of it (Run::outsideEndCause), or else by the end alone.
void explainOutsideEnd(Run& run, OutsideEnd end, std::string_view by = {});

/// The line for a failure: its own cause, or what its code means.
std::string causeOf(const Failure& failure);

/// Exit status of a run that did what was asked (or showed the usage screen)
/// and of every other end.
constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;

/// How often runStep carries out a step again for codes 52 and 57 before it
/// gives the code the fatal-failure message instead.
constexpr int kMaxRepetitions = 50;

// The parts of runStep that need no template.
void stepBoundary(Run& run);
/// Decides on a failure of the step `step`: returns when the step is to be
/// carried out again, otherwise keeps its cause for standard error and
/// shows the failure screen (never returns).
void handleFailure(Run& run, const Failure& failure, StepId step,
                   int& repetitions);

/// Carries out one step under the timeout and failure rules: a step boundary
/// before it, and a failure inside it either repeated (52, 57) or shown.
/// `step` names it for the last-resort report (console/step.h).
template <class Body>
auto runStep(Run& run, StepId step, Body&& body) {
  int repetitions = 0;
  for (;;) {
    stepBoundary(run);
    Failure failed{};
    try {
      return body();
    } catch (Failure& failure) {
      failed = std::move(failure);
    } catch (const std::bad_alloc&) {
      failed = Failure{failure::kOutOfMemory, {}};
    }
    handleFailure(run, failed, step, repetitions);
  }
}
