// The command line as the system hands it to the program.
//
// On Windows a program gets its command line as one text, as the user typed
// it, and splitting it into words is the C runtime's guess; the tool reads
// its tail as typed instead, as its DOS forebear read the tail the command
// interpreter left it. On POSIX systems the shell has split the line
// already, and the arguments are all there is.
//
// Implemented by command_line-posix.cc, command_line-win32.cc and
// command_line-fake.cc (which, as on POSIX, has no typed line); the words of
// a typed line are split by command_line_words.h.
#pragma once

#include <optional>
#include <string>
#include <vector>

/// The whole command line as typed, program name first, in UTF-8; nothing
/// where the system keeps only the arguments.
std::optional<std::string> typedCommandLine();

/// The arguments after the program name, in UTF-8: on POSIX systems
/// argv[1] onwards as given; on Windows the typed line split as the C
/// runtime splits it, without the runtime's loss of every letter outside
/// the ANSI code page.
std::vector<std::string> commandArguments(int argc, const char* const* argv);
