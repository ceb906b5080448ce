#include "base/text.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

namespace {

/// What a lead byte says: the length of its character, the bits it holds,
/// and the range its second byte must lie in, which excludes overlong
/// forms, surrogates and values above U+10FFFF.
struct Lead {
  std::size_t length;
  char32_t bits;
  std::uint8_t secondLow;
  std::uint8_t secondHigh;
};

std::optional<Lead> leadOf(std::uint8_t byte) {
  if (byte >= 0xC2 && byte <= 0xDF) return Lead{2, byte & 0x1Fu, 0x80, 0xBF};
  if (byte == 0xE0) return Lead{3, 0x0, 0xA0, 0xBF};
  if (byte == 0xED) return Lead{3, 0xD, 0x80, 0x9F};
  if (byte >= 0xE1 && byte <= 0xEF) return Lead{3, byte & 0x0Fu, 0x80, 0xBF};
  if (byte == 0xF0) return Lead{4, 0x0, 0x90, 0xBF};
  if (byte >= 0xF1 && byte <= 0xF3) return Lead{4, byte & 0x07u, 0x80, 0xBF};
  if (byte == 0xF4) return Lead{4, 0x4, 0x80, 0x8F};
  return std::nullopt;  // a continuation byte, C0, C1 or F5 to FF
}

std::uint8_t byteAt(std::string_view bytes, std::size_t i) {
  return static_cast<std::uint8_t>(bytes[i]);
}

bool isControl(std::uint8_t byte) { return byte < 0x20 || byte == 0x7F; }

/// A piece of a text: one UTF-8 character, or one byte that starts none.
struct Piece {
  std::size_t length;
  bool unprintable;  ///< a control, C1 control or a byte that is not UTF-8
};

Piece pieceAt(std::string_view text, std::size_t i) {
  std::uint8_t byte = byteAt(text, i);
  if (byte < 0x80) return {1, isControl(byte)};
  Utf8Character character = firstUtf8Character(text.substr(i));
  if (character.status != Utf8Status::kCharacter) return {1, true};
  return {character.length, character.code <= 0x9F};
}

bool isPrintable(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    Piece piece = pieceAt(text, i);
    if (piece.unprintable) return false;
    i += piece.length;
  }
  return true;
}

/// A byte as a C escape: the named ones as their letters, others "\xNN".
std::string escapeOf(std::uint8_t byte) {
  constexpr std::string_view kNamed = "abtnvfr";  // 0x07 to 0x0D
  if (byte >= 0x07 && byte <= 0x0D) return {'\\', kNamed[byte - 0x07]};
  char text[8];
  std::snprintf(text, sizeof text, "\\x%02x", static_cast<unsigned>(byte));
  return text;
}

/// The code page 437 lower-case letters that have an upper-case twin.
std::uint8_t upperTwin(std::uint8_t byte) {
  if (byte >= 'a' && byte <= 'z') return byte - 'a' + 'A';
  switch (byte) {
    case 0x84:
      return 0x8E;  // ä
    case 0x94:
      return 0x99;  // ö
    case 0x81:
      return 0x9A;  // ü
    case 0x82:
      return 0x90;  // é
    case 0xA4:
      return 0xA5;  // ñ
    case 0x86:
      return 0x8F;  // å
    case 0x87:
      return 0x80;  // ç
    default:
      return byte;
  }
}

}  // namespace

char asciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

char asciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return asciiUpper(x) == asciiUpper(y);
         });
}

Text foldUpper(std::string_view text) {
  Text folded(text);
  for (char& byte : folded) {
    byte = static_cast<char>(upperTwin(static_cast<std::uint8_t>(byte)));
  }
  return folded;
}

Text numberText(std::int64_t value) {
  // Digits of the magnitude, built from the unsigned value so that the
  // most negative value has one too.
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                      : static_cast<std::uint64_t>(value);
  return (value < 0 ? "-" : " ") + std::to_string(magnitude);
}

Text trimSpaces(std::string_view text) {
  auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  auto last = text.find_last_not_of(' ');
  return Text(text.substr(first, last - first + 1));
}

std::string hexByte(std::uint8_t byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(byte));
  return text;
}

std::string utf8Of(char32_t code) {
  std::string bytes;
  if (code < 0x80) {
    bytes += static_cast<char>(code);
  } else if (code < 0x800) {
    bytes += static_cast<char>(0xC0 | (code >> 6));
    bytes += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    bytes += static_cast<char>(0xE0 | (code >> 12));
    bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    bytes += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    bytes += static_cast<char>(0xF0 | (code >> 18));
    bytes += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    bytes += static_cast<char>(0x80 | (code & 0x3F));
  }
  return bytes;
}

Utf8Character firstUtf8Character(std::string_view bytes) {
  std::uint8_t first = byteAt(bytes, 0);
  if (first < 0x80) return {Utf8Status::kCharacter, first, 1};
  std::optional<Lead> lead = leadOf(first);
  if (!lead) return {};
  char32_t code = lead->bits;
  for (std::size_t i = 1; i < lead->length; ++i) {
    if (i >= bytes.size()) return {Utf8Status::kIncomplete, 0, 0};
    std::uint8_t byte = byteAt(bytes, i);
    std::uint8_t low = i == 1 ? lead->secondLow : 0x80;
    std::uint8_t high = i == 1 ? lead->secondHigh : 0xBF;
    if (byte < low || byte > high) return {};
    code = (code << 6) | (byte & 0x3Fu);
  }
  return {Utf8Status::kCharacter, code, lead->length};
}

std::string outsideText(std::string_view text) {
  if (isPrintable(text)) return std::string(text);
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    Piece piece = pieceAt(text, i);
    std::string_view bytes = text.substr(i, piece.length);
    if (piece.unprintable) {
      for (char byte : bytes) out += escapeOf(static_cast<std::uint8_t>(byte));
    } else {
      out += bytes == "\\" ? "\\\\" : bytes;
    }
    i += piece.length;
  }
  return out;
}
