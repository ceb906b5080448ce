// The console: the screen operations, the frames handed to the terminal,
// the keyboard, the beep, the signals, and taking and giving back the
// terminal.
#include "console/console.h"
#include "base/text.h"

#include <algorithm>
#include <string>
#include <utility>

#include "base/pc_clock.h"
#include "console/console_steps.h"
#include "console/run_control.h"
#include "platform/clock.h"
#include "platform/signals.h"

namespace {

constexpr std::int64_t kMs = 1'000'000;
/// About one tick of the PC clock: how long a key wait sleeps per turn.
constexpr std::int64_t kKeyWaitTurnNs = 55 * kMs;
/// Ticks of the PC clock that the beep holds the run.
constexpr std::int64_t kBeepTicks = 8;
/// How recent a sleep's look at the keyboard must be to stand for pollKey's
/// own: the time between two bytes on the line.
constexpr std::int64_t kRecentLookNs = kByteTimeNs;

/// The set the terminal shows: a Linux console in Unicode mode takes UTF-8
/// whatever the locale says (as when a service or a rescue shell starts
/// with no locale); else the locale's codeset decides.
Charset terminalCharset(const TerminalFacts& facts) {
  if (facts.unicodeConsole) return Charset::kUtf8;
  return charsetOfCodeset(facts.codeset);
}

/// The screen model: the terminal's own size where frames are drawn; the
/// PC's 80x25 for plain lines, whatever standard input is, so that a log
/// gets every screen as it is (a 23-row terminal would fail them).
Screen screenFor(const TerminalFacts& facts) {
  if (!facts.outputIsTerminal) return blankScreen(25, 80);
  return blankScreen(facts.rows, facts.cols);
}

/// Why the cursor cannot go where a screen puts it: the terminal is smaller
/// than the screens need. A failure screen that then fails on the same
/// terminal adds no line of its own (lastResortReport).
std::string tooSmallCause(const Run& run) {
  std::string needed;
  if (run.screen.rows < kScreenRowsNeeded) {
    needed = std::to_string(kScreenRowsNeeded) + " rows";
  }
  if (run.screen.cols < kScreenColsNeeded) {
    if (!needed.empty()) needed += " and ";
    needed += std::to_string(kScreenColsNeeded) + " columns";
  }
  if (needed.empty()) return {};
  return "this terminal has " + std::to_string(run.screen.cols) + "x" +
         std::to_string(run.screen.rows) + "; the screens need at least " +
         needed + ": " + std::string(largerWindowAdvice());
}

/// Output that is not a terminal: the rows changed since the last lines,
/// as plain lines.
void writeChangedLines(Run& run) {
  std::string lines = changedLinesOf(run.screen, run.loggedScreen);
  run.logPending = false;
  if (!lines.empty()) writeLines(lines);
}

/// Whether a frame keeps the terminal, lends it to the shell while the
/// process is stopped, or gives it back at the end of the run.
enum class Handing { kKeep, kLend, kGiveBack };

/// The screen as it stands, with what the next frame must bring.
Frame frameOf(const Run& run, Handing handing) {
  return Frame{.rows = run.screen.rows,
               .cols = run.screen.cols,
               .cells = run.screen.cells,
               .row = run.screen.row,
               .col = run.screen.col,
               .cursorShown = handing != Handing::kKeep,
               .clearFirst = run.clearPending,
               .charset = run.charset,
               .bell = run.bellPending,
               .bellTone = run.terminal.linuxConsole,
               .endLine = handing == Handing::kGiveBack};
}

/// Hands the terminal a frame when it has anything new for it, and counts
/// the model as sent (the log looks at it at the next wait).
void sendFrameHanding(Run& run, Handing handing) {
  bool changed = run.frameStale || run.clearPending;
  if (changed) run.logPending = true;
  if (run.terminal.outputIsTerminal && !run.screenLent &&
      (changed || run.bellPending || handing != Handing::kKeep)) {
    showFrame(frameOf(run, handing));
  }
  run.frameStale = false;
  run.clearPending = false;
  run.bellPending = false;
  run.lastFlushNs = monotonicNs();
}

/// Lends the terminal to the shell while the process is stopped.
void suspend(Run& run) {
  if (run.consoleTaken) {
    sendFrameHanding(run, Handing::kLend);
    giveTerminalBack();
  }
  stopProcess();
}

/// Takes the terminal again after a stop and redraws the whole screen from
/// the model, since the shell may have written anything over it.
void takeBack(Run& run) {
  if (!run.consoleTaken) return;
  takeTerminalAgain();
  if (!run.terminal.outputIsTerminal) return;
  run.clearPending = true;
  flushScreen(run);
}

InputStatus readKeyboard(Run& run, std::int64_t waitNs) {
  InputStatus status = readKeys(run.keys, waitNs);
  if (status == InputStatus::kEnded) run.inputEnded = true;
  return status;
}

/// Whether pollKey has to look at the keyboard itself: not once the input
/// has ended (nothing more can come), nor right after a sleep found nothing
/// typed. Each such finding stands for one look.
bool keyboardNeedsLook(Run& run) {
  bool recentlyEmpty = run.keyboardEmptyNs >= 0 &&
                       monotonicNs() - run.keyboardEmptyNs <= kRecentLookNs;
  run.keyboardEmptyNs = -1;
  return !run.inputEnded && !recentlyEmpty;
}

/// A recorded break request ends the run here, dropping the typed keys.
void takeBreakRequest(Run& run) {
  if (!run.breakRequested) return;
  run.keys.clear();
  explainOutsideEnd(run, OutsideEnd::kStopped, "a break request");
  endRun(run, kExitFailed);
}

/// Holds the run until the PC clock has advanced `ticks` ticks.
void holdTicks(Run& run, std::int64_t ticks) {
  std::int64_t target = ticksSince(run.clockOriginNs, monotonicNs()) + ticks;
  std::int64_t deadline = run.clockOriginNs + ticksToNs(target);
  while (ticksSince(run.clockOriginNs, monotonicNs()) < target) {
    sleepUntil(deadline);
    serviceSignals(run);
  }
}

/// The notices kept so far, one line each, and no more kept: each is
/// written once.
void writeHeldNotices(Run& run) {
  std::string lines;
  for (const std::string& notice : run.notices) {
    // Each name in a line is made printable where it is put in; this keeps
    // a line that some cause did not make so from breaking in two.
    lines += "zolmar: " + outsideText(notice) + "\n";
  }
  run.notices.clear();
  run.noticeTallies.clear();
  if (!lines.empty()) writeDiagnostics(lines);
}

/// The notices, once the terminal is the shell's again, so that they
/// follow the last screen instead of landing inside it.
void writeNotices(Run& run) {
  // Every end that failed is explained where it comes; this is for an end
  // that was not, so that no failed run is silent.
  if (run.exitStatus == kExitFailed && run.failureCause.empty()) {
    explainFailure(run,
                   "the run failed and the tool kept no cause: report "
                   "it, with the command line");
  }
  writeHeldNotices(run);
}

/// The keys that answer the question before the prompt: Enter goes on.
bool isEnter(const Key& key) { return key == "\r" || key == "\n"; }
bool isStop(const Key& key) { return key == kEscapeKey || key == "\x03"; }

/// Waits for the answer to the question before the prompt: true for Enter,
/// false for a stop or the end of the input; other keys are ignored.
bool answeredEnter(Run& run) {
  for (;;) {
    std::optional<Key> key = pollKey(run);
    if (key && isEnter(*key)) return true;
    if (key && isStop(*key)) return false;
    if (key) continue;
    if (run.inputEnded) return false;
    readKeyboard(run, kKeyWaitTurnNs);
    serviceSignals(run);
  }
}

}  // namespace

void sleepWatchingKeyboard(Run& run, std::int64_t deadlineNs) {
  // Ended input is always "readable": it would end every sleep at once.
  if (run.inputEnded) {
    sleepUntil(deadlineNs);
    return;
  }
  switch (sleepUntilInput(deadlineNs)) {
    case SleepEnd::kDeadline:
      run.keyboardEmptyNs = monotonicNs();
      break;
    case SleepEnd::kInput:
      // Taken in now, so that the next sleep does not end at once again; a
      // terminal that said readable and gave no key gets a plain sleep.
      if (readKeyboard(run, 0) == InputStatus::kNone) sleepUntil(deadlineNs);
      break;
    case SleepEnd::kSignal:
      break;
  }
}

std::int64_t nextTickNs(const Run& run) {
  std::int64_t tick = ticksSince(run.clockOriginNs, monotonicNs());
  return run.clockOriginNs + ticksToNs(tick + 1);
}

void setUpConsole(Run& run) {
  run.clockOriginNs = monotonicNs();
  run.terminal = takeTerminal();
  run.charset = terminalCharset(run.terminal);
  run.screen = screenFor(run.terminal);
  run.loggedScreen = run.screen;
  run.logPending = false;
  run.clearPending = false;
  run.frameStale = false;
  run.lastFlushNs = run.clockOriginNs;
  installSignalFlags();
  run.consoleTaken = true;
  // The terminal is the run's from here: cursor hidden, one colour.
  if (run.terminal.outputIsTerminal) showFrame(frameOf(run, Handing::kKeep));
}

void giveConsoleBack(Run& run) {
  if (!run.consoleTaken) return;
  if (run.terminal.outputIsTerminal) {
    sendFrameHanding(run, Handing::kGiveBack);
  } else {
    // The whole last screen, rows already written included, so the output
    // ends as a script that reads only the end expects.
    std::string text = plainTextOf(run.screen);
    if (!text.empty()) writeLines(text);
  }
  run.consoleTaken = false;
  giveTerminalBack();
  restoreSignals();
  writeNotices(run);
  holdWindowForReader();
}

void addNotice(Run& run, std::string line, Notice notice) {
  if (notice == Notice::kDoubt) run.doubtful = true;
  run.notices.push_back(std::move(line));
  if (run.noticesAsKnown) writeHeldNotices(run);
}

void addCountedNotice(Run& run, std::string_view file, std::string_view kind,
                      std::string line, Notice notice) {
  if (notice == Notice::kDoubt) run.doubtful = true;
  auto tally = std::find_if(
      run.noticeTallies.begin(), run.noticeTallies.end(),
      [&](const NoticeTally& t) { return t.file == file && t.kind == kind; });
  if (tally == run.noticeTallies.end()) {
    run.noticeTallies.push_back({std::string(file), std::string(kind)});
    tally = run.noticeTallies.end() - 1;
  }
  std::int64_t count = ++tally->count;
  if (count <= kNoticesOfAKind) {
    run.notices.push_back(std::move(line));
    tally->moreLine = run.notices.size();  // where the count will go
    return;
  }
  std::string more = outsideText(file) + ": ...and " +
                     std::to_string(count - kNoticesOfAKind) + " more like it";
  if (count > kNoticesOfAKind + 1) {
    run.notices[tally->moreLine] = std::move(more);
    return;
  }
  // Right after the last one kept, so that "it" is the line above; the
  // lines of other kinds behind it move down by one.
  for (NoticeTally& other : run.noticeTallies) {
    if (&other != &*tally && other.moreLine >= tally->moreLine) {
      ++other.moreLine;
    }
  }
  run.notices.insert(
      run.notices.begin() + static_cast<std::ptrdiff_t>(tally->moreLine),
      std::move(more));
}

void writeNoticesSoFar(Run& run) {
  if (run.terminal.errorOnOutput) return;
  run.noticesAsKnown = true;
  if (run.notices.empty()) return;
  flushScreen(run);  // a log gets the screen's lines before them
  writeHeldNotices(run);
}

void stopAtDoubts(Run& run, std::string_view imageName) {
  const TerminalFacts& facts = run.terminal;
  if (!run.doubtful || !facts.inputIsTerminal || !facts.errorIsTerminal) return;
  sendFrameHanding(run, Handing::kGiveBack);
  flushScreen(run);  // a log's lines
  run.screenLent = true;
  writeHeldNotices(run);
  writeDiagnostics("zolmar: press Enter to send " + outsideText(imageName) +
                   " to the terminal, or Escape to stop\n");
  if (!answeredEnter(run)) {
    explainFailure(run,
                   "stopped at the notices; nothing was sent: the terminal "
                   "is unchanged");
    endRun(run, kExitFailed);
  }
  // The lines below the screen are the shell's now: draw it whole again.
  run.screenLent = false;
  takeTerminalAgain();
  run.clearPending = true;
  run.frameStale = true;
}

void flushScreen(Run& run) {
  sendFrame(run);
  if (!run.terminal.outputIsTerminal && run.logPending) writeChangedLines(run);
}

void sendFrame(Run& run) { sendFrameHanding(run, Handing::kKeep); }

void serviceSignals(Run& run) {
  bool resumed = false;
  for (;;) {
    PendingSignals signals = takePendingSignals();
    if (signals.interrupt) run.breakRequested = true;
    if (signals.terminate) {
      std::string_view by = signals.terminatedBy;
      explainOutsideEnd(run, OutsideEnd::kStopped,
                        by.empty() ? "a request to end" : by);
      endRun(run, kExitFailed);
    }
    if (signals.stop) {
      suspend(run);
      takeBack(run);
      resumed = true;
      continue;  // the continue signal that woke us is already handled
    }
    if (signals.resume && !resumed) takeBack(run);
    return;
  }
}

void clearScreen(Run& run) {
  runStep(run, console_step::kClearScreen, [&] {
    // A log gets the rows as they stood just before they are cleared.
    if (!run.terminal.outputIsTerminal) writeChangedLines(run);
    clearModel(run.screen);
    clearModel(run.loggedScreen);
    run.clearPending = true;
    run.frameStale = true;
  });
}

void moveCursor(Run& run, int row, int col) {
  runStep(run, console_step::kMoveCursor, [&] {
    if (!moveModelCursor(run.screen, row, col)) {
      fail(failure::kInvalidArgument, tooSmallCause(run));
    }
    run.frameStale = true;
  });
}

void writeText(Run& run, std::string_view text) {
  runStep(run, console_step::kWriteText, [&] {
    takeBreakRequest(run);
    writeModel(run.screen, text);
    run.frameStale = run.frameStale || !text.empty();
  });
}

void newLine(Run& run) {
  runStep(run, console_step::kNewLine, [&] {
    newLineModel(run.screen);
    run.frameStale = true;
  });
}

void beep(Run& run) {
  runStep(run, console_step::kBeep, [&] {
    run.bellPending = run.terminal.outputIsTerminal;
    flushScreen(run);
    holdTicks(run, kBeepTicks);
  });
}

std::optional<Key> pollKey(Run& run) {
  return runStep(run, console_step::kPollKey, [&]() -> std::optional<Key> {
    serviceSignals(run);
    if (keyboardNeedsLook(run)) readKeyboard(run, 0);
    if (run.keys.empty()) return std::nullopt;
    takeBreakRequest(run);
    Key key = std::move(run.keys.front());
    run.keys.pop_front();
    return key;
  });
}

void waitAnyKey(Run& run) {
  while (!pollKey(run)) {
    // A script's input (a pipe, a file, a connection) has no one typing at
    // it, and output to a log has no one reading the screen as it comes:
    // only a key already there counts, and a script never hangs here.
    if (!run.terminal.inputIsTerminal || !run.terminal.outputShown) return;
    // A terminal that hung up can bring no key: end as if one came.
    if (run.inputEnded && run.keys.empty()) return;
    flushScreen(run);
    readKeyboard(run, kKeyWaitTurnNs);
    serviceSignals(run);
  }
}
