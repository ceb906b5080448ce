/*
 * Converts UTF-8 or Windows-1252 text to CP437 bytes and weighs whether undeclared bytes look like
 * Windows-1252 or CP437. Both converters copy ASCII unchanged and send other characters through
 * appendCharacter, which tries the exact byte, then a plain spelling, then "?". The ConvertedLine
 * they fill also counts the substitutions and keeps the first character of each kind.
 */
#include "compiler/utf8_to_cp437.h"

#include <cstdio>
#include <cstring>

#include "base/code_pages.h"

namespace {

// Plain char may be signed, and a byte above 0x7F would then compare as negative, hence below
// 0x80.
std::uint8_t byteAt(std::string_view bytes, std::size_t i) {
  return static_cast<std::uint8_t>(bytes[i]);
}

}  // namespace

// Returns the length of the leading ASCII run. With 75 bytes and the first high one at 70, the
// first loop reaches 64, the second stops at once, and the last walks to 70.
std::size_t asciiLength(std::string_view bytes) {
  // Until a file's first byte above 0x7F every byte of it is looked at
  // here, so they are taken 64 at a time, then 8, then one by one.
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  // The caller must have checked that 8 * words bytes remain. memcpy allows any alignment, and
  // byte order is irrelevant because the mask is the same in each byte.
  auto highIn = [&](std::size_t at, std::size_t words) {
    std::uint64_t any = 0;
    for (std::size_t word = 0; word < words; ++word) {
      std::uint64_t eight;
      std::memcpy(&eight, bytes.data() + at + 8 * word, 8);
      any |= eight;
    }
    return (any & kHighBits) != 0;
  };
  std::size_t i = 0;
  while (i + 64 <= bytes.size() && !highIn(i, 8)) i += 64;
  while (i + 8 <= bytes.size() && !highIn(i, 1)) i += 8;
  while (i < bytes.size() && byteAt(bytes, i) < 0x80) ++i;
  return i;
}

std::optional<std::uint8_t> cp437TextByteOf(char32_t code) {
  std::optional<std::uint8_t> byte = cp437UpperByteOf(code);
  // An empty optional never equals 0xFF, so a character without a byte passes through as nullopt.
  if (byte == 0xFF) return std::nullopt;  // the fill of a slot
  return byte;
}

// Reached only when cp437TextByteOf finds no byte. The no-break space is here because its CP437
// byte is the refused 0xFF. The views point at literals, so they stay valid.
std::optional<std::string_view> plainFormOf(char32_t code) {
  switch (code) {
    case U'\u00A0':
      return " ";
    case U'\u00C0':
    case U'\u00C1':
      return "A'";
    case U'\u00C8':
      return "E'";
    case U'\u00CC':
    case U'\u00CD':
      return "I'";
    case U'\u00D2':
    case U'\u00D3':
      return "O'";
    case U'\u00D9':
    case U'\u00DA':
      return "U'";
    case U'\u2018':
    case U'\u2019':
      return "'";
    case U'\u201C':
    case U'\u201D':
    case U'\u201E':
      return "\"";
    case U'\u2013':
    case U'\u2014':
      return "-";
    case U'\u2026':
      return "...";
    case U'\u20AC':
      return "EUR";
    default:
      return std::nullopt;
  }
}

namespace {

void appendUnconvertible(ConvertedLine& line, char32_t code) {
  if (line.unconvertible++ == 0) line.firstUnconvertible = code;
  line.text.push_back('?');
}

/// A character beyond ASCII: its byte, else its plain form, else "?".
void appendCharacter(ConvertedLine& line, char32_t code) {
  if (std::optional<std::uint8_t> byte = cp437TextByteOf(code)) {
    line.text.push_back(static_cast<char>(*byte));
  } else if (std::optional<std::string_view> plain = plainFormOf(code)) {
    if (line.plain++ == 0) line.firstPlain = code;
    line.text.append(*plain);
  } else {
    appendUnconvertible(line, code);
  }
}

bool isAsciiLetter(std::uint8_t byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

bool isDigit(std::uint8_t byte) { return byte >= '0' && byte <= '9'; }

bool isWindows1252Letter(std::uint8_t byte) {
  switch (byte) {
    case 0xE0:
    case 0xE8:
    case 0xE9:
    case 0xEC:
    case 0xF2:
    case 0xF9:
    case 0xC0:
    case 0xC8:
    case 0xC9:
    case 0xCC:
    case 0xD2:
    case 0xD9:
      return true;
    default:
      return false;
  }
}

bool isCp437Letter(std::uint8_t byte) {
  // 0x92 is left out because in Windows-1252 it is the curly apostrophe, which often stands
  // between letters.
  return (byte >= 0x80 && byte <= 0x9A && byte != 0x92) ||
         (byte >= 0xA0 && byte <= 0xA5);
}

}  // namespace

ConvertedLine utf8ToCp437(std::string_view utf8) {
  ConvertedLine line;
  // The output never outgrows the input: even the three-byte euro sign becomes just "EUR".
  line.text.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    std::size_t ascii = asciiLength(utf8.substr(i));
    line.text.append(utf8.substr(i, ascii));
    i += ascii;
    if (i == utf8.size()) break;
    Utf8Character character = firstUtf8Character(utf8.substr(i));
    if (character.status != Utf8Status::kCharacter) {
      appendUnconvertible(line,
                          0xFFFD);  // the replacement character names the stray
      // Only one byte is skipped, so decoding resumes at the very next one and "a\xFFb" becomes
      // "a?b".
      ++i;
      continue;
    }
    i += character.length;
    appendCharacter(line, character.code);
  }
  return line;
}

ConvertedLine windows1252ToCp437(std::string_view bytes) {
  ConvertedLine line;
  // Only a starting size here, as one byte can grow to three characters.
  line.text.reserve(bytes.size());
  for (char c : bytes) {
    auto byte = static_cast<std::uint8_t>(c);
    if (byte < 0x80) {
      line.text.push_back(c);
    } else {
      appendCharacter(line, windows1252ToUnicode(byte));
    }
  }
  return line;
}

// Each high byte counts at most once, judged by its direct neighbours. After a letter, 0xE9 counts
// for Windows-1252 and 0x82 for CP437; after a digit, so do the degree signs 0xB0 and 0xF8.
CodePageEvidence evidenceIn(std::string_view text) {
  CodePageEvidence evidence;
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<std::uint8_t>(text[i]);
    if (byte < 0x80) continue;
    // At either end of the text the missing neighbour is 0, which is neither letter nor digit.
    std::uint8_t before = i > 0 ? static_cast<std::uint8_t>(text[i - 1]) : 0;
    std::uint8_t after =
        i + 1 < text.size() ? static_cast<std::uint8_t>(text[i + 1]) : 0;
    bool besideLetter = isAsciiLetter(before) || isAsciiLetter(after);
    if ((besideLetter && isWindows1252Letter(byte)) ||
        (byte == 0xB0 && isDigit(before))) {
      ++evidence.windows1252;
    } else if ((besideLetter && isCp437Letter(byte)) ||
               (byte == 0xF8 && isDigit(before))) {
      ++evidence.cp437;
    }
  }
  return evidence;
}

std::string codePointName(char32_t code) {
  // Room for "U+", up to eight hex digits and the terminator.
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
  return name;
}
