// Signals on Linux.
//
// Principles of operation. The handlers only set flags; the console reads
// them with takePendingSignals at its next look. They are installed without
// SA_RESTART, so a signal cuts poll, ppoll and clock_nanosleep short and the
// run reacts within one wait. Only the main thread takes these signals:
// the serial reader thread starts with them blocked (startReaderThread in
// serial-posix.cc), so that they cut the main thread's waits short. The
// flags are lock-free atomics all the same, as safe in a handler as a
// volatile sig_atomic_t and right whichever thread a handler runs on.
// SIGPIPE is ignored for the run: a closed output pipe shows as EPIPE from
// write, which the terminal's writes drop. So is SIGXFSZ: a write past the
// file-size limit (ulimit -f) then fails with EFBIG and ends in the disk-full
// screen, where the signal would kill the tool with the terminal left raw and
// the temporary image file left behind.
// A break request or a hang-up that was ignored when the tool started (by
// nohup, or by a shell for its background jobs) stays ignored for the whole
// run: whoever started it so meant the run to outlive the terminal, and a
// download cut short leaves the terminal's memory incomplete. SIGQUIT,
// which the tool never catches, keeps what it was given too.
#include <signal.h>

#include <atomic>

#include "platform/signals.h"

namespace {

static_assert(std::atomic<bool>::is_always_lock_free,
              "signal handlers need lock-free flags");

std::atomic<bool> interruptFlag{false};
std::atomic<bool> terminateFlag{false};  ///< SIGTERM
std::atomic<bool> hangUpFlag{false};     ///< SIGHUP
std::atomic<bool> stopFlag{false};
std::atomic<bool> resumeFlag{false};

/// The signals the run catches, and the actions found before it did.
struct CaughtSignal {
  int number;
  struct sigaction previous;
};

CaughtSignal caughtSignals[] = {
    {SIGINT, {}},  {SIGTERM, {}}, {SIGHUP, {}},  {SIGTSTP, {}},
    {SIGCONT, {}}, {SIGPIPE, {}}, {SIGXFSZ, {}},
};
bool installed = false;

extern "C" void setSignalFlag(int number) {
  switch (number) {
    case SIGINT:
      interruptFlag.store(true);
      break;
    case SIGTERM:
      terminateFlag.store(true);
      break;
    case SIGHUP:
      hangUpFlag.store(true);
      break;
    case SIGTSTP:
      stopFlag.store(true);
      break;
    case SIGCONT:
      resumeFlag.store(true);
      break;
    default:
      break;
  }
}

/// Reads a flag and clears it only when it was set, so a signal arriving
/// between the two is never lost (it merges with the one reported).
bool takeFlag(std::atomic<bool>& flag) {
  return flag.load() && flag.exchange(false);
}

/// The signals whose being ignored at the start is kept.
bool keepsIgnoring(int number) { return number == SIGINT || number == SIGHUP; }

}  // namespace

void installSignalFlags() {
  if (installed) return;
  for (CaughtSignal& caught : caughtSignals) {
    sigaction(caught.number, nullptr, &caught.previous);
    if (keepsIgnoring(caught.number) && caught.previous.sa_handler == SIG_IGN) {
      continue;
    }
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: waits must end early
    const bool ignored = caught.number == SIGPIPE || caught.number == SIGXFSZ;
    action.sa_handler = ignored ? SIG_IGN : setSignalFlag;
    sigaction(caught.number, &action, nullptr);
  }
  installed = true;
}

void restoreSignals() {
  if (!installed) return;
  for (CaughtSignal& caught : caughtSignals) {
    sigaction(caught.number, &caught.previous, nullptr);
  }
  installed = false;
}

PendingSignals takePendingSignals() {
  PendingSignals pending;
  pending.interrupt = takeFlag(interruptFlag);
  const bool terminated = takeFlag(terminateFlag);
  const bool hungUp = takeFlag(hangUpFlag);
  pending.terminate = terminated || hungUp;
  if (pending.terminate)
    pending.terminatedBy = terminated ? "SIGTERM" : "SIGHUP";
  pending.stop = takeFlag(stopFlag);
  pending.resume = takeFlag(resumeFlag);
  return pending;
}

// SIGSTOP cannot be caught, so raising it stops the process whatever the
// handlers are; raise returns once SIGCONT has continued it. The SIGCONT
// sets the resume flag like any other, and it is left set: the console
// takes the terminal again and redraws when it sees it.
void stopProcess() { raise(SIGSTOP); }
