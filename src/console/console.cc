// The console on an ECMA-48 terminal: the screen operations, the frames,
// the keyboard, the beep, the signals, and taking and giving back the
// terminal.
#include "console/console.h"

#include <algorithm>
#include <string>
#include <utility>

#include "console/pc_clock.h"
#include "console/run_control.h"
#include "platform/clock.h"
#include "platform/signals.h"

namespace {

constexpr std::int64_t kMs = 1'000'000;
/// Silence after which a lone ESC is the Escape key.
constexpr std::int64_t kEscapeQuietNs = 50 * kMs;
/// About one tick of the PC clock: how long a key wait sleeps per turn.
constexpr std::int64_t kKeyWaitTurnNs = 55 * kMs;
/// Ticks of the PC clock that the beep holds the run.
constexpr std::int64_t kBeepTicks = 8;
/// How recent a sleep's look at the keyboard must be to stand for pollKey's
/// own: the time between two bytes on the line.
constexpr std::int64_t kRecentLookNs = kByteTimeNs;

constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kLightGreyOnBlack = "\x1b[0;37;40m";
constexpr std::string_view kResetAttributes = "\x1b[0m";
/// The Linux console's bell: 800 Hz for 247 ms, and its defaults again.
constexpr std::string_view kBellTone = "\x1b[10;800]\x1b[11;247]";
constexpr std::string_view kBellDefaults = "\x1b[10]\x1b[11]";

/// Where the run ends with the cursor inside a row, the shell's prompt
/// starts on a line of its own, as after the PC's command interpreter. CR
/// too, since output processing is left as the user set it.
constexpr std::string_view kLineBreak = "\r\n";

/// The set the terminal shows: a Linux console in Unicode mode takes UTF-8
/// whatever the locale says (as when a service or a rescue shell starts
/// with no locale); else the locale's codeset decides.
Charset terminalCharset(const TerminalFacts& facts) {
  if (facts.unicodeConsole) return Charset::kUtf8;
  return charsetOfCodeset(facts.codeset);
}

/// Output that is not a terminal: the rows changed since the last lines,
/// as plain lines.
void writeChangedLines(Run& run) {
  std::string lines = changedLinesOf(run.screen, run.logged);
  run.logPending = false;
  if (!lines.empty()) writeOutput(lines);
}

/// What puts the terminal back as the run found it, in one piece.
std::string releaseSequence(const Run& run) {
  std::string bytes;
  if (run.bellToneSet) bytes += kBellDefaults;
  bytes += kResetAttributes;
  bytes += kShowCursor;
  return bytes;
}

/// Lends the terminal to the shell while the process is stopped.
void suspend(Run& run) {
  if (run.consoleTaken) {
    if (run.terminal.outputIsTerminal) run.output += releaseSequence(run);
    sendFrame(run);
    run.bellToneSet = false;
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
  writeOutput(std::string(kHideCursor) + std::string(kLightGreyOnBlack));
  run.shown = blankScreen(run.screen.rows, run.screen.cols);
  run.clearPending = true;
  flushScreen(run);
}

InputStatus readKeyboard(Run& run, std::int64_t waitNs) {
  InputStatus status = readInput(run.input, waitNs);
  switch (status) {
    case InputStatus::kSome:
      run.lastInputNs = monotonicNs();
      break;
    case InputStatus::kEnded:
      run.inputEnded = true;
      break;
    case InputStatus::kNone:
      break;
  }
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

/// Nothing more is coming for now: an ESC or an unfinished sequence at the
/// end of the input stands as it is.
bool inputQuiet(const Run& run) {
  return run.inputEnded || monotonicNs() - run.lastInputNs >= kEscapeQuietNs;
}

/// A recorded break request ends the run here, dropping the typed keys.
void takeBreakRequest(Run& run) {
  if (!run.breakRequested) return;
  run.input.clear();
  endRun(run, kExitFailed);
}

/// How long a key wait may sleep before the next poll: until an undecided
/// ESC prefix becomes decidable, else about one tick.
std::int64_t keyWaitTurn(const Run& run) {
  if (run.input.empty()) return kKeyWaitTurnNs;
  std::int64_t left = run.lastInputNs + kEscapeQuietNs - monotonicNs();
  return std::max<std::int64_t>(left, 1);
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

/// The notices, once the terminal is the shell's again, so that they
/// follow the last screen instead of landing inside it.
void writeNotices(Run& run) {
  std::string lines;
  for (const std::string& notice : run.notices) {
    lines += "zolmar: " + notice + "\n";
  }
  run.notices.clear();
  if (!lines.empty()) writeDiagnostics(lines);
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
      // descriptor that said readable and gave nothing gets a plain sleep.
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
  run.screen = blankScreen(run.terminal.rows, run.terminal.cols);
  run.shown = run.screen;
  run.logged = run.screen;
  run.logPending = false;
  run.clearPending = false;
  run.dirty = false;
  run.lastFlushNs = run.clockOriginNs;
  installSignalFlags();
  run.consoleTaken = true;
  if (run.terminal.outputIsTerminal) {
    writeOutput(std::string(kHideCursor) + std::string(kLightGreyOnBlack));
  }
}

void giveConsoleBack(Run& run) {
  if (!run.consoleTaken) return;
  if (run.terminal.outputIsTerminal) {
    if (run.screen.col != 1) run.output += kLineBreak;
    run.output += releaseSequence(run);
    sendFrame(run);
  } else {
    // The whole last screen, rows already written included, so the output
    // ends as a script that reads only the end expects.
    std::string text = plainTextOf(run.screen);
    if (!text.empty()) writeOutput(text);
  }
  run.consoleTaken = false;
  giveTerminalBack();
  restoreSignals();
  writeNotices(run);
}

void addNotice(Run& run, std::string line) {
  run.notices.push_back(std::move(line));
}

void flushScreen(Run& run) {
  sendFrame(run);
  if (!run.terminal.outputIsTerminal && run.logPending) writeChangedLines(run);
}

void sendFrame(Run& run) {
  std::string bytes;
  if (run.dirty || run.clearPending) run.logPending = true;
  if (run.terminal.outputIsTerminal) {
    if (run.dirty || run.clearPending) {
      bytes = renderFrame(run.screen, run.shown, run.clearPending, run.charset);
    }
    bytes += run.output;
  }
  run.output.clear();
  run.dirty = false;
  run.clearPending = false;
  run.lastFlushNs = monotonicNs();
  if (!bytes.empty()) writeOutput(bytes);
}

void serviceSignals(Run& run) {
  bool resumed = false;
  for (;;) {
    PendingSignals signals = takePendingSignals();
    if (signals.interrupt) run.breakRequested = true;
    if (signals.terminate) endRun(run, kExitFailed);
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
  runStep(run, [&] {
    // A log gets the rows as they stood just before they are cleared.
    if (!run.terminal.outputIsTerminal) writeChangedLines(run);
    clearModel(run.screen);
    clearModel(run.logged);
    run.clearPending = true;
    run.dirty = true;
  });
}

void moveCursor(Run& run, int row, int col) {
  runStep(run, [&] {
    if (!moveModelCursor(run.screen, row, col)) {
      fail(failure::kInvalidArgument);
    }
    run.dirty = true;
  });
}

void writeText(Run& run, std::string_view text) {
  runStep(run, [&] {
    takeBreakRequest(run);
    writeModel(run.screen, text);
    run.dirty = run.dirty || !text.empty();
  });
}

void newLine(Run& run) {
  runStep(run, [&] {
    newLineModel(run.screen);
    run.dirty = true;
  });
}

void beep(Run& run) {
  runStep(run, [&] {
    if (run.terminal.outputIsTerminal) {
      if (run.terminal.linuxConsole && !run.bellToneSet) {
        run.output += kBellTone;
        run.bellToneSet = true;
      }
      run.output += '\a';
    }
    flushScreen(run);
    holdTicks(run, kBeepTicks);
  });
}

std::optional<Key> pollKey(Run& run) {
  return runStep(run, [&]() -> std::optional<Key> {
    serviceSignals(run);
    if (keyboardNeedsLook(run)) readKeyboard(run, 0);
    DecodedKey decoded = decodeKey(run.input, inputQuiet(run));
    if (!decoded.key) return std::nullopt;
    takeBreakRequest(run);
    run.input.erase(0, decoded.consumed);
    return decoded.key;
  });
}

void waitAnyKey(Run& run) {
  while (!pollKey(run)) {
    // A script's input that has ended can bring no key: end as if one came.
    if (run.inputEnded && run.input.empty()) return;
    flushScreen(run);
    readKeyboard(run, keyWaitTurn(run));
    serviceSignals(run);
  }
}
