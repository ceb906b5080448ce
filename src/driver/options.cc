#include "driver/options.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "base/text.h"
#include "platform/command_line.h"
#include "platform/command_line_words.h"
#include "zolmar_version.h"

namespace {

std::string withoutLeadingSpaces(std::string_view text) {
  return std::string(
      text.substr(std::min(text.find_first_not_of(' '), text.size())));
}

}  // namespace

std::string commandTail(int argc, const char* const* argv) {
  if (std::optional<std::string> typed = typedCommandLine()) {
    return tailOfCommandLine(*typed);
  }
  std::string joined;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) joined += ' ';
    joined += argv[i];
  }
  return withoutLeadingSpaces(joined);
}

std::string tailOfCommandLine(std::string_view line) {
  return withoutLeadingSpaces(
      line.substr(dosProgramNameLength(line, "zolmar")));
}

TailRequest requestOf(std::string_view tail) {
  tail = tail.substr(0, tail.find_last_not_of(" \t") + 1);
  if (tail.empty() || tail == "/?") return TailRequest::kUsage;
  if (tail == "--help" || tail == "-h") return TailRequest::kHelp;
  if (tail == "--version" || tail == "-V") return TailRequest::kVersion;
  if (tail == "--ports") return TailRequest::kPorts;
  return TailRequest::kRun;
}

std::string versionLine() {
  return std::string("zolmar ") + kZolmarVersion + "\n";
}

namespace {

struct OptionText {
  std::string_view text;
  bool RunOptions::*flag;
};

constexpr std::array<OptionText, 5> kOptions = {{
    {"/C", &RunOptions::doCompile},
    {"/1", &RunOptions::port1},
    {"/2", &RunOptions::port2},
    {"/3", &RunOptions::port3},
    {"/4", &RunOptions::port4},
}};

constexpr std::size_t kOptionLength = 2;

const OptionText* optionAt(std::string_view folded, std::size_t at) {
  for (const OptionText& option : kOptions) {
    if (folded.substr(at, kOptionLength) == option.text) return &option;
  }
  return nullptr;
}

/// How many bytes of option texts stand, one after the other, at the start
/// of a folded word.
std::size_t optionRunLength(std::string_view word) {
  std::size_t length = 0;
  while (optionAt(word, length) != nullptr) length += kOptionLength;
  return length;
}

/// Takes the options of tail[start, start + length), a run of option texts.
void takeOptions(std::string_view folded, std::size_t start, std::size_t length,
                 RunOptions& options) {
  for (std::size_t at = start; at < start + length; at += kOptionLength) {
    options.*(optionAt(folded, at)->flag) = true;
    // A 16-bit counter, as the field always was; tails are far shorter.
    options.lastOptionPos = static_cast<std::int16_t>(at + 1);
  }
}

/// Where a word of a tail starts and how long it is.
struct Span {
  std::size_t start = 0;
  std::size_t length = 0;
};

/// The words of a tail, separated by spaces: a tab belongs to its word.
std::vector<Span> spaceSeparatedWords(std::string_view tail) {
  std::vector<Span> words;
  std::size_t start = 0;
  while ((start = tail.find_first_not_of(' ', start)) !=
         std::string_view::npos) {
    const std::size_t end = std::min(tail.find(' ', start), tail.size());
    words.push_back({start, end - start});
    start = end;
  }
  return words;
}

constexpr int kFirstUnknownPort = 5;
constexpr int kLastUnknownPort = 99;

/// The number of a port option the tool does not have, of the piece of a
/// folded word between two "/": "7" and "12" are, "1", "C", "123" and "0"
/// are not.
std::optional<int> unknownPortNumber(std::string_view piece) {
  if (piece.empty() || piece.size() > 2 ||
      piece.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  const int number = std::stoi(std::string(piece));
  if (number < kFirstUnknownPort || number > kLastUnknownPort) {
    return std::nullopt;
  }
  return number;
}

/// The first port option the tool does not have in a folded word made only
/// of option texts and such options ("/7", "/C/12"); its index in the word
/// and its number.
struct UnknownPortPiece {
  std::size_t at = 0;
  int number = 0;
};
std::optional<UnknownPortPiece> unknownPortPiece(std::string_view word) {
  std::optional<UnknownPortPiece> first;
  std::size_t at = 0;
  while (at < word.size()) {
    if (word[at] != '/') return std::nullopt;
    const std::size_t end = std::min(word.find('/', at + 1), word.size());
    const std::string_view piece = word.substr(at + 1, end - at - 1);
    if (const std::optional<int> number = unknownPortNumber(piece)) {
      if (!first) first = UnknownPortPiece{at, *number};
    } else if (optionAt(word, at) == nullptr || piece.size() != 1) {
      return std::nullopt;
    }
    at = end;
  }
  return first;
}

}  // namespace

std::optional<RunOptions> scanOptions(std::string_view tail) {
  RunOptions options;
  const Text folded = foldUpper(tail);
  bool anyFound = false;
  std::size_t nameStart = tail.size();
  for (const Span& span : spaceSeparatedWords(tail)) {
    const std::size_t wordStart = span.start;
    const std::string_view word =
        std::string_view(folded).substr(wordStart, span.length);
    if (unknownPortPiece(word)) {
      nameStart = wordStart;
      break;
    }
    const std::size_t run = optionRunLength(word);
    const bool allOptions = run == word.size();
    // A "/" after the options means a path, whose start only looks like
    // options: "/2024/DEMO", "/Clienti/DEMO".
    const bool optionsAtStart =
        allOptions || word.find('/', run) == std::string_view::npos;
    if (optionsAtStart && run > 0) {
      takeOptions(folded, wordStart, run, options);
      anyFound = true;
    }
    if (!allOptions) {
      nameStart = optionsAtStart ? wordStart + run : wordStart;
      break;
    }
  }
  if (!anyFound) return std::nullopt;
  options.fileName = trimSpaces(tail.substr(nameStart));
  return options;
}

namespace {

constexpr std::string_view kBlanks = " \t";

/// The words of a text, separated by runs of blanks.
std::vector<std::string_view> wordsOf(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  while ((start = text.find_first_not_of(kBlanks, start)) !=
         std::string_view::npos) {
    std::size_t end = std::min(text.find_first_of(kBlanks, start), text.size());
    words.push_back(text.substr(start, end - start));
    start = end;
  }
  return words;
}

bool isOptionsWord(std::string_view word) {
  const Text folded = foldUpper(word);
  return optionRunLength(folded) == folded.size();
}

}  // namespace

std::optional<std::string> optionsFirstCommand(std::string_view tail,
                                               const RunOptions& options) {
  const std::vector<std::string_view> nameWords = wordsOf(options.fileName);
  std::size_t firstAfter = nameWords.size();
  while (firstAfter > 1 && isOptionsWord(nameWords[firstAfter - 1])) {
    --firstAfter;
  }
  if (firstAfter == nameWords.size()) return std::nullopt;
  std::string command = "zolmar";
  const std::size_t optionsEnd =
      static_cast<std::size_t>(options.lastOptionPos) + 1;
  for (std::string_view word : wordsOf(tail.substr(0, optionsEnd))) {
    command.append(" ").append(word);
  }
  for (std::size_t i = firstAfter; i < nameWords.size(); ++i) {
    command.append(" ").append(nameWords[i]);
  }
  // The name as typed up to its first option word.
  const std::string_view name = options.fileName;
  const std::size_t nameEnd =
      static_cast<std::size_t>(nameWords[firstAfter - 1].data() +
                               nameWords[firstAfter - 1].size() - name.data());
  return command.append(" ").append(name.substr(0, nameEnd));
}

std::optional<UnknownPortOption> unknownPortOption(std::string_view tail) {
  std::optional<UnknownPortOption> unknown;
  bool compile = false;
  std::size_t restStart = tail.size();
  for (const Span& span : spaceSeparatedWords(tail)) {
    const std::string_view typed = tail.substr(span.start, span.length);
    const Text word = foldUpper(typed);
    const std::optional<UnknownPortPiece> piece = unknownPortPiece(word);
    if (!piece && optionRunLength(word) != word.size()) {
      restStart = span.start;
      break;
    }
    compile = compile || word.find("/C") != std::string::npos;
    if (piece && !unknown) {
      const std::size_t end =
          std::min(word.find('/', piece->at + 1), word.size());
      unknown = UnknownPortOption{
          std::string(typed.substr(piece->at, end - piece->at)), piece->number,
          ""};
    }
  }
  if (!unknown) return std::nullopt;
  const std::string rest = trimSpaces(tail.substr(restStart));
  unknown->command = std::string("zolmar") + (compile ? " /C" : "") + " /1 " +
                     (rest.empty() ? "NAME" : rest);
  return unknown;
}

int chosenPort(const RunOptions& options) {
  if (options.port1) return 1;
  if (options.port2) return 2;
  if (options.port3) return 3;
  if (options.port4) return 4;
  return 0;
}
