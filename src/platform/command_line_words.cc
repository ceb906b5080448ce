#include "platform/command_line_words.h"

#include <algorithm>

#include "base/text.h"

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

namespace {

/// Whether the bytes at `at` spell `word` (in lower case) in any ASCII
/// letter case.
bool spelledAt(std::string_view line, std::size_t at, std::string_view word) {
  if (line.size() - at < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (asciiLower(line[at + i]) != word[i]) return false;
  }
  return true;
}

bool startsComponent(std::string_view line, std::size_t at) {
  return at == 0 || std::string_view("\\/:\"").find(line[at - 1]) !=
                        std::string_view::npos;
}

/// The length of the program's own name at `at` of the first word ("zolmar"
/// or "zolmar.exe", whole as a component), or 0.
std::size_t programAt(std::string_view word, std::size_t at,
                      std::string_view stem) {
  if (!startsComponent(word, at) || !spelledAt(word, at, stem)) return 0;
  std::size_t end = at + stem.size();
  if (spelledAt(word, end, ".exe")) end += 4;
  const bool componentEnds = end == word.size() || word[end] == '/' ||
                             word[end] == '\\' || word[end] == '"';
  return componentEnds ? end - at : 0;
}

}  // namespace

std::size_t dosProgramNameLength(std::string_view line, std::string_view stem) {
  const std::size_t wordLength = programNameLength(line);
  const std::string_view word = line.substr(0, wordLength);
  // The last time the program's name stands in the word is the program
  // itself; any before it are folders ("C:/zolmar/zolmar.exe").
  std::size_t nameEnd = 0;
  bool quoted = false;
  for (std::size_t at = 0; at < word.size(); ++at) {
    if (word[at] == '"') quoted = !quoted;
    if (quoted) continue;
    if (const std::size_t length = programAt(word, at, stem)) {
      nameEnd = at + length;
    }
  }
  if (nameEnd == 0 || nameEnd == word.size() || word[nameEnd] != '/') {
    return wordLength;
  }
  // What follows is options only where it is no path of its own: a
  // program in a folder named after this one ("C:/zolmar/tools/x.exe").
  const std::string_view rest = word.substr(nameEnd);
  const bool pathFollows =
      rest.find('\\') != std::string_view::npos ||
      (rest.size() >= 4 && spelledAt(rest, rest.size() - 4, ".exe"));
  return pathFollows ? wordLength : nameEnd;
}

std::string withoutShellQuotes(std::string_view name, bool namesHoldQuotes) {
  const bool quotedWhole = name.size() >= 2 && name.front() == '"' &&
                           name.find('"', 1) == name.size() - 1;
  if (namesHoldQuotes || !quotedWhole) return std::string(name);
  return std::string(name.substr(1, name.size() - 2));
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
