// The words of a Windows command line, split as the Microsoft C runtime
// splits it into argv.
//
// On Windows a program is handed its command line as one text; the C
// runtime splits it into words, but hands them over in the ANSI code page,
// where a name with a letter outside that page is lost. Splitting the line
// as typed (command_line.h) by the same rules keeps every name in UTF-8.
// Pure functions, no system calls, so that the rules are tested on every
// system.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

/// Where the program name, the line's first word, ends: at the first space
/// or tab outside double quotes, each quote only opening or closing.
std::size_t programNameLength(std::string_view line);

/// The words after the program name, as the C runtime gives them as argv[1]
/// onwards: words end at a space or tab outside double quotes; 2n
/// backslashes before a quote stand for n and the quote opens or closes,
/// 2n+1 stand for n and a quote; other backslashes are themselves; two
/// quotes inside quotes are one quote, still inside.
std::vector<std::string> argumentsOfCommandLine(std::string_view line);
