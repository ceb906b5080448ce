// The run sequence, from the command tail to the end of the run.
#pragma once

#include <string_view>

struct Run;

/// Installs the failure handler and the timeout, scans the tail and runs the
/// stages asked for, or shows the usage screen. Never returns: every path
/// ends the run. (A tail asking for the version or the help never gets
/// here: main answers it without taking the console.)
[[noreturn]] void runZolmar(Run& run, std::string_view tail);
