// Console control events on Windows, in place of signals.
//
// Principles of operation. The handler runs on a thread of its own that the
// system starts for each event; it only sets flags and the wake event,
// which cuts the run's current wait short. Ctrl+Break is the break request
// (Ctrl+C is an ordinary key, 3, because the console's processed input is
// off; should a Ctrl+C event come all the same, it counts as Ctrl+Break).
// A close, logoff or shutdown ends the run at once, as SIGTERM and SIGHUP
// do on Linux; since the system ends the process as soon as the handler
// returns from such an event, the handler waits until the run has given the
// console and the port back (restoreSignals), or until the system's grace
// time is nearly spent. There is no stop and continue on Windows.
#include <windows.h>

#include <atomic>

#include "platform/signals.h"
#include "platform/wake-win32.h"

namespace {

std::atomic<bool> interruptFlag{false};
std::atomic<bool> terminateFlag{false};
/// The console event that set terminateFlag, as the run names it.
std::atomic<const char*> terminatedBy{""};
bool installed = false;

/// Set once the run has given everything back, for a close event to wait on.
HANDLE givenBackEvent() {
  static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

/// Windows allows a close handler 5 seconds; the rest is the system's.
constexpr DWORD kCloseGraceMs = 4500;

BOOL WINAPI onControlEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      interruptFlag.store(true);
      SetEvent(wakeEvent());
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      terminatedBy.store(event == CTRL_CLOSE_EVENT ? "the console's close"
                         : event == CTRL_LOGOFF_EVENT
                             ? "the user's logoff"
                             : "the system's shutdown");
      terminateFlag.store(true);
      SetEvent(wakeEvent());
      WaitForSingleObject(givenBackEvent(), kCloseGraceMs);
      return TRUE;
    default:
      return FALSE;
  }
}

bool takeFlag(std::atomic<bool>& flag) {
  return flag.load() && flag.exchange(false);
}

}  // namespace

HANDLE wakeEvent() {
  static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

void installSignalFlags() {
  if (installed) return;
  ResetEvent(givenBackEvent());
  SetConsoleCtrlHandler(onControlEvent, TRUE);
  installed = true;
}

void restoreSignals() {
  if (!installed) return;
  SetConsoleCtrlHandler(onControlEvent, FALSE);
  installed = false;
  SetEvent(givenBackEvent());
}

PendingSignals takePendingSignals() {
  // Reset first: an event after this sets it again, and its flag is read
  // below or at the next look, never lost.
  ResetEvent(wakeEvent());
  PendingSignals pending;
  pending.interrupt = takeFlag(interruptFlag);
  pending.terminate = takeFlag(terminateFlag);
  if (pending.terminate) pending.terminatedBy = terminatedBy.load();
  return pending;
}

void stopProcess() {}
