#include "platform/command_line_words.h"

#include <algorithm>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool quoteAt(std::string_view line, std::size_t at) {
  return at < line.size() && line[at] == '"';
}

/// The word that starts at `at`, which is no blank; `at` ends past it.
std::string nextWord(std::string_view line, std::size_t& at) {
  std::string word;
  bool quoted = false;
  while (at < line.size() && (quoted || !isBlank(line[at]))) {
    const std::size_t run = line.find_first_not_of('\\', at);
    const std::size_t backslashes = std::min(run, line.size()) - at;
    at += backslashes;
    if (!quoteAt(line, at)) {
      word.append(backslashes, '\\');
      if (backslashes == 0) word += line[at++];
      continue;
    }
    word.append(backslashes / 2, '\\');
    if (backslashes % 2 == 1) {
      word += '"';
    } else if (quoted && quoteAt(line, at + 1)) {
      // Two quotes inside quotes: one quote, and the quoting goes on.
      word += '"';
      ++at;
    } else {
      quoted = !quoted;
    }
    ++at;
  }
  return word;
}

}  // namespace

std::size_t programNameLength(std::string_view line) {
  bool quoted = false;
  std::size_t at = 0;
  for (; at < line.size(); ++at) {
    if (line[at] == '"') quoted = !quoted;
    if (!quoted && isBlank(line[at])) break;
  }
  return at;
}

std::vector<std::string> argumentsOfCommandLine(std::string_view line) {
  std::vector<std::string> words;
  std::size_t at = programNameLength(line);
  for (;;) {
    while (at < line.size() && isBlank(line[at])) ++at;
    if (at == line.size()) return words;
    words.push_back(nextWord(line, at));
  }
}
