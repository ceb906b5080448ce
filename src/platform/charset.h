// The character sets a terminal may show, and how each code page 437 byte
// of the screens is written in them.
//
// The screens hold code page 437 bytes. A terminal shows the bytes it gets
// in its own character set, so every cell is written as the bytes that show
// the same character there, or, where the set has no such character, as a
// plain ASCII stand-in: never a byte that the terminal would show as
// something else. Pure functions, no system calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class Charset { kUtf8, kLatin1, kLatin9, kAscii };

/// The set named by a locale's codeset (nl_langinfo(CODESET)): "UTF-8" (any
/// case, with or without the dash) kUtf8, ISO-8859-1 kLatin1, ISO-8859-15
/// kLatin9, anything else kAscii.
Charset charsetOfCodeset(std::string_view codeset);

/// The UTF-8 bytes of a character (which must be no surrogate).
std::string utf8Of(char32_t code);

/// The Unicode character that code page 437 byte `byte` shows; the control
/// range shows its glyphs (0x00 a blank), so no control character results.
char32_t cp437ToUnicode(std::uint8_t byte);

/// The Unicode character of a Windows-1252 ("ANSI") byte: 0x80 to 0x9F its
/// punctuation, the euro and the letters with hacek, U+FFFD for the five
/// bytes it leaves undefined; from 0xA0 up the same as Latin-1.
char32_t windows1252ToUnicode(std::uint8_t byte);

/// The byte from 0x80 up that shows `code` in code page 437; nothing for a
/// character that the upper half lacks. One sorted table, searched.
std::optional<std::uint8_t> cp437UpperByteOf(char32_t code);

/// The code page 437 byte of a typed character: ASCII, its control
/// characters too, as itself, else the byte that shows it; nothing where
/// code page 437 has no such character.
std::optional<std::uint8_t> cp437OfUnicode(char32_t code);

/// The bytes that show code page 437 byte `byte` in `set`; empty when the
/// set has no such character.
std::string cp437InCharset(Charset set, std::uint8_t byte);

/// A plain ASCII stand-in for a code page 437 byte ("÷" as "/", box drawing
/// as "+", "-", "|", accented letters as their base letter, ...), never
/// empty. Always one printable ASCII character, so a row keeps its columns.
std::string_view asciiStandIn(std::uint8_t byte);

/// What the screens write for the byte: cp437InCharset, else the stand-in.
std::string cp437ForTerminal(Charset set, std::uint8_t byte);
