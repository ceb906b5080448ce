// UTF-8 and Windows-1252 message texts as the code page 437 bytes the
// terminal shows, and the evidence that tells Windows-1252 texts from code
// page 437 ones.
//
// Pure functions of bytes. The code page 437 side is the base's table
// (base/code_pages.h), searched from the character's side, so there is one
// table of the character set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/text.h"

/// How many bytes at the start of `bytes` are ASCII (below 0x80).
std::size_t asciiLength(std::string_view bytes);

/// The code page 437 byte that shows `code` in a message text: nothing for
/// a character that code page 437 lacks or draws only with a control byte
/// (below 0x20, or 0x7F), which would end the data or the line or not show,
/// nor for the no-break space, whose 0xFF is what fills a slot after its
/// text. ASCII is not asked about: it stays as it is.
std::optional<std::uint8_t> cp437TextByteOf(char32_t code);

/// The plain ASCII form a text gives a character that has no code page 437
/// byte, where it has one that a reader of the terminal takes for it
/// ("E'" for "È", "EUR" for "€"); nothing for every other character.
std::optional<std::string_view> plainFormOf(char32_t code);

/// A line converted, and the characters that had no code page 437 form.
struct ConvertedLine {
  Text text;
  std::size_t unconvertible = 0;  ///< characters written as "?"
  char32_t firstUnconvertible = 0;
  std::size_t plain = 0;  ///< characters written in their plain forms
  char32_t firstPlain = 0;
};

/// A line of UTF-8 as code page 437: ASCII bytes unchanged, every other
/// character as its byte, else as its plain form, else as "?". A byte that
/// starts no character counts as one that has no form (the reader converts
/// only valid UTF-8, so there is none).
ConvertedLine utf8ToCp437(std::string_view utf8);

/// A line of Windows-1252 as code page 437, each character as utf8ToCp437
/// writes it; the bytes the code page leaves undefined count as having no
/// form.
ConvertedLine windows1252ToCp437(std::string_view bytes);

/// What the bytes of a text that is not UTF-8 say of the code page it was
/// written in. Letters of Latin-alphabet languages stand next to letters,
/// and a degree sign after a digit, so a byte counts where the one code
/// page has a letter (or the degree sign) and the other a Greek,
/// mathematical, box-drawing or punctuation sign:
/// - Windows-1252's a, e, i, o, u with grave or acute accent as Italian
///   writes them (0xE0 0xE8 0xE9 0xEC 0xF2 0xF9, 0xC0 0xC8 0xC9 0xCC 0xD2
///   0xD9) beside an ASCII letter, and 0xB0 after a digit;
/// - code page 437's letters (0x80 to 0x9A but 0x92, 0xA0 to 0xA5) beside
///   an ASCII letter, and 0xF8 after a digit.
/// Bytes that are letters in both (0xE1; 0x92, also Windows-1252's
/// apostrophe) count for neither.
struct CodePageEvidence {
  std::int64_t windows1252 = 0;
  std::int64_t cp437 = 0;
};
CodePageEvidence evidenceIn(std::string_view text);

/// "U+00E0": how the notices name a character.
std::string codePointName(char32_t code);
