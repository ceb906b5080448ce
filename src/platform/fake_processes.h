// The processes the fake of processes.h knows, for the unit tests: this
// process, the others that run, and the user, as a test sets them.
#pragma once

#include <set>
#include <string>

namespace fake {

/// The fake's process table.
struct Processes {
  unsigned self = 4242;
  /// The ids that run besides self.
  std::set<unsigned> others;
  std::string user = "tecnico";
};

Processes& processes();

/// self 4242, no other process, user "tecnico".
void resetProcesses();

}  // namespace fake
