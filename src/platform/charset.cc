// Code page 437 in the character sets of terminals.
#include "platform/charset.h"

#include "base/code_pages.h"
#include "base/text.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

/// One printable ASCII character for each code page 437 byte, 16 a row:
/// letters as their base letter, box drawing as "+", "-", "|", blocks as
/// "#", arrows and signs as the ASCII character nearest in shape.
constexpr std::string_view kStandIns =
    " oo*****#o#*****"   // 00
    "><|!PS-|^v><L-^v"   // 10
    " !\"#$%&'()*+,-./"  // 20
    "0123456789:;<=>?"   // 30
    "@ABCDEFGHIJKLMNO"   // 40
    "PQRSTUVWXYZ[\\]^_"  // 50
    "`abcdefghijklmno"   // 60
    "pqrstuvwxyz{|}~^"   // 70
    "CueaaaaceeeiiiAA"   // 80
    "EaAooouuyOUcLYPf"   // 90
    "aiounNao?--//!<>"   // A0
    "###|++++++|+++++"   // B0
    "++++-++++++++-++"   // C0
    "+++++++++++#####"   // D0
    "asGpSsutFOOd8fen"   // E0
    "=+><||/~o..vn2# ";  // F0
static_assert(kStandIns.size() == 256);

/// The Latin-1 positions that ISO-8859-15 gives to other characters
/// (€ Š š Ž ž Œ œ Ÿ in place of ¤ ¦ ¨ ´ ¸ ¼ ½ ¾).
constexpr std::array<char32_t, 8> kNotInLatin9 = {
    0x00A4, 0x00A6, 0x00A8, 0x00B4, 0x00B8, 0x00BC, 0x00BD, 0x00BE};

/// The codeset's name in lower case without "-" or "_": "UTF-8", "utf8"
/// and "UTF_8" are one name.
std::string normalisedName(std::string_view codeset) {
  std::string name;
  for (char c : codeset) {
    if (c == '-' || c == '_') continue;
    name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return name;
}

}  // namespace

Charset charsetOfCodeset(std::string_view codeset) {
  std::string name = normalisedName(codeset);
  if (name == "utf8") return Charset::kUtf8;
  if (name == "iso88591" || name == "latin1") return Charset::kLatin1;
  if (name == "iso885915" || name == "latin9") return Charset::kLatin9;
  return Charset::kAscii;
}

std::string cp437InCharset(Charset set, std::uint8_t byte) {
  char32_t code = cp437ToUnicode(byte);
  switch (set) {
    case Charset::kUtf8:
      return utf8Of(code);
    case Charset::kLatin9:
      if (std::find(kNotInLatin9.begin(), kNotInLatin9.end(), code) !=
          kNotInLatin9.end()) {
        return {};
      }
      [[fallthrough]];
    case Charset::kLatin1:
      // Latin-1 is the first 256 characters of Unicode; the table holds
      // none of U+0080-U+009F, so no C1 control byte can result.
      if (code < 0x100) return std::string(1, static_cast<char>(code));
      return {};
    case Charset::kAscii:
      if (code < 0x80) return std::string(1, static_cast<char>(code));
      return {};
  }
  return {};
}

std::string_view asciiStandIn(std::uint8_t byte) {
  return kStandIns.substr(byte, 1);
}

std::string cp437ForTerminal(Charset set, std::uint8_t byte) {
  std::string bytes = cp437InCharset(set, byte);
  if (!bytes.empty()) return bytes;
  return std::string(asciiStandIn(byte));
}
