// The command line for the unit tests: as on POSIX systems, the arguments
// are all there is.
#include "platform/command_line.h"

std::optional<std::string> typedCommandLine() { return std::nullopt; }

std::vector<std::string> commandArguments(int argc, const char* const* argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}
