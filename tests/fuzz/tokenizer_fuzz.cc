// The line tokenizer and the number check over arbitrary bytes.
//
// Input: two bytes of low bound, two of high bound (signed 16-bit, swapped
// when low > high), then the text. The text is tokenized as a line and
// number-checked against the fuzzed range and the two ranges the compile
// stage uses; every answer is held against a reference written apart from
// the code under test.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "compiler/tokenizer.h"
#include "fuzz_check.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

/// The first three maximal runs of non-blank bytes before the first
/// apostrophe.
std::vector<std::string> referenceWords(std::string_view line) {
  std::string_view scanned = line.substr(0, line.find('\''));
  std::vector<std::string> words(3);
  std::size_t word = 0, at = 0;
  while (word < 3 && at < scanned.size()) {
    while (at < scanned.size() && isBlank(scanned[at])) ++at;
    std::size_t start = at;
    while (at < scanned.size() && !isBlank(scanned[at])) ++at;
    if (at > start)
      words[word++] = std::string(scanned.substr(start, at - start));
  }
  return words;
}

/// -1, 0 or 1 as the decimal number written in `a` (digits, no leading
/// zeros, "" for zero) compares with the non-negative `b`.
int compareDecimal(std::string_view a, long b) {
  std::string bDigits = b == 0 ? "" : std::to_string(b);
  if (a.size() != bDigits.size()) return a.size() < bDigits.size() ? -1 : 1;
  int order = a.compare(bDigits);
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

bool referenceCheck(std::string_view text, long low, long high) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  std::string_view digits =
      text.substr(std::min(text.find_first_not_of('0'), text.size()));
  bool atLeastLow = low <= 0 || compareDecimal(digits, low) >= 0;
  bool atMostHigh = high >= 0 && compareDecimal(digits, high) <= 0;
  return atLeastLow && atMostHigh;
}

void checkTokens(std::string_view line) {
  LineTokens tokens = tokenize(line);
  const std::string* words[] = {&tokens.word1, &tokens.word2, &tokens.word3};
  std::string_view scanned = line.substr(0, line.find('\''));
  for (const std::string* word : words) {
    check(word->find_first_of(" \t'") == std::string::npos,
          "a word holds a blank or an apostrophe");
    check(scanned.find(*word) != std::string_view::npos,
          "a word is not part of the line before its apostrophe");
  }
  check(tokens.word2.empty() || !tokens.word1.empty(), "word 2 without word 1");
  check(tokens.word3.empty() || !tokens.word2.empty(), "word 3 without word 2");
  std::vector<std::string> expected = referenceWords(line);
  check(tokens.word1 == expected[0] && tokens.word2 == expected[1] &&
            tokens.word3 == expected[2],
        "words differ from the first three runs of non-blanks");
}

void checkNumberIn(std::string_view text, std::int16_t low, std::int16_t high) {
  bool accepted = checkNumber(text, low, high);
  check(accepted == referenceCheck(text, low, high),
        "checkNumber disagrees with the big-number comparison");
  if (!accepted) return;
  std::int16_t value = numberValue(text);
  check(value >= low && value <= high, "accepted value outside the range");
  check(value == std::stol(std::string(text)),
        "numberValue is not the decimal value");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  std::int16_t low = 0, high = 894;
  if (size >= 4) {
    low = static_cast<std::int16_t>(data[0] | data[1] << 8);
    high = static_cast<std::int16_t>(data[2] | data[3] << 8);
    if (low > high) std::swap(low, high);
    data += 4;
    size -= 4;
  }
  std::string_view text(reinterpret_cast<const char*>(data), size);

  checkTokens(text);
  checkNumberIn(text, low, high);
  checkNumberIn(text, 0, 894);
  checkNumberIn(text, 1, 31);
  LineTokens tokens = tokenize(text);
  checkNumberIn(tokens.word1, 0, 894);
  checkNumberIn(tokens.word2, 1, 31);
  return 0;
}
