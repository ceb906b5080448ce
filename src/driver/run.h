// The run sequence, from the command tail to the end of the run.
#pragma once

#include <string_view>

struct Run;

/// Installs the failure handler and the timeout, scans the tail and runs the
/// stages asked for. Never returns: every path ends the run.
[[noreturn]] void runZolmar(Run& run, std::string_view tail);
