// The command line for the unit tests: as on POSIX systems, the arguments
// are all there is.
#include "platform/command_line.h"

std::optional<std::string> typedCommandLine() { return std::nullopt; }
