// The command line on Windows: GetCommandLineW, as typed, in UTF-8, and
// its words split from it rather than taken from the ANSI argv.
#include <windows.h>

#include <string>

#include "platform/command_line.h"
#include "platform/command_line_words.h"
#include "platform/utf16-win32.h"

std::optional<std::string> typedCommandLine() {
  const wchar_t* line = GetCommandLineW();
  if (line == nullptr) return std::string();
  return toUtf8(line);
}

std::vector<std::string> commandArguments(int, const char* const*) {
  return argumentsOfCommandLine(*typedCommandLine());
}
