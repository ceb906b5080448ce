/*
 * Builds the port variables' names and cleans up the names and values found in the environment,
 * with one trimming helper behind both.
 */
#include "platform/port_variable.h"

#include "base/text.h"
#include "platform/command_line_words.h"

namespace {

constexpr std::string_view kBlanks = " \t\r\n\v\f";

std::string withoutBlanksAround(std::string_view text) {
  std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return "";
  std::size_t last = text.find_last_not_of(kBlanks);
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace

std::string portVariable(int port) {
  return "ZOLMAR_COM" + std::to_string(port);
}

std::string portVariableDevice(std::string_view value, bool namesHoldQuotes) {
  const std::string unquoted =
      withoutShellQuotes(withoutBlanksAround(value), namesHoldQuotes);
  // Trims a second time because blanks may stand inside the quotes: `" COM7"` becomes `COM7` once
  // the quotes are gone.
  return withoutBlanksAround(unquoted);
}

int portOfBlankNamedVariable(std::string_view name) {
  const std::string trimmed = withoutBlanksAround(name);
  // Equal sizes mean nothing was trimmed, so a correctly spelled name gives 0.
  if (trimmed.size() == name.size()) return 0;
  for (int port = 1; port <= 4; ++port) {
    const std::string variable = portVariable(port);
    if (equalIgnoringCase(trimmed, variable)) return port;
  }
  return 0;
}
