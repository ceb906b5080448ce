#include "driver/options.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "console/text.h"

std::string commandTail(int argc, const char* const* argv) {
  std::string joined;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) joined += ' ';
    joined += argv[i];
  }
  return joined.substr(std::min(joined.find_first_not_of(' '), joined.size()));
}

namespace {

struct OptionText {
  std::string_view text;
  bool RunOptions::*flag;
};

/// The options in the order they are searched for.
constexpr std::array<OptionText, 5> kOptions = {{
    {"/C", &RunOptions::doCompile},
    {"/1", &RunOptions::port1},
    {"/2", &RunOptions::port2},
    {"/3", &RunOptions::port3},
    {"/4", &RunOptions::port4},
}};

}  // namespace

std::optional<RunOptions> scanOptions(std::string_view tail) {
  RunOptions options;
  const Text folded = foldUpper(tail);
  // Positions are 1-based; 0 means no option found yet. The position is
  // kept wide here so that the file name is cut right for any tail length.
  std::size_t lastPos = 0;
  bool anyFound = false;
  for (const OptionText& option : kOptions) {
    const std::size_t found = folded.find(option.text);
    if (found == Text::npos) continue;
    options.*option.flag = true;
    anyFound = true;
    const std::size_t pos = found + 1;
    if (lastPos < pos) {
      lastPos = pos;
      options.lastOptionPos = static_cast<std::int16_t>(pos);
    }
  }
  if (!anyFound) return std::nullopt;
  // The name is what follows the two characters of the right-most option:
  // the last (length - lastPos - 1) characters of the tail as typed.
  const std::size_t nameLength = tail.size() - lastPos - 1;
  options.fileName = trimSpaces(tail.substr(tail.size() - nameLength));
  return options;
}

int chosenPort(const RunOptions& options) {
  if (options.port1) return 1;
  if (options.port2) return 2;
  if (options.port3) return 3;
  if (options.port4) return 4;
  return 0;
}
