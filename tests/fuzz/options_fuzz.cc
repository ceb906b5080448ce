// The option scan over arbitrary command tails.
//
// Checks the result against the rules, on an upper-case copy made apart
// from the code under test: everything before the right-most option taken
// is spaces and words made only of option texts, and its option texts are
// exactly the flags set; the name is the trimmed rest of the tail, and the
// scan stopped where it had to (the word after the options is not made of
// options only, and gives none of its own unless the rest of it holds no
// "/", nor names a port the tool does not have, as "/12" does); the chosen
// port is the lowest given.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "driver/options.h"
#include "fuzz_check.h"

namespace {

/// a to z and the code page 437 letters with an upper-case twin.
std::string folded(std::string_view text) {
  std::string copy(text);
  for (char& c : copy) {
    auto byte = static_cast<std::uint8_t>(c);
    if (byte >= 'a' && byte <= 'z') c = static_cast<char>(byte - 32);
    constexpr std::array<std::array<std::uint8_t, 2>, 7> kPairs = {
        {{0x84, 0x8E},
         {0x94, 0x99},
         {0x81, 0x9A},
         {0x82, 0x90},
         {0xA4, 0xA5},
         {0x86, 0x8F},
         {0x87, 0x80}}};
    for (const auto& pair : kPairs) {
      if (byte == pair[0]) c = static_cast<char>(pair[1]);
    }
  }
  return copy;
}

std::string_view trimmed(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

constexpr std::array<std::string_view, 5> kOptions = {"/C", "/1", "/2", "/3",
                                                      "/4"};

/// The option (0 for /C, 1 to 4 for the ports) that starts at `at`, or -1.
int optionAt(std::string_view upper, std::size_t at) {
  for (std::size_t i = 0; i < kOptions.size(); ++i) {
    if (upper.substr(at, 2) == kOptions[i]) return static_cast<int>(i);
  }
  return -1;
}

/// The bytes of option texts, one after the other, from the start of word.
std::size_t optionRun(std::string_view word) {
  std::size_t length = 0;
  while (optionAt(word, length) >= 0) length += 2;
  return length;
}

/// Whether a word names a port the tool does not have: "/" and pieces,
/// each an option's letter or digit, or a number of one or two digits from
/// 5 to 99, at least one of them such a number ("/7", "/C/12").
bool namesUnknownPort(std::string_view word) {
  if (word.empty() || word[0] != '/') return false;
  bool number = false;
  std::size_t start = 1;
  for (;;) {
    std::size_t end = std::min(word.find('/', start), word.size());
    std::string_view piece = word.substr(start, end - start);
    bool digits =
        !piece.empty() && piece.size() <= 2 &&
        piece.find_first_not_of("0123456789") == std::string_view::npos;
    int value = digits ? std::stoi(std::string(piece)) : 0;
    if (value >= 5 && value <= 99) {
      number = true;
    } else if (!(piece.size() == 1 &&
                 std::string_view("C1234").find(piece[0]) !=
                     std::string_view::npos)) {
      return false;
    }
    if (end == word.size()) return number;
    start = end + 1;
  }
}

/// Whether the scan had to take options from a word that begins the name.
bool givesOptions(std::string_view word) {
  std::size_t run = optionRun(word);
  return run > 0 && word.find('/', run) == std::string_view::npos &&
         !namesUnknownPort(word);
}

std::string_view firstWord(std::string_view text) {
  std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  text.remove_prefix(start);
  return text.substr(0, text.find(' '));
}

/// The options in the part of the tail before the name, each word of which
/// must be made of option texts only; nothing when one is not.
std::optional<std::array<bool, 5>> optionsIn(std::string_view upper) {
  std::array<bool, 5> found{};
  std::size_t at = 0;
  while (at < upper.size()) {
    if (upper[at] == ' ') {
      ++at;
      continue;
    }
    int option = optionAt(upper, at);
    if (option < 0) return std::nullopt;
    found[static_cast<std::size_t>(option)] = true;
    at += 2;
  }
  return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  std::string_view tail(reinterpret_cast<const char*>(data), size);
  // Command tails are far shorter than the 16-bit position can count.
  if (size > 32000) return 0;
  const std::string upper = folded(tail);

  std::optional<RunOptions> options = scanOptions(tail);
  if (!options) {
    check(!givesOptions(firstWord(upper)),
          "no option found where the first word has some");
    return 0;
  }
  check(options->lastOptionPos >= 1, "options found at no position");
  const auto lastPos = static_cast<std::size_t>(options->lastOptionPos);
  check(optionAt(upper, lastPos - 1) >= 0,
        "lastOptionPos is not where an option text stands");

  const std::size_t nameStart = lastPos + 1;  // 0-based, after the option
  std::optional<std::array<bool, 5>> found =
      optionsIn(std::string_view(upper).substr(0, nameStart));
  check(found.has_value(),
        "something other than option texts before the last option taken");
  check(options->doCompile == (*found)[0] && options->port1 == (*found)[1] &&
            options->port2 == (*found)[2] && options->port3 == (*found)[3] &&
            options->port4 == (*found)[4],
        "the flags differ from the options before the name");

  const std::string_view rest = std::string_view(upper).substr(nameStart);
  if (!rest.empty() && rest[0] != ' ') {
    // The name begins inside the word of the last option taken.
    std::string_view wordRest = rest.substr(0, rest.find(' '));
    check(optionAt(wordRest, 0) < 0, "an option text left at the name's start");
    check(wordRest.find('/') == std::string_view::npos,
          "options taken from the start of a path");
  } else {
    std::string_view word = firstWord(rest);
    check(word.empty() || optionRun(word) < word.size(),
          "a word of options only left in the name");
    check(!givesOptions(word), "the options at the name's start left there");
  }

  check(options->fileName == trimmed(tail.substr(nameStart)),
        "the file name is not the trimmed text after the last option");
  int port = chosenPort(*options);
  int expectedPort = (*found)[1]   ? 1
                     : (*found)[2] ? 2
                     : (*found)[3] ? 3
                     : (*found)[4] ? 4
                                   : 0;
  check(port == expectedPort, "the chosen port is not the lowest given");
  return 0;
}
