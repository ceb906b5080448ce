#include "console/run_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/pc_clock.h"
#include "console/console_steps.h"
#include "support/console_test_support.h"

using fake::kMs;
using fake::kSecond;

/// The step frame, the failure handler and its screens, and the ends of a
/// run, on the console's fixture.
class RunControlTest : public ConsoleTest {};

namespace {

// A step's number is its room's offset, as the manual gives them, plus the
// step's own number in the room's table, whatever the rest of the source.
TEST(StepIdTest, IsTheRoomsOffsetPlusTheStepsOwnNumber) {
  struct Case {
    StepId step;
    int number;
  };
  const Case cases[] = {
      {StepId{StepRoom::kDriver, 1}, 10001},
      {StepId{StepRoom::kConsole, 2}, 20002},
      {StepId{StepRoom::kCompiler, 30}, 30030},
      {StepId{StepRoom::kImage, 400}, 40400},
      {StepId{StepRoom::kDownload, 9999}, 59999},
      {StepId{StepRoom::kFiles, 7}, 70007},
      {StepId{StepRoom::kDump, 8}, 80008},
      {StepId{StepRoom::kTests, 9}, 90009},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.step.number, c.number);
  }
}

TEST_F(RunControlTest, StepBoundariesFlushAtMostEvery20Ms) {
  takeConsole();
  clearScreen(run);
  writeText(run, "a");
  fake::advanceClockBy(5 * kMs);
  writeText(run, "b");
  EXPECT_TRUE(frames().empty());
  fake::advanceClockBy(20 * kMs);
  writeText(run, "c");  // its boundary sends what came before it
  ASSERT_EQ(frames().size(), 1u);
  EXPECT_TRUE(frames()[0].clearFirst);
  EXPECT_EQ(frames()[0].rowText(1), "ab");
  EXPECT_EQ(frames()[0].col, 3);
  flushScreen(run);
  EXPECT_EQ(frames().size(), 2u);
}

TEST_F(RunControlTest, AStepFailingWith57TwiceIsCarriedOutThreeTimesSilently) {
  takeConsole();
  int runs = 0;
  int result = runStep(run, kTestStep, [&] {
    if (++runs < 3) fail(failure::kDeviceIoError, "COM1: Input/output error");
    return 42;
  });
  EXPECT_EQ(result, 42);
  EXPECT_EQ(runs, 3);
  EXPECT_FALSE(run.handling);
  flushScreen(run);
  EXPECT_TRUE(frames().empty());
  EXPECT_TRUE(run.notices.empty()) << "a cause of a repetition that worked";
}

TEST_F(RunControlTest, RepetitionsAreBoundedThenTheCodeIsFatal) {
  for (FailureCode code : {failure::kNotOpen, failure::kDeviceIoError}) {
    run = ::Run{};
    fake::resetTerminal();
    fake::terminal().inputEnds = true;
    takeConsole();
    int runs = 0;
    EXPECT_EQ(endStatusOf([&] {
                runStep(run, kTestStep, [&] {
                  ++runs;
                  fail(code, "the cause");
                });
              }),
              kExitFailed);
    EXPECT_EQ(runs, kMaxRepetitions + 1);
    EXPECT_EQ(row(22), "Errore fatale (" + std::to_string(code) + ")");
    // Said once, for the failure that was shown.
    EXPECT_EQ(run.notices, std::vector<std::string>{"the cause"});
  }
}

TEST_F(RunControlTest, TheFailureScreenBeepsClearsShowsAndWaitsForAKey) {
  takeConsole();
  writeText(run, "Linea    17");
  fake::typeAt(fake::nowNs() + 3 * kSecond, "x");
  EXPECT_EQ(endStatusOf([&] {
              runStep(run, kTestStep, [] {
                fail(failure::kFileNotFound,
                     "NOPE.TXT: No such file or directory");
              });
            }),
            kExitFailed);
  EXPECT_EQ(row(1), "");
  EXPECT_EQ(row(22), "File non trovato.");
  // The cause is kept for standard error, never put on the screen.
  EXPECT_EQ(run.notices,
            std::vector<std::string>{"NOPE.TXT: No such file or directory"});
  EXPECT_TRUE(std::none_of(
      frames().begin(), frames().end(),
      [](const fake::SentFrame& frame) { return frame.shows("NOPE"); }));
  EXPECT_EQ(row(24), "Premere un tasto...");
  EXPECT_EQ(run.screen.row, 24);
  EXPECT_EQ(run.screen.col, 20);
  // The earlier text is on the terminal when it beeps, then cleared.
  auto bell =
      std::find_if(frames().begin(), frames().end(),
                   [](const fake::SentFrame& frame) { return frame.bell; });
  ASSERT_NE(bell, frames().end());
  EXPECT_EQ(bell->rowText(1), "Linea    17");
  auto cleared = std::find_if(
      bell, frames().end(),
      [](const fake::SentFrame& frame) { return frame.clearFirst; });
  ASSERT_NE(cleared, frames().end());
  EXPECT_NE(cleared, bell);
  EXPECT_EQ(frames().back().rowText(22), "File non trovato.");
  // It waited for the key.
  EXPECT_GE(fake::nowNs(), fake::kStartNs + 3 * kSecond);
  EXPECT_TRUE(run.keys.empty());
}

TEST_F(RunControlTest, EachCodeShowsItsMessage) {
  struct Case {
    FailureCode code;
    const char* message;
  };
  for (const Case& c :
       {Case{24, "Timeout: il TERMINALE non risponde."},
        Case{53, "File non trovato."}, Case{76, "File non trovato."},
        Case{64, "Nome file errato."},
        Case{68, "Dispositivo COM non disponibile."},
        Case{69, "Errore fatale (69)"}, Case{5, "Errore fatale (5)"},
        Case{61, "Errore fatale (61)"}, Case{255, "Errore fatale (255)"}}) {
    run = ::Run{};
    fake::resetTerminal();
    fake::terminal().inputEnds = true;
    takeConsole();
    EXPECT_EQ(
        endStatusOf([&] { runStep(run, kTestStep, [&] { fail(c.code); }); }),
        kExitFailed);
    EXPECT_EQ(row(22), c.message) << c.code;
  }
}

// Where a screen goes beyond a small terminal, standard error says why,
// once, also when the failure screen then fails on it too.
TEST_F(RunControlTest, ATerminalTooSmallForTheScreensNamesItsSize) {
  struct Case {
    int rows, cols;
    int row, col;  ///< where the screen puts the cursor
    const char* cause;
  };
  for (const Case& c : {
           Case{23, 80, 24, 1,
                "this terminal has 80x23; the screens need at least 24 rows: "
                "use a larger window"},
           Case{25, 18, 24, 19,
                "this terminal has 18x25; the screens need at least 19 "
                "columns: use a larger window"},
           Case{10, 15, 24, 8,
                "this terminal has 15x10; the screens need at least 24 rows "
                "and 19 columns: use a larger window"},
       }) {
    SCOPED_TRACE(c.cause);
    fake::resetTerminal();
    fake::terminal().facts.rows = c.rows;
    fake::terminal().facts.cols = c.cols;
    fake::terminal().inputEnds = true;
    run = ::Run{};
    takeConsole();
    EXPECT_EQ(endStatusOf([&] { moveCursor(run, c.row, c.col); }), kExitFailed);
    giveConsoleBack(run);
    EXPECT_EQ(fake::terminal().diagnostics,
              "zolmar: " + std::string(c.cause) + "\n");
  }
}

TEST_F(RunControlTest, AFailureDuringAFailureScreenIsTheLastResortReport) {
  // On a 10-row screen the failure screen's own move to row 22 fails.
  fake::terminal().facts.rows = 10;
  fake::terminal().facts.cols = 20;
  takeConsole();  // no key will ever come: a key wait would not end
  EXPECT_EQ(endStatusOf([&] {
              runStep(run, kTestStep, [] { fail(failure::kReceiveOverflow); });
            }),
            kExitFailed);
  EXPECT_EQ(row(1), "");
  std::string report = row(2) + row(3);
  EXPECT_EQ(report.substr(0, 19), "Error 5 at pgm-ctr:");
  // The step that failed is the console's own move, by its number.
  EXPECT_EQ(std::stoi(report.substr(19)), console_step::kMoveCursor.number);
  EXPECT_EQ(bells(), 1);  // no second beep
}

TEST_F(RunControlTest, LineErrorMessage) {
  fake::terminal().inputEnds = true;
  takeConsole();
  EXPECT_EQ(endStatusOf(
                [&] { showLineError(run, 40000, "Numero SLAVE non valido."); }),
            kExitFailed);
  EXPECT_EQ(row(22), "Errore: (LINEA = 40000): Numero SLAVE non valido.");
}

TEST_F(RunControlTest, APendingBreakEndsTheErrorScreenAtItsMessage) {
  takeConsole();
  writeText(run, "Linea 3");
  fake::signalAt(fake::nowNs(), PendingSignals{.interrupt = true});
  fake::type("x");
  EXPECT_EQ(
      endStatusOf([&] { showErrorScreen(run, "Errore: x", Disarm::kNowhere); }),
      kExitFailed);
  EXPECT_EQ(bells(), 1);
  for (int number = 1; number <= 25; ++number) EXPECT_EQ(row(number), "");
  EXPECT_TRUE(run.keys.empty());  // the typed keys are dropped
}

TEST_F(RunControlTest, TerminateOrHangupEndsTheRunAtTheNextStep) {
  takeConsole();
  fake::signalAt(fake::nowNs() + 100 * kMs, PendingSignals{.terminate = true});
  writeText(run, "a");
  fake::advanceClockBy(100 * kMs);
  EXPECT_EQ(endStatusOf([&] { writeText(run, "b"); }), kExitFailed);
  EXPECT_EQ(row(1), "a");
}

// Every end that fails leaves one line on standard error that says why, and
// only one: the first cause stands, and what then ends its error screen (a
// key, a break, a signal) adds nothing. A run that did its job is silent.
TEST_F(RunControlTest, EveryFailedEndSaysWhyOnceOnStandardError) {
  struct Case {
    const char* name;
    std::function<void(::Run&)> body;  ///< ends the run
    std::string diagnostics;
    int status = kExitFailed;
  };
  const PendingSignals sigterm{.terminate = true, .terminatedBy = "SIGTERM"};
  const PendingSignals sighup{.terminate = true, .terminatedBy = "SIGHUP"};
  const Case cases[] = {
      {"a failure with its cause",
       [](::Run& r) {
         runStep(r, kTestStep,
                 [] { fail(failure::kFileNotFound, "X.TXT: missing"); });
       },
       "zolmar: X.TXT: missing\n"},
      {"a failure that knows no cause",
       [](::Run& r) {
         runStep(r, kTestStep, [] { fail(failure::kOutOfMemory); });
       },
       "zolmar: failure 7: not enough memory, or the system could not start "
       "a thread: close other programs and run it again\n"},
      {"a code the tool has no words for",
       [](::Run& r) { runStep(r, kTestStep, [] { fail(200); }); },
       "zolmar: failure 200: the tool knows no cause: report it, with the "
       "command line\n"},
      {"a break request",
       [](::Run& r) {
         fake::signalAt(fake::nowNs(), PendingSignals{.interrupt = true});
         writeText(r, "x");
       },
       "zolmar: a break request ended the run\n"},
      {"SIGTERM",
       [&](::Run& r) {
         fake::signalAt(fake::nowNs(), sigterm);
         writeText(r, "x");
       },
       "zolmar: SIGTERM ended the run\n"},
      {"SIGHUP",
       [&](::Run& r) {
         fake::signalAt(fake::nowNs(), sighup);
         writeText(r, "x");
       },
       "zolmar: SIGHUP ended the run\n"},
      {"a signal, told by the stage at work",
       [&](::Run& r) {
         r.outsideEndCause = [](OutsideEnd end, std::string_view by) {
           return std::string(end == OutsideEnd::kStopped ? "stopped" : "?") +
                  " by " + std::string(by);
         };
         fake::signalAt(fake::nowNs(), sigterm);
         writeText(r, "x");
       },
       "zolmar: stopped by SIGTERM\n"},
      {"the timeout, with no stage to tell it",
       [](::Run& r) {
         arm(r);
         fake::advanceClockBy(21 * kSecond);
         writeText(r, "x");
       },
       "zolmar: the terminal did not answer in 20 s\n"},
      {"a signal in the key wait of a failure screen",
       [&](::Run& r) {
         fake::terminal().inputEnds = false;
         fake::signalAt(fake::nowNs() + 2 * kSecond, sigterm);
         runStep(r, kTestStep,
                 [] { fail(failure::kFileNotFound, "X.TXT: missing"); });
       },
       "zolmar: X.TXT: missing\n"},
      {"a break pending as the failure screen starts",
       [](::Run& r) {
         fake::signalAt(fake::nowNs(), PendingSignals{.interrupt = true});
         runStep(r, kTestStep,
                 [] { fail(failure::kFileNotFound, "X.TXT: missing"); });
       },
       "zolmar: X.TXT: missing\n"},
      {"an end that nothing explained",
       [](::Run& r) { endRun(r, kExitFailed); },
       "zolmar: the run failed and the tool kept no cause: report it, with "
       "the command line\n"},
      {"a run that did its job",
       [](::Run& r) {
         addNotice(r, "DEMO.TXT line 2: a notice");
         endRun(r, kExitDone);
       },
       "zolmar: DEMO.TXT line 2: a notice\n", kExitDone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run = ::Run{};
    fake::resetTerminal();
    fake::terminal().inputEnds = true;
    takeConsole();
    EXPECT_EQ(endStatusOf([&] { c.body(run); }), c.status);
    giveConsoleBack(run);
    EXPECT_EQ(fake::terminal().diagnostics, c.diagnostics);
  }
}

// The last-resort report follows the cause of the screen that failed, and
// says what the report on the screen stands for.
TEST_F(RunControlTest, TheLastResortReportAddsItsLineToTheCause) {
  fake::terminal().facts.rows = 10;
  fake::terminal().facts.cols = 20;
  takeConsole();
  EXPECT_EQ(endStatusOf([&] {
              runStep(run, kTestStep,
                      [] { fail(failure::kFileNotFound, "X: missing"); });
            }),
            kExitFailed);
  // 20 columns: the report wraps at its blank after "pgm-ctr:".
  const std::string report = row(2) + " " + row(3);
  giveConsoleBack(run);
  EXPECT_EQ(fake::terminal().diagnostics,
            "zolmar: X: missing\nzolmar: the error screen could not be "
            "shown: \"" +
                report +
                "\" instead; this terminal has 20x10; the screens need at "
                "least 24 rows: use a larger window\n");
}

}  // namespace
