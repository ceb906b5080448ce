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

/// Where the program name ends as DOS ended it for a program whose name is
/// `stem` ("zolmar"): where the line's first word holds stem + "/" or
/// stem + ".exe/" in any letter case, outside double quotes, as the final
/// component of its path ("zolmar/C/1 DEMO", "C:\Tools\ZOLMAR.EXE/c X"),
/// right after the stem or ".exe", so that options typed against it are
/// the tail's; the last such name in the word is the program, any before
/// it folders. Otherwise, and where what follows is a path of its own (a
/// backslash, or a final ".exe": "C:/zolmar/tools/x.exe"), as
/// programNameLength, at the first blank outside quotes
/// ("C:/Tools/zolmar.exe /C DEMO", "C:/zolmar/zolmar.exe /1 X").
std::size_t dosProgramNameLength(std::string_view line, std::string_view stem);

/// The name as the files know it. Where no file name can hold a double
/// quote (`namesHoldQuotes` false: Windows), one pair of them around the
/// whole name is the shell's, which cmd's completion and PowerShell put
/// around a name with a blank, and goes ("\"My Demo\"" is "My Demo"); so
/// do the quotes of `set ZOLMAR_COM1="COM7"`, which cmd keeps in the value.
/// Elsewhere the shell has taken its quotes away already, and any left are
/// the name's own.
std::string withoutShellQuotes(std::string_view name, bool namesHoldQuotes);

/// The words after the program name, as the C runtime gives them as argv[1]
/// onwards: words end at a space or tab outside double quotes; 2n
/// backslashes before a quote stand for n and the quote opens or closes,
/// 2n+1 stand for n and a quote; other backslashes are themselves; two
/// quotes inside quotes are one quote, still inside.
std::vector<std::string> argumentsOfCommandLine(std::string_view line);
