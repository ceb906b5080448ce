// The two small text operations that decide what a line of the message file
// says. Pure: they keep nothing between calls and cannot fail.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/text.h"

/// The first three words of a source line: the first three runs of bytes
/// other than space and tab before the line's first apostrophe.
struct LineTokens {
  Text word1;
  Text word2;
  Text word3;
};

LineTokens tokenize(std::string_view line);

/// True when the text is digits only and its value, however many digits it
/// has, lies between low and high.
bool checkNumber(std::string_view text, std::int16_t low, std::int16_t high);

/// The value of a text that checkNumber accepted.
std::int16_t numberValue(std::string_view text);
