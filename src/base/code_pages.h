// Code page 437, the terminal's character set and the one of the texts in
// an image, and Windows-1252, the code page of message files written on
// Windows, as Unicode characters.
//
// Tables and lookups, nothing else: how a terminal or a file writes those
// characters is for the rooms that write them. code page 437's control
// range (0x01 to 0x1F) and 0x7F stand for the glyphs that the PC's screen
// shows for them, so every byte is a character that can be seen.
#pragma once

#include <cstdint>
#include <optional>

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
