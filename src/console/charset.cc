/*
 * Picks the output's character set from a codeset name and writes code page 437 bytes in it. Each
 * byte first becomes UTF-8 through the console's table; its code point then decides whether a
 * narrower set can hold it.
 */
#include "console/charset.h"

#include <algorithm>
#include <cctype>

#include "console/screen.h"

namespace {

/// The code point of the one UTF-8 character in `bytes`.
char32_t codePointOf(std::string_view bytes) {
  auto byte = [&](std::size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(bytes[i]));
  };
  switch (bytes.size()) {
    case 1:
      return byte(0);
    case 2:
      // For 0xC3 0xB7 this is 0x03 << 6 | 0x37 = 0xF7, the division sign.
      return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    default:
      // Three bytes are enough, since code page 437 has no character above U+FFFF.
      return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
  }
}

/// The Latin-1 positions that Latin-9 gives to other characters.
bool latin9Replaced(char32_t code) {
  for (char32_t replaced : {0xA4, 0xA6, 0xA8, 0xB4, 0xB8, 0xBC, 0xBD, 0xBE}) {
    if (code == replaced) return true;
  }
  return false;
}

std::string lowerCase(std::string_view text) {
  std::string lower(text);
  // The unsigned char parameter keeps bytes from 0x80 up non-negative, as std::tolower requires.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return lower;
}

}  // namespace

Charset charsetOfCodeset(std::string_view codeset) {
  std::string name = lowerCase(codeset);
  if (name == "utf-8" || name == "utf8") return Charset::kUtf8;
  if (name == "iso-8859-1" || name == "iso8859-1") return Charset::kLatin1;
  if (name == "iso-8859-15" || name == "iso8859-15") return Charset::kLatin9;
  return Charset::kAscii;
}

std::string cp437InCharset(Charset set, std::uint8_t byte) {
  std::string_view utf8 = cp437ToUtf8(byte);
  char32_t code = codePointOf(utf8);
  switch (set) {
    case Charset::kUtf8:
      return std::string(utf8);
    case Charset::kLatin9:
      // Tested before the shared Latin-1 path, which would write U+00BD (½) as 0xBD, another
      // character in Latin-9.
      if (latin9Replaced(code)) return "";
      [[fallthrough]];
    case Charset::kLatin1:
      if (code > 0xFF) return "";
      // Latin-1 bytes equal their code points.
      return std::string(1, static_cast<char>(code));
    case Charset::kAscii:
      break;
  }
  return code < 0x80 ? std::string(1, static_cast<char>(code)) : "";
}
