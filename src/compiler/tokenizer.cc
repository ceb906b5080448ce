#include "compiler/tokenizer.h"

#include <algorithm>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

/// The digits after the leading zeros ("" for a value of 0).
std::string_view significantDigits(std::string_view text) {
  std::size_t first = text.find_first_not_of('0');
  return first == std::string_view::npos ? std::string_view()
                                         : text.substr(first);
}

}  // namespace

LineTokens tokenize(std::string_view line) {
  // An apostrophe ends the part of the line that is split into words.
  std::string_view scanned = line.substr(0, line.find('\''));
  LineTokens tokens;
  std::size_t at = 0;
  for (Text* word : {&tokens.word1, &tokens.word2, &tokens.word3}) {
    while (at < scanned.size() && isBlank(scanned[at])) ++at;
    if (at == scanned.size()) break;
    // The word runs to the nearer of the next space and the next tab, each
    // found with one search over the bytes rather than a test of each.
    std::size_t end = std::min(
        {scanned.find(' ', at), scanned.find('\t', at), scanned.size()});
    word->assign(scanned.substr(at, end - at));
    at = end;
  }
  return tokens;
}

bool checkNumber(std::string_view text, std::int16_t low, std::int16_t high) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!isDigit(c)) return false;
  }
  std::string_view digits = significantDigits(text);
  // Five significant digits are enough for any 16-bit bound; more make a
  // value beyond every high.
  if (digits.size() > 5) return false;
  long value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value >= low && value <= high;
}

std::int16_t numberValue(std::string_view text) {
  long value = 0;
  for (char c : significantDigits(text)) value = value * 10 + (c - '0');
  return static_cast<std::int16_t>(value);
}
