// Message files that compile, made from a stream of choices: every message
// number, texts of 0 to 40 bytes of every byte a text may hold, SLAVE lines
// anywhere, redefinitions, comments, blank lines, both line ends. The
// choices come from a random engine in the unit tests and from the input
// bytes in a fuzz target.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace generator {

/// The next choice, 0 to 255.
using NextByte = std::function<std::uint8_t()>;

/// A choice from 0 to count - 1 (count at most 65536).
inline unsigned below(const NextByte& next, unsigned count) {
  unsigned value = next() | static_cast<unsigned>(next()) << 8;
  return value % count;
}

/// Space and tab, one to three of them.
inline std::string blankRun(const NextByte& next) {
  std::string blanks;
  for (unsigned i = 0, n = 1 + below(next, 3); i < n; ++i) {
    blanks += below(next, 2) ? ' ' : '\t';
  }
  return blanks;
}

/// A number as a line may write it: with up to two leading zeros.
inline std::string numberWord(const NextByte& next, unsigned value) {
  return std::string(below(next, 3), '0') + std::to_string(value);
}

/// Any byte a text may hold: every byte but CR and LF, which end the line,
/// and 0x1A, which ends the data.
inline char textByte(const NextByte& next) {
  for (;;) {
    auto byte = static_cast<char>(next());
    if (byte != '\r' && byte != '\n' && byte != '\x1A') return byte;
  }
}

/// Pieces that a text often holds, so that the bytes sometimes read as
/// UTF-8 (of characters code page 437 has), start with a byte-order mark,
/// or look like the language's own marks.
inline std::string anyTextPiece(const NextByte& next) {
  static const char* const kPieces[] = {
      "\xC3\xA0",      // a grave in UTF-8
      "\xC2\xB0",      // degree sign in UTF-8
      "\xEF\xBB\xBF",  // byte-order mark
      "\xFF",          // non-breaking space, the erased byte
      ">",
      "'",
      " ",
      "\t",
      "SLAVE 3",
      "12 >x",
  };
  constexpr unsigned kCount = sizeof kPieces / sizeof kPieces[0];
  unsigned choice = below(next, kCount * 2);
  if (choice < kCount) return kPieces[choice];
  return std::string(1, textByte(next));
}

/// Printable ASCII, or a character of code page 437 in UTF-8.
inline std::string utf8TextPiece(const NextByte& next) {
  static const char* const kCharacters[] = {
      "\xC3\xA0",      // a grave
      "\xC2\xB0",      // degree sign
      "\xC3\xA4",      // a diaeresis
      "\xE2\x94\x80",  // box drawing, light horizontal
  };
  unsigned choice = below(next, 8);
  if (choice < 4) return kCharacters[choice];
  return std::string(1, static_cast<char>(' ' + below(next, 95)));
}

/// How the texts of one file are made: of any bytes, or of printable ASCII
/// and UTF-8 only, as an editor of today would write them.
enum class Texts { kAnyBytes, kUtf8 };

/// A text of 0 to 40 characters (bytes, or UTF-8 characters never cut);
/// one in eight is empty, which blanks a slot and still counts for the
/// page count.
inline std::string text(const NextByte& next, Texts texts) {
  std::string bytes;
  unsigned length = below(next, 8) == 0 ? 0 : below(next, 41);
  if (texts == Texts::kUtf8) {
    for (unsigned i = 0; i < length; ++i) bytes += utf8TextPiece(next);
    return bytes;
  }
  while (bytes.size() < length) bytes += anyTextPiece(next);
  bytes.resize(length);
  return bytes;
}

/// A comment's text: anything on the line after the apostrophe.
inline std::string comment(const NextByte& next, Texts texts) {
  return "'" + text(next, texts);
}

inline std::string slaveLine(const NextByte& next, Texts texts) {
  static const char* const kSpellings[] = {"SLAVE", "slave", "Slave", "sLaVe"};
  std::string line = below(next, 4) == 0 ? blankRun(next) : "";
  line += kSpellings[below(next, 4)];
  line += blankRun(next) + numberWord(next, 1 + below(next, 31));
  if (below(next, 3) == 0) line += blankRun(next);
  if (below(next, 3) == 0) line += comment(next, texts);
  return line;
}

/// A message line; half of them define a number used before again.
inline std::string messageLine(const NextByte& next, Texts texts,
                               std::vector<unsigned>& used) {
  unsigned n = !used.empty() && below(next, 2) ? used[below(next, used.size())]
                                               : below(next, 895);
  used.push_back(n);
  std::string line = below(next, 4) == 0 ? blankRun(next) : "";
  return line + numberWord(next, n) + blankRun(next) + ">" + text(next, texts);
}

inline std::string emptyLine(const NextByte& next, Texts texts) {
  switch (below(next, 3)) {
    case 0:
      return "";
    case 1:
      return blankRun(next);
    default:
      return (below(next, 2) ? blankRun(next) : "") + comment(next, texts);
  }
}

/// A message file of up to `maxLines` lines, each ended by CR LF or by a
/// lone CR, that compiles without a line error. In one file of three the
/// texts and comments are UTF-8; half of those begin with a comment that
/// declares code page 437, which keeps their bytes as they are from a
/// reader that converts UTF-8 lines.
inline std::string messageFile(const NextByte& next, unsigned maxLines) {
  std::string file;
  std::vector<unsigned> used;
  Texts texts = below(next, 3) == 0 ? Texts::kUtf8 : Texts::kAnyBytes;
  if (texts == Texts::kUtf8 && below(next, 2) == 0)
    file += "' coding: cp437\r\n";
  for (unsigned i = 0, lines = below(next, maxLines + 1); i < lines; ++i) {
    unsigned kind = below(next, 10);
    if (kind == 0) {
      file += emptyLine(next, texts);
    } else if (kind == 1) {
      file += slaveLine(next, texts);
    } else {
      file += messageLine(next, texts, used);
    }
    file += below(next, 4) == 0 ? "\r" : "\r\n";
  }
  return file;
}

}  // namespace generator
