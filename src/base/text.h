// Texts are byte strings of code page 437 bytes. The tool's own lines on
// standard error are UTF-8, and whatever they take from outside is made to
// keep them one printable line each (outsideText).
#pragma once

#include <cstddef>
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

/// a to z as A to Z, and the other way round; every other byte as it is.
char asciiUpper(char c);
char asciiLower(char c);

/// True when the texts are equal once a to z are taken as A to Z.
bool equalIgnoringCase(std::string_view a, std::string_view b);

/// Removes spaces (never tabs) at both ends.
Text trimSpaces(std::string_view text);

/// What the bytes at the start of a span are, read as UTF-8.
enum class Utf8Status : std::uint8_t {
  kCharacter,   ///< one whole character
  kIncomplete,  ///< the start of a character, cut off by the end of the span
  kInvalid,     ///< no character: a stray, overlong, surrogate or too large
};

struct Utf8Character {
  Utf8Status status = Utf8Status::kInvalid;
  char32_t code = 0;
  std::size_t length = 0;  ///< bytes of the character; 0 unless kCharacter
};

/// The UTF-8 bytes of a character (which must be no surrogate).
std::string utf8Of(char32_t code);

/// The character that `bytes` begin with (which must not be empty), by the
/// UTF-8 rules of RFC 3629.
Utf8Character firstUtf8Character(std::string_view bytes);

/// A name, path or text from outside the tool (a file, a device, a word
/// typed) as the tool's lines on standard error write it: as it is, Windows
/// paths included, unless it holds a byte that could break the line or act
/// on the terminal showing it (below 0x20, 0x7F, a C1 control U+0080 to
/// U+009F, a byte that is not UTF-8). Then each such byte is written as a C
/// escape ("\n", "\x1b", "\xff") and each backslash as "\\", so that the
/// line reads back to the bytes.
std::string outsideText(std::string_view text);
