// The help that --help prints: what a user of the command line needs
// without the manual page.
#pragma once

#include <string>

/// The help for standard output, in English, one line feed a line: the
/// command line, each option, the variables naming the ports and the
/// devices taken without them, the exit statuses, and where to read more.
std::string helpText();
