// The compile stage: the message file in, the image file out.
#pragma once

#include <string>

struct Run;

/// Compiles the base name followed by ".TXT" into the base name followed by
/// ".EPR". Returns only after the image file is written and "...OK" shown;
/// a wrong line ends the run with the line-error screen.
void compile(Run& run, const std::string& baseName);
