// The download stage: the image file to the terminal's flash EPROM.
#pragma once

#include <string>

struct Run;

/// Sends the base name followed by ".EPR" through COM port 1 to 4 and shows
/// the terminal's answer. Never returns: every path ends the run.
[[noreturn]] void download(Run& run, const std::string& baseName, int port);
