// Texts are byte strings of code page 437 bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// A byte string. Comparison is byte by byte on unsigned values, which is
/// what std::string's char_traits already do.
using Text = std::string;

/// Folds a to z and the code page 437 lower-case letters with an upper-case
/// twin (ä ö ü é ñ å ç) to upper case; every other byte stays.
Text foldUpper(std::string_view text);

/// A blank (for zero and positive values) or "-", then the decimal digits.
Text numberText(std::int64_t value);

/// "0x" and two upper-case hex digits: how the tool's English lines name a
/// byte ("0x0D").
std::string hexByte(std::uint8_t byte);

/// Removes spaces (never tabs) at both ends.
Text trimSpaces(std::string_view text);
