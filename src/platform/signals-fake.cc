// The fake of signals.h: signals that a test scripts for a moment of the
// fake clock (fake_terminal.h).
#include <mutex>
#include <utility>

#include "platform/fake_schedule.h"
#include "platform/fake_terminal.h"
#include "platform/signals.h"

namespace fake {
namespace {

void merge(PendingSignals& into, const PendingSignals& from) {
  into.interrupt = into.interrupt || from.interrupt;
  if (from.terminate && !into.terminate) into.terminatedBy = from.terminatedBy;
  into.terminate = into.terminate || from.terminate;
  into.stop = into.stop || from.stop;
  into.resume = into.resume || from.resume;
}

}  // namespace

void signalAt(std::int64_t atNs, PendingSignals signals) {
  std::lock_guard lock(terminalMutex());
  insertInTimeOrder(terminal().signals, ScriptedSignals{atNs, signals});
}

}  // namespace fake

void installSignalFlags() {
  std::lock_guard lock(fake::terminalMutex());
  ++fake::terminal().signalInstalls;
}

void restoreSignals() {
  std::lock_guard lock(fake::terminalMutex());
  ++fake::terminal().signalRestores;
}

PendingSignals takePendingSignals() {
  std::lock_guard lock(fake::terminalMutex());
  auto& record = fake::terminal();
  while (!record.signals.empty() &&
         record.signals.front().atNs <= fake::nowNs()) {
    fake::merge(record.pending, record.signals.front().signals);
    record.signals.erase(record.signals.begin());
  }
  return std::exchange(record.pending, PendingSignals{});
}

void stopProcess() {
  std::lock_guard lock(fake::terminalMutex());
  ++fake::terminal().stops;
  // The SIGCONT that let the process go on again.
  fake::terminal().pending.resume = true;
}
