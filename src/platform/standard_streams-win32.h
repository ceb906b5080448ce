// Text for people to a Windows handle, shared by standard_streams-win32.cc
// and the terminal's plain lines (terminal-win32.cc).
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

/// Writes UTF-8 text to the handle: to a console as UTF-16 (WriteConsoleW),
/// whatever its code page, elsewhere (and text that is no UTF-8) as its
/// bytes. 0, or the errno of the refusal.
int writeTextTo(HANDLE handle, std::string_view utf8);

/// The text with each "\n" made CR LF, the line end of Windows's text.
std::string withCrLf(std::string_view text);
