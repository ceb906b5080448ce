// The processes of this machine on Linux: kill with no signal asks the
// kernel whether a process of an id is there.
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "platform/processes.h"

unsigned currentProcessId() { return static_cast<unsigned>(getpid()); }

bool processRunning(unsigned id) {
  // 0 and the ids past pid_t's range name a group or nothing, never one
  // process that could have made a file.
  if (id == 0 || id > static_cast<unsigned>(INT_MAX)) return false;
  if (kill(static_cast<pid_t>(id), 0) == 0) return true;
  return errno != ESRCH;  // EPERM: there, but another user's
}

std::string processUserName() {
  uid_t user = geteuid();
  std::vector<char> buffer(4096);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && found->pw_name != nullptr) {
    return found->pw_name;
  }
  return std::to_string(user);
}
