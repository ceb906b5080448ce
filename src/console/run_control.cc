// The step frame, the failure handler, the error screens, the terminal
// timeout and the end of the run.
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "console/run_control.h"

#include "base/limits.h"
#include "base/pc_clock.h"
#include "console/console_steps.h"
#include "platform/clock.h"

namespace {

constexpr std::string_view kTimeoutMessage =
    "Timeout: il TERMINALE non risponde.";
/// A frame goes out at a step boundary once this much time has passed.
constexpr std::int64_t kFlushIntervalNs = 20'000'000;

std::string failureMessage(FailureCode code) {
  switch (code) {
    case failure::kDeviceTimeout:
      return std::string(kTimeoutMessage);
    case failure::kFileNotFound:
    case failure::kPathNotFound:
      return "File non trovato.";
    case failure::kBadFileName:
      return "Nome file errato.";
    case failure::kDeviceUnavailable:
      return "Dispositivo COM non disponibile.";
    default:
      return "Errore fatale (" + trimSpaces(numberText(code)) + ")";
  }
}

/// What a code means, for a failure whose step knew no cause of its own.
std::string meaningOf(FailureCode code) {
  using namespace failure;
  switch (code) {
    case kInvalidArgument:
      return "an invalid argument";
    case kOutOfMemory:
      return "not enough memory, or the system could not start a thread: "
             "close other programs and run it again";
    case kLineTooLong:
      return "a line of the message file is longer than " +
             std::to_string(kMaxLineLength) + " bytes: split it";
    case kDeviceTimeout:
      return "CTS or DSR of the serial port not asserted: check the cable "
             "and the adapter";
    case kNotOpen:
      return "a file or the serial port used while not open, " +
             std::to_string(kMaxRepetitions + 1) + " times in a row";
    case kDeviceIoError:
      return "a device input/output error, " +
             std::to_string(kMaxRepetitions + 1) + " times in a row";
    case kReadPastEnd:
      return "a read past the end of the message file";
    case kDeviceUnavailable:
      return "the COM device is not available";
    case kReceiveOverflow:
      return "more than " + std::to_string(kReceiveCapacity) +
             " bytes arrived unasked: is something else talking on this "
             "line?";
    default:
      return "the tool knows no cause: report it, with the command line";
  }
}

/// A failure during a failure screen: reported on the screen as it stands,
/// with no step, beep or key wait that could fail again; on standard error
/// it follows the cause of the screen that failed.
[[noreturn]] void lastResortReport(Run& run, const Failure& failure,
                                   StepId step) {
  const std::string report = "Error" + numberText(failure.code) +
                             " at pgm-ctr:" + numberText(step.number);
  newLineModel(run.screen);
  writeModel(run.screen, report);
  run.frameStale = true;
  const std::string cause = causeOf(failure);
  // The screen failed for the reason already given (a terminal too small
  // for every screen): that line says it all.
  if (cause != run.failureCause) {
    std::string line = "the error screen could not be shown: \"" + report +
                       "\" instead; " + cause;
    addNotice(run, line);
    if (run.failureCause.empty()) run.failureCause = line;
  }
  endRun(run, kExitFailed);
}

bool isRepeated(FailureCode code) {
  return code == failure::kNotOpen || code == failure::kDeviceIoError;
}

std::int64_t currentTick(const Run& run) {
  return ticksSince(run.clockOriginNs, monotonicNs());
}

bool counting(const TerminalTimeout& timeout) {
  return timeout.armed || timeout.showing;
}

/// The expiry takes the run over: the timeout screen, which ends it.
void actOnExpiry(Run& run) {
  TerminalTimeout& timeout = run.timeout;
  if (!(timeout.armed && timeout.expired && !timeout.showing)) return;
  timeout.expired = false;
  timeout.armed = false;
  timeout.showing = true;
  explainOutsideEnd(run, OutsideEnd::kTimeout);
  showErrorScreen(run, kTimeoutMessage, Disarm::kNowhere);
}

}  // namespace

void countTicks(TerminalTimeout& timeout, std::int64_t tick) {
  if (!counting(timeout) || tick <= timeout.lastTick) {
    timeout.lastTick = std::max(timeout.lastTick, tick);
    return;
  }
  std::int64_t ticks = tick - timeout.lastTick;
  timeout.lastTick = tick;
  if (ticks < timeout.remaining) {
    timeout.remaining -= static_cast<unsigned>(ticks);
    return;
  }
  // The countdown reached 0 at least once: reload, and count on with what
  // is left of the ticks.
  ticks -= timeout.remaining;
  timeout.expired = true;
  timeout.remaining =
      timeout.period - static_cast<unsigned>(ticks % timeout.period);
}

void stepBoundary(Run& run) {
  serviceSignals(run);
  countTicks(run.timeout, currentTick(run));
  actOnExpiry(run);
  if (run.frameStale && monotonicNs() - run.lastFlushNs >= kFlushIntervalNs) {
    sendFrame(run);
  }
}

void handleFailure(Run& run, const Failure& failure, StepId step,
                   int& repetitions) {
  FailureCode code = failure.code;
  // A repetition that then succeeds leaves nothing to say.
  bool repeated =
      !run.handling && isRepeated(code) && repetitions < kMaxRepetitions;
  if (run.handling) lastResortReport(run, failure, step);
  run.handling = true;
  if (repeated) {
    ++repetitions;
    run.handling = false;
    return;
  }
  explainFailure(run, causeOf(failure));
  showErrorScreen(run, failureMessage(code), Disarm::kAfterBeep);
}

void showErrorScreen(Run& run, std::string_view message, Disarm disarmAt) {
  beep(run);
  if (disarmAt == Disarm::kAfterBeep) disarm(run);
  clearScreen(run);
  moveCursor(run, 22, 1);
  writeText(run, message);
  moveCursor(run, 24, 1);
  writeText(run, "Premere un tasto...");
  if (disarmAt == Disarm::kBeforeKeyWait) disarm(run);
  waitAnyKey(run);
  endRun(run, kExitFailed);
}

void showLineError(Run& run, std::int64_t lineCount, std::string_view reason) {
  std::string message = "Errore: (LINEA =" + numberText(lineCount) + "): ";
  message += reason;
  showErrorScreen(run, message, Disarm::kNowhere);
}

void installFailureHandler(Run& run) { run.handling = false; }

void setUpTimeout(Run& run, int seconds) {
  auto ticks = static_cast<unsigned>(ticksForSeconds(seconds));
  // A period of at least one tick keeps the countdown meaningful.
  run.timeout = TerminalTimeout{};
  run.timeout.period = std::max(ticks, 1U);
  run.timeout.remaining = run.timeout.period;
}

void arm(Run& run) {
  runStep(run, console_step::kArmTimeout, [&] {
    if (!counting(run.timeout)) run.timeout.lastTick = currentTick(run);
    run.timeout.armed = true;
  });
}

void disarm(Run& run) {
  runStep(run, console_step::kDisarmTimeout, [&] {
    countTicks(run.timeout, currentTick(run));
    run.timeout.armed = false;
    run.timeout.expired = false;
    run.timeout.showing = false;
  });
}

void endRun(Run& run, int exitStatus) {
  run.exitStatus = exitStatus;
  throw RunEnded{exitStatus};
}

void explainFailure(Run& run, std::string line) {
  if (!run.failureCause.empty()) return;
  run.failureCause = line;
  addNotice(run, std::move(line));
}

void explainOutsideEnd(Run& run, OutsideEnd end, std::string_view by) {
  if (!run.failureCause.empty()) return;
  std::string line;
  if (run.outsideEndCause) line = run.outsideEndCause(end, by);
  if (line.empty()) {
    line = end == OutsideEnd::kTimeout
               ? "the terminal did not answer in " +
                     std::to_string(secondsForTicks(run.timeout.period)) + " s"
               : std::string(by) + " ended the run";
  }
  explainFailure(run, std::move(line));
}

std::string causeOf(const Failure& failure) {
  if (!failure.cause.empty()) return failure.cause;
  return "failure " + std::to_string(failure.code) + ": " +
         meaningOf(failure.code);
}
