// The command line on POSIX systems: the shell has split it into the
// arguments, and nothing of it as typed is left.
#include "platform/command_line.h"

std::optional<std::string> typedCommandLine() { return std::nullopt; }

std::vector<std::string> commandArguments(int argc, const char* const* argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}
