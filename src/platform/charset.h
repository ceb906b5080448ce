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
#include <string>
#include <string_view>

enum class Charset { kUtf8, kLatin1, kLatin9, kAscii };

/// The set named by a locale's codeset (nl_langinfo(CODESET)): "UTF-8" (any
/// case, with or without the dash) kUtf8, ISO-8859-1 kLatin1, ISO-8859-15
/// kLatin9, anything else kAscii.
Charset charsetOfCodeset(std::string_view codeset);

/// The bytes that show code page 437 byte `byte` in `set`; empty when the
/// set has no such character.
std::string cp437InCharset(Charset set, std::uint8_t byte);

/// A plain ASCII stand-in for a code page 437 byte ("÷" as "/", box drawing
/// as "+", "-", "|", accented letters as their base letter, ...), never
/// empty. Always one printable ASCII character, so a row keeps its columns.
std::string_view asciiStandIn(std::uint8_t byte);

/// What the screens write for the byte: cp437InCharset, else the stand-in.
std::string cp437ForTerminal(Charset set, std::uint8_t byte);
