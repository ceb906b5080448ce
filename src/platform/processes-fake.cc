// The fake of processes.h: a table that the tests set (fake_processes.h).
#include "platform/fake_processes.h"
#include "platform/processes.h"

namespace fake {

Processes& processes() {
  static Processes table;
  return table;
}

void resetProcesses() { processes() = Processes{}; }

}  // namespace fake

unsigned currentProcessId() { return fake::processes().self; }

bool processRunning(unsigned id) {
  return id == fake::processes().self ||
         fake::processes().others.count(id) != 0;
}

std::string processUserName() { return fake::processes().user; }
