#include "base/pc_clock.h"
#include "console/console_steps.h"
#include "console/run_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "support/console_test_support.h"

using fake::kMs;
using fake::kSecond;

TEST_F(ConsoleTest, TakingHidesTheCursorAndSetsTheColourButDrawsNothing) {
  setUpConsole(run);
  // One frame takes the terminal: the cursor hidden, one colour, no cells.
  ASSERT_EQ(frames().size(), 1u);
  EXPECT_FALSE(frames()[0].cursorShown);
  EXPECT_FALSE(frames()[0].clearFirst);
  EXPECT_EQ(frames()[0].cells, blankScreen(25, 80).cells);
  EXPECT_EQ(fake::terminal().takes, 1);
  EXPECT_EQ(fake::terminal().signalInstalls, 1);
  flushScreen(run);
  EXPECT_EQ(frames().size(), 1u);
}

TEST_F(ConsoleTest, GivingBackSendsTheLastFrameAndTheResetInOneFrame) {
  takeConsole();
  clearScreen(run);
  writeText(run, "...OK");
  giveConsoleBack(run);
  ASSERT_EQ(frames().size(), 1u);
  const fake::SentFrame& last = frames()[0];
  EXPECT_TRUE(last.clearFirst);
  EXPECT_EQ(last.rowText(1), "...OK");
  EXPECT_EQ(last.col, 6);
  // The cursor shown again, and the line ended where the cursor is inside
  // one (ecma48_test.cc has the bytes).
  EXPECT_TRUE(last.cursorShown);
  EXPECT_TRUE(last.endLine);
  EXPECT_FALSE(fake::terminal().taken);
  EXPECT_EQ(fake::terminal().signalRestores, 1);
  giveConsoleBack(run);  // a second time changes nothing
  EXPECT_EQ(frames().size(), 1u);
  EXPECT_EQ(fake::terminal().givesBack, 1);
}

TEST_F(ConsoleTest, NoticesGoToStandardErrorOnlyOnceTheTerminalIsBack) {
  takeConsole();
  addNotice(run, "line 3: text cut at 32 characters");
  addNotice(run, "second");
  flushScreen(run);
  EXPECT_EQ(fake::terminal().diagnostics, "");
  giveConsoleBack(run);
  EXPECT_FALSE(fake::terminal().taken);
  EXPECT_EQ(fake::terminal().diagnostics,
            "zolmar: line 3: text cut at 32 characters\nzolmar: second\n");
  // A window that closes with the tool is held after every line, so that
  // the last of them can be read.
  EXPECT_EQ(fake::terminal().holds, 1);
  EXPECT_EQ(fake::terminal().diagnosticsBeforeHold,
            fake::terminal().diagnostics);
  giveConsoleBack(run);  // written once only
  EXPECT_EQ(fake::terminal().diagnostics.size(), 57u);
}

TEST_F(ConsoleTest, CountedNoticesKeepTwentyOfAKindForAFileThenCountTheRest) {
  takeConsole();
  std::vector<std::string> expected;
  auto add = [&](std::string_view file, std::string_view kind, int i) {
    std::string line =
        std::string(file) + " " + std::string(kind) + " " + std::to_string(i);
    addCountedNotice(run, file, kind, line);
    return line;
  };
  for (int i = 1; i <= 20; ++i) expected.push_back(add("A.TXT", "cut", i));
  for (int i = 21; i <= 25; ++i) add("A.TXT", "cut", i);
  expected.push_back("A.TXT: ...and 5 more like it");
  // Another kind, another file and a cause each go on by themselves; the
  // count of a kind stays right after its last line kept.
  for (int i = 1; i <= 20; ++i) expected.push_back(add("A.TXT", "again", i));
  expected.push_back(add("B.TXT", "cut", 1));
  add("A.TXT", "cut", 26);
  add("A.TXT", "again", 21);
  expected.insert(expected.end() - 1, "A.TXT: ...and 1 more like it");
  addNotice(run, "a cause");
  expected.push_back("a cause");
  expected[20] = "A.TXT: ...and 6 more like it";
  EXPECT_EQ(run.notices, expected);
  giveConsoleBack(run);
  EXPECT_TRUE(fake::terminal().diagnostics.ends_with(
      "zolmar: A.TXT again 20\n"
      "zolmar: A.TXT: ...and 1 more like it\n"
      "zolmar: B.TXT cut 1\n"
      "zolmar: a cause\n"));
}

TEST_F(ConsoleTest, TheBellIsTheLinuxConsolesWhereTermSaysSo) {
  for (bool linuxConsole : {true, false}) {
    fake::resetTerminal();
    fake::terminal().facts.linuxConsole = linuxConsole;
    run = ::Run{};
    takeConsole();
    beep(run);
    beep(run);
    giveConsoleBack(run);
    ASSERT_EQ(frames().size(), 3u);
    for (int i : {0, 1}) {
      EXPECT_TRUE(frames()[i].bell);
      EXPECT_EQ(frames()[i].bellTone, linuxConsole);
    }
    EXPECT_FALSE(frames()[2].bell);
    EXPECT_TRUE(frames()[2].cursorShown);
  }
}

TEST_F(ConsoleTest, EachFrameIsInTheSetTheTerminalShows) {
  struct Case {
    std::string codeset;
    bool unicodeConsole;
    Charset set;
  };
  for (const Case& each : {
           Case{"UTF-8", false, Charset::kUtf8},
           Case{"utf8", false, Charset::kUtf8},
           // A Linux console in Unicode mode with no locale set.
           Case{"ANSI_X3.4-1968", true, Charset::kUtf8},
           Case{"ISO-8859-1", true, Charset::kUtf8},
           Case{"ISO-8859-1", false, Charset::kLatin1},
           Case{"ISO-8859-15", false, Charset::kLatin9},
           Case{"ANSI_X3.4-1968", false, Charset::kAscii},
           Case{"KOI8-R", false, Charset::kAscii},
       }) {
    fake::resetTerminal();
    fake::terminal().facts.codeset = each.codeset;
    fake::terminal().facts.unicodeConsole = each.unicodeConsole;
    run = ::Run{};
    takeConsole();
    writeText(run, "\xF6\xC9\x85");
    flushScreen(run);
    ASSERT_EQ(frames().size(), 1u);
    EXPECT_EQ(frames()[0].charset, each.set)
        << each.codeset << " " << each.unicodeConsole;
  }
}

TEST_F(ConsoleTest, OutputThatIsNotATerminalStaysUtf8WhateverTheLocale) {
  fake::terminal().facts.outputIsTerminal = false;
  fake::terminal().facts.codeset = "ANSI_X3.4-1968";
  takeConsole();
  writeText(run, "SLAVE 1 \xF6 31");
  beep(run);
  giveConsoleBack(run);
  // When the beep waits, and the whole last screen at the end.
  EXPECT_EQ(fake::terminal().lines,
            "SLAVE 1 \xC3\xB7 31\nSLAVE 1 \xC3\xB7 31\n");
  EXPECT_TRUE(frames().empty());  // no frame, not even for the bell
}

/// Output in a pipe: the rows that changed, as plain lines, when a wait
/// starts and before a clear; the whole last screen at the end.
class LogTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    fake::terminal().facts.outputIsTerminal = false;
    takeConsole();
  }

  void show(int row, int col, std::string_view text) {
    moveCursor(run, row, col);
    writeText(run, text);
  }

  /// What was written since the last call.
  std::string written() {
    return std::exchange(fake::terminal().lines, std::string());
  }
};

TEST_F(LogTest, ARunShowsItsLinesInOrderAsItGoes) {
  // The compile: a counter that is never waited on, then "...OK".
  clearScreen(run);
  for (const char* count : {" 1", " 2", " 3"}) {
    show(24, 1, std::string("LINEA =") + count);
    fake::advanceClockBy(30 * kMs);  // step boundaries send frames
  }
  writeText(run, "...OK");
  EXPECT_EQ(written(), "");
  // The download: cleared, the prompt, the wait for the terminal.
  clearScreen(run);
  EXPECT_EQ(written(), "LINEA = 3...OK\n");
  newLine(run);
  writeText(run, "Fornire alimentazione");
  flushScreen(run);
  EXPECT_EQ(written(), "Fornire alimentazione\n");
  flushScreen(run);  // nothing changed since
  EXPECT_EQ(written(), "");
  // The image: each count once, when the next byte waits for the line.
  clearScreen(run);  // the prompt went out already
  EXPECT_EQ(written(), "");
  show(24, 1, "Kbyte trasferiti = 0");
  flushScreen(run);
  show(24, 19, " 1");
  flushScreen(run);
  flushScreen(run);
  show(24, 19, " 2");
  show(24, 19, " 2");
  flushScreen(run);
  EXPECT_EQ(written(),
            "Kbyte trasferiti = 0\nKbyte trasferiti = 1\n"
            "Kbyte trasferiti = 2\n");
  // The result, and the whole last screen at the end.
  clearScreen(run);
  show(22, 1, "Scrittura FLASH EPROM effettuata.");
  giveConsoleBack(run);
  EXPECT_EQ(written(), "Scrittura FLASH EPROM effettuata.\n");
}

TEST_F(LogTest, AnErrorScreenIsWrittenWhenItsKeyWaitStartsAndAtTheEnd) {
  fake::typeAt(fake::nowNs() + 2 * kSecond, "x");
  show(2, 1, "Fornire alimentazione");
  EXPECT_EQ(endStatusOf([&] {
              showErrorScreen(run, "File non trovato.", Disarm::kNowhere);
            }),
            kExitFailed);
  // The beep is a wait: the prompt goes out before the clear.
  EXPECT_EQ(written(),
            "Fornire alimentazione\nFile non trovato.\nPremere un tasto...\n");
  giveConsoleBack(run);
  EXPECT_EQ(written(), "File non trovato.\nPremere un tasto...\n");
}

TEST_F(LogTest, AScriptsEndedInputGetsTheErrorScreenAtTheEndOnly) {
  fake::terminal().inputEnds = true;
  EXPECT_EQ(endStatusOf([&] {
              showErrorScreen(run, "File non trovato.", Disarm::kNowhere);
            }),
            kExitFailed);
  EXPECT_EQ(written(), "");
  giveConsoleBack(run);
  EXPECT_EQ(written(), "File non trovato.\nPremere un tasto...\n");
}

TEST_F(ConsoleTest, BeepRingsAfterTheFrameAndHoldsEightTicks) {
  takeConsole();
  clearScreen(run);
  writeText(run, "x");
  std::int64_t before = fake::nowNs();
  beep(run);
  // The bell goes with the frame that shows what came before it.
  ASSERT_EQ(frames().size(), 1u);
  EXPECT_TRUE(frames()[0].bell);
  EXPECT_TRUE(frames()[0].clearFirst);
  EXPECT_EQ(frames()[0].rowText(1), "x");
  EXPECT_EQ(frames()[0].atNs, before);
  std::int64_t held = fake::nowNs() - before;
  EXPECT_GT(held, 7 * 54'925'494);
  EXPECT_LE(held, 8 * 54'925'494 + 1000);
  EXPECT_EQ(ticksSince(run.clockOriginNs, fake::nowNs()) -
                ticksSince(run.clockOriginNs, before),
            8);
}

TEST_F(ConsoleTest, ACursorOutsideTheScreenIsFatal5) {
  fake::terminal().inputEnds = true;
  takeConsole();
  EXPECT_EQ(endStatusOf([&] { moveCursor(run, 26, 1); }), kExitFailed);
  EXPECT_EQ(row(22), "Errore fatale (5)");
  // 80x25 is not too small: the failure's meaning, not the terminal's size.
  EXPECT_EQ(run.notices,
            std::vector<std::string>{"failure 5: an invalid argument"});
}

// A log is written on the PC's 80x25 screen whatever the terminal beside
// it; frames keep the terminal's own size.
TEST_F(ConsoleTest, PlainLinesAreOnAn80x25ScreenWhateverTheTerminal) {
  struct Case {
    bool outputIsTerminal;
    int rows, cols;
    int modelRows, modelCols;
  };
  for (const Case& c :
       {Case{true, 23, 100, 23, 100}, Case{false, 23, 100, 25, 80},
        Case{false, 40, 19, 25, 80}}) {
    SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.cols));
    fake::resetTerminal();
    fake::terminal().facts.outputIsTerminal = c.outputIsTerminal;
    fake::terminal().facts.rows = c.rows;
    fake::terminal().facts.cols = c.cols;
    run = ::Run{};
    takeConsole();
    EXPECT_EQ(run.screen.rows, c.modelRows);
    EXPECT_EQ(run.screen.cols, c.modelCols);
  }
}

TEST_F(ConsoleTest, ABreakWaitsForAKeyOrTheNextText) {
  takeConsole();
  fake::signalAt(fake::nowNs(), PendingSignals{.interrupt = true});
  clearScreen(run);
  moveCursor(run, 24, 1);
  newLine(run);
  EXPECT_EQ(pollKey(run), std::nullopt);
  EXPECT_TRUE(run.breakRequested);
  fake::type(fake::scanKey(0x48));
  EXPECT_EQ(endStatusOf([&] { pollKey(run); }), kExitFailed);
  EXPECT_TRUE(run.keys.empty());
}

TEST_F(ConsoleTest, PollKeyTakesOneKeyAtATimeAndNeverWaits) {
  takeConsole();
  fake::type(fake::scanKey(0x3B) + "a\x1b");
  EXPECT_EQ(pollKey(run), Key("\0\x3B", 2));
  EXPECT_EQ(pollKey(run), Key("a"));
  EXPECT_EQ(pollKey(run), kEscapeKey);
  EXPECT_EQ(pollKey(run), std::nullopt);
  EXPECT_EQ(fake::nowNs(), fake::kStartNs);
}

TEST_F(ConsoleTest, ASleepWatchesTheKeyboardForTheNextPoll) {
  takeConsole();
  // A key ends the sleep and is taken in; the sleep then goes on.
  std::int64_t start = fake::nowNs();
  fake::typeAt(start + kMs, "x");
  sleepWatchingKeyboard(run, start + 2 * kMs);
  EXPECT_EQ(fake::nowNs(), start + kMs);
  EXPECT_EQ(run.keys, std::deque<Key>{"x"});
  sleepWatchingKeyboard(run, start + 2 * kMs);
  EXPECT_EQ(fake::nowNs(), start + 2 * kMs);
  EXPECT_EQ(pollKey(run), Key("x"));

  // A sleep that found nothing stands for one look of pollKey: a key typed
  // since is seen by the look after it.
  sleepWatchingKeyboard(run, fake::nowNs() + kMs);
  fake::type("y");
  EXPECT_EQ(pollKey(run), std::nullopt);
  EXPECT_EQ(pollKey(run), Key("y"));
  // Only for a byte time: an older finding stands for nothing.
  sleepWatchingKeyboard(run, fake::nowNs() + kMs);
  fake::advanceClockBy(kByteTimeNs + 1);
  fake::type("z");
  EXPECT_EQ(pollKey(run), Key("z"));

  // A signal cuts the sleep short and is left to the caller.
  start = fake::nowNs();
  fake::signalAt(start + kMs, PendingSignals{.terminate = true});
  sleepWatchingKeyboard(run, start + kSecond);
  EXPECT_EQ(fake::nowNs(), start + kMs);
  EXPECT_EQ(endStatusOf([&] { serviceSignals(run); }), kExitFailed);
}

TEST_F(ConsoleTest, ATypeAheadKeyEndsTheKeyWaitAtOnce) {
  takeConsole();
  fake::type("\x03");  // Ctrl+C is an ordinary key
  waitAnyKey(run);
  EXPECT_EQ(fake::nowNs(), fake::kStartNs);
  EXPECT_TRUE(run.keys.empty());
}

// Where standard error is not the terminal of the screens, the compile's
// notices go out when it ends and every later one as it comes; where it
// is, all of them wait for the terminal to be given back.
TEST_F(ConsoleTest, NoticesGoOutInOrderWhereStandardErrorIsApart) {
  for (bool errorOnOutput : {false, true}) {
    SCOPED_TRACE(errorOnOutput ? "standard error on the screens' terminal"
                               : "standard error apart");
    takeFreshConsole([&](TerminalFacts& facts) {
      facts.errorIsTerminal = errorOnOutput;
      facts.errorOnOutput = errorOnOutput;
    });
    addCountedNotice(run, "A.TXT", "cut", "A.TXT line 2: cut");
    addNotice(run, "A.TXT line 3: defined again");
    writeNoticesSoFar(run);
    const std::string compiled =
        "zolmar: A.TXT line 2: cut\nzolmar: A.TXT line 3: defined again\n";
    EXPECT_EQ(fake::terminal().diagnostics, errorOnOutput ? "" : compiled);
    addNotice(run, "later");
    EXPECT_EQ(fake::terminal().diagnostics,
              errorOnOutput ? "" : compiled + "zolmar: later\n");
    giveConsoleBack(run);
    EXPECT_EQ(fake::terminal().diagnostics, compiled + "zolmar: later\n")
        << "each notice is written once";
  }
}

// The question names the image as every line on standard error names a
// file: one printable line, whatever bytes the name holds.
TEST_F(ConsoleTest, TheStopsQuestionNamesTheImagePrintably) {
  takeFreshConsole([](TerminalFacts& facts) {
    facts.inputIsTerminal = facts.errorIsTerminal = true;
    facts.errorOnOutput = true;
  });
  addNotice(run, "a doubt", Notice::kDoubt);
  fake::typeAt(fake::nowNs() + kSecond, "\r");
  stopAtDoubts(run, "a\nb.EPR");
  EXPECT_EQ(fake::terminal().diagnostics,
            "zolmar: a doubt\nzolmar: press Enter to send a\\nb.EPR to the "
            "terminal, or Escape to stop\n");
}

// The stop before the prompt: only with a doubt among the notices and
// standard input and standard error both terminals; Enter goes on, and
// Escape, Ctrl+C or the end of the input ends the run.
TEST_F(ConsoleTest, ADoubtStopsBeforeThePromptWhereSomeoneCanAnswer) {
  const std::string kQuestion =
      "zolmar: press Enter to send A.EPR to the terminal, or Escape to stop\n";
  const std::string kNotices =
      "zolmar: a note\nzolmar: A.TXT line 2: text cut\n";
  struct Case {
    const char* name;
    Notice notice;
    bool inputIsTerminal;
    bool errorIsTerminal;
    const char* keys;  ///< typed a second into the stop; "" ends the input
    int status;        ///< -1: the run goes on
  };
  const Case cases[] = {
      {"Enter goes on", Notice::kDoubt, true, true, "x\r", -1},
      {"Escape stops", Notice::kDoubt, true, true, "x\x1b", kExitFailed},
      {"Ctrl+C stops", Notice::kDoubt, true, true, "\x03", kExitFailed},
      {"the end of the input stops", Notice::kDoubt, true, true, "",
       kExitFailed},
      {"no doubt, no stop", Notice::kNote, true, true, "\x1b", -1},
      {"input not a terminal", Notice::kDoubt, false, true, "\x1b", -1},
      {"standard error not a terminal", Notice::kDoubt, true, false, "\x1b",
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    takeFreshConsole([&](TerminalFacts& facts) {
      facts.inputIsTerminal = c.inputIsTerminal;
      facts.errorIsTerminal = c.errorIsTerminal;
      facts.errorOnOutput = c.errorIsTerminal;
    });
    clearScreen(run);
    writeText(run, "LINEA = 2...OK");
    addNotice(run, "a note");
    addNotice(run, "A.TXT line 2: text cut", c.notice);
    const bool stops =
        c.notice == Notice::kDoubt && c.inputIsTerminal && c.errorIsTerminal;
    fake::typeAt(fake::nowNs() + kSecond, c.keys);
    fake::terminal().inputEnds = std::string_view(c.keys).empty();
    int status = endStatusOf([&] { stopAtDoubts(run, "A.EPR"); });
    EXPECT_EQ(status, c.status);
    if (!stops) {
      EXPECT_EQ(fake::terminal().diagnostics, "");
      EXPECT_EQ(fake::nowNs(), fake::kStartNs) << "no wait";
      continue;
    }
    EXPECT_EQ(fake::terminal().diagnostics, kNotices + kQuestion);
    EXPECT_EQ(fake::nowNs(), fake::kStartNs + kSecond);
    // The terminal was given back, as at the end of a run, the screen with
    // it; no frame comes while the question stands.
    ASSERT_EQ(frames().size(), 1u);
    EXPECT_TRUE(frames()[0].cursorShown);
    EXPECT_TRUE(frames()[0].endLine);
    EXPECT_EQ(frames()[0].rowText(1), "LINEA = 2...OK");
    giveConsoleBack(run);
    if (status == kExitFailed) {
      EXPECT_EQ(frames().size(), 1u) << "the lines below the screen stay";
      EXPECT_EQ(fake::terminal().diagnostics,
                kNotices + kQuestion +
                    "zolmar: stopped at the notices; nothing was sent: the "
                    "terminal is unchanged\n");
    } else {
      // Taken again: the next frame is the screen drawn whole, cursor
      // hidden; the notices are not written twice.
      EXPECT_EQ(fake::terminal().takesAgain, 1);
      ASSERT_EQ(frames().size(), 2u);
      EXPECT_TRUE(frames()[1].clearFirst);
      EXPECT_EQ(frames()[1].rowText(1), "LINEA = 2...OK");
      EXPECT_EQ(fake::terminal().diagnostics, kNotices + kQuestion);
    }
  }
}

TEST_F(ConsoleTest, TheKeyWaitSleepsBetweenPollsAndFlushesFirst) {
  takeConsole();
  clearScreen(run);
  writeText(run, "Premere");
  fake::typeAt(fake::nowNs() + 2 * kSecond, "\x1b");
  waitAnyKey(run);
  // One frame before the wait, none while nothing changes.
  ASSERT_EQ(frames().size(), 1u);
  EXPECT_EQ(frames()[0].rowText(1), "Premere");
  EXPECT_EQ(frames()[0].atNs, fake::kStartNs);
  EXPECT_EQ(fake::nowNs(), fake::kStartNs + 2 * kSecond);
  EXPECT_TRUE(run.keys.empty());
}

// A script's input (a pipe, a file, a connection without a terminal) ends
// a key wait at once, taking the key that is already there, if any; so
// does output to a log, which nobody reads as it is written.
TEST_F(ConsoleTest, AScriptsKeyWaitTakesAKeyAlreadyThereAndNeverWaits) {
  struct Case {
    const char* name;
    bool inputIsTerminal;
    bool outputShown;
  };
  for (const Case& c : {Case{"input not a terminal", false, true},
                        Case{"output not a terminal", true, false}}) {
    SCOPED_TRACE(c.name);
    takeFreshConsole([&](TerminalFacts& facts) {
      facts.inputIsTerminal = c.inputIsTerminal;
      facts.outputShown = c.outputShown;
      facts.outputIsTerminal = c.outputShown;
    });
    fake::type("x");
    fake::typeAt(fake::nowNs() + kSecond, "y");
    waitAnyKey(run);
    EXPECT_TRUE(run.keys.empty());
    waitAnyKey(run);  // nothing there, and the input has not ended
    EXPECT_EQ(fake::nowNs(), fake::kStartNs);
    EXPECT_FALSE(run.inputEnded);
    // What comes later is still read, as the download reads Escape.
    fake::advanceClockBy(kSecond);
    EXPECT_EQ(pollKey(run), Key("y"));
  }
}

// A terminal that shows plain lines (TERM=dumb) is still read by someone:
// its key wait waits.
TEST_F(ConsoleTest, AKeyWaitOnATerminalOfPlainLinesWaits) {
  fake::terminal().facts.outputIsTerminal = false;
  takeConsole();
  fake::typeAt(fake::nowNs() + 2 * kSecond, "x");
  waitAnyKey(run);
  EXPECT_EQ(fake::nowNs(), fake::kStartNs + 2 * kSecond);
}

TEST_F(ConsoleTest, TheKeyWaitEndsWhenTheInputHasEnded) {
  takeConsole();
  fake::typeAt(fake::nowNs() + kSecond, "x");
  fake::terminal().inputEnds = true;
  waitAnyKey(run);  // the last key
  EXPECT_TRUE(run.keys.empty());
  EXPECT_EQ(fake::nowNs(), fake::kStartNs + kSecond);
  waitAnyKey(run);  // nothing at all left: ends as if a key came
  EXPECT_TRUE(run.inputEnded);
  EXPECT_EQ(fake::nowNs(), fake::kStartNs + kSecond);
  EXPECT_EQ(pollKey(run), std::nullopt);
}

TEST_F(ConsoleTest, TerminateCutsTheKeyWaitShort) {
  takeConsole();
  fake::signalAt(fake::nowNs() + 5 * kSecond,
                 PendingSignals{.terminate = true});
  EXPECT_EQ(endStatusOf([&] { waitAnyKey(run); }), kExitFailed);
  EXPECT_EQ(fake::nowNs(), fake::kStartNs + 5 * kSecond);
}

TEST_F(ConsoleTest, StopGivesTheTerminalBackAndContinueRedrawsOnce) {
  fake::terminal().facts.linuxConsole = true;
  takeConsole();
  clearScreen(run);
  writeText(run, "Kbyte");
  beep(run);
  fake::terminal().frames.clear();
  fake::signalAt(fake::nowNs(), PendingSignals{.stop = true});
  writeText(run, "!");
  writeText(run, "?");
  EXPECT_EQ(fake::terminal().stops, 1);
  EXPECT_EQ(fake::terminal().givesBack, 1);
  EXPECT_EQ(fake::terminal().takesAgain, 1);
  EXPECT_TRUE(fake::terminal().taken);
  ASSERT_EQ(frames().size(), 2u);
  // Given back while stopped, with no line break.
  EXPECT_TRUE(frames()[0].cursorShown);
  EXPECT_FALSE(frames()[0].endLine);
  // Taken again and redrawn whole, once.
  EXPECT_FALSE(frames()[1].cursorShown);
  EXPECT_TRUE(frames()[1].clearFirst);
  EXPECT_FALSE(frames()[1].bell);
  EXPECT_EQ(frames()[1].rowText(1), "Kbyte");
  EXPECT_EQ(frames()[1].col, 6);
}

TEST_F(ConsoleTest, AContinueAloneRedrawsTheScreen) {
  takeConsole();
  clearScreen(run);
  writeText(run, "abc");
  flushScreen(run);
  fake::terminal().frames.clear();
  fake::signalAt(fake::nowNs(), PendingSignals{.resume = true});
  newLine(run);
  EXPECT_EQ(fake::terminal().takesAgain, 1);
  ASSERT_EQ(frames().size(), 1u);
  EXPECT_FALSE(frames()[0].cursorShown);
  EXPECT_TRUE(frames()[0].clearFirst);
  EXPECT_EQ(frames()[0].rowText(1), "abc");
  EXPECT_EQ(frames()[0].col, 4);
}
