// Standard output and error of a program whose result goes there
// (zolmar-dump): text for people, or the bytes of a file.
//
// Principles of operation. The tool keeps its texts in UTF-8. A Windows
// console shows bytes in its output code page (437, 850, 1252 and the like),
// which cannot show every character, so text for people goes to a console
// as UTF-16 through WriteConsoleW, and each character shows as itself
// whatever the code page. Everywhere else (POSIX systems, pipes and files
// on Windows) text goes as its bytes, and so do a file's bytes, console or
// not: they are a format, not text to show.
//
// Implemented by standard_streams-posix.cc and standard_streams-win32.cc.
#pragma once

#include <string_view>

/// Whether standard output is a terminal (on Windows a console), where
/// people read what is written rather than keep it.
bool outputIsTerminal();

/// Writes UTF-8 text for people to standard output: to a Windows console
/// as its characters, elsewhere as its bytes. 0, or the errno of the
/// refusal (systemErrorText says what it was).
int writeOutputText(std::string_view utf8);

/// Writes the bytes of a file to standard output as they are, console or
/// not. 0, or the errno of the refusal.
int writeOutputBytes(std::string_view bytes);

/// Writes lines of UTF-8 text for people, each ending in "\n", to standard
/// error: to a Windows console as their characters, elsewhere as their
/// bytes, with CR LF line ends on Windows. Errors are ignored: there is
/// nowhere left to tell of them.
void writeErrorLines(std::string_view utf8);
