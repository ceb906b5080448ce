#include "compiler/tokenizer.h"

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
  LineTokens tokens;
  Text* words[] = {&tokens.word1, &tokens.word2, &tokens.word3};
  std::size_t word = 0;
  bool inWord = false;
  for (char c : line) {
    if (c == '\'') break;
    if (isBlank(c)) {
      if (inWord) ++word;
      inWord = false;
      continue;
    }
    inWord = true;
    if (word < 3) words[word]->push_back(c);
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
