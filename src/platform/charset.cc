// Code page 437 in the character sets of terminals.
#include "platform/charset.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace {

/// Unicode of every code page 437 byte; the control range shows its glyphs
/// (0x00 a blank), so no control byte can reach the terminal from a text.
constexpr std::array<char32_t, 256> kCp437 = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

/// Unicode of the Windows-1252 bytes 0x80 to 0x9F; the rest of the upper
/// half is Latin-1's. The five bytes it leaves undefined are U+FFFD.
constexpr std::array<char32_t, 32> kWindows1252Controls = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,  // 88
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,  // 98
};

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

char32_t cp437ToUnicode(std::uint8_t byte) { return kCp437[byte]; }

char32_t windows1252ToUnicode(std::uint8_t byte) {
  if (byte >= 0x80 && byte < 0xA0) return kWindows1252Controls[byte - 0x80];
  return byte;
}

std::optional<std::uint8_t> cp437UpperByteOf(char32_t code) {
  using Entry = std::pair<char32_t, std::uint8_t>;
  static constexpr std::array<Entry, 128> kUpperHalf = [] {
    std::array<Entry, 128> entries{};
    for (std::size_t i = 0; i < entries.size(); ++i) {
      entries[i] = {kCp437[0x80 + i], static_cast<std::uint8_t>(0x80 + i)};
    }
    std::sort(entries.begin(), entries.end());
    return entries;
  }();
  auto found = std::lower_bound(
      kUpperHalf.begin(), kUpperHalf.end(), code,
      [](const Entry& entry, char32_t wanted) { return entry.first < wanted; });
  if (found == kUpperHalf.end() || found->first != code) return std::nullopt;
  return found->second;
}

std::optional<std::uint8_t> cp437OfUnicode(char32_t code) {
  if (code < 0x80) return static_cast<std::uint8_t>(code);
  // The upper half first, then the glyphs of the controls (and of 0x7F).
  if (std::optional<std::uint8_t> upper = cp437UpperByteOf(code)) return upper;
  for (int byte = 0x01; byte <= 0x7F; ++byte) {
    if (kCp437[byte] == code) return static_cast<std::uint8_t>(byte);
  }
  return std::nullopt;
}

std::string cp437InCharset(Charset set, std::uint8_t byte) {
  char32_t code = kCp437[byte];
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
