#include "base/text.h"

#include <cstdio>
#include <string>

namespace {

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
