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

/// Any byte a text may hold: every byte but CR, which ends the line, and
/// 0x1A, which ends the data.
inline char textByte(const NextByte& next) {
  for (;;) {
    auto byte = static_cast<char>(next());
    if (byte != '\r' && byte != '\x1A') return byte;
  }
}

/// Pieces that a text often holds, so that the bytes sometimes read as
/// UTF-8 (of characters code page 437 has), start with a byte-order mark,
/// or look like the language's own marks.
inline std::string textPiece(const NextByte& next) {
  static const char* const kPieces[] = {
      "\xC3\xA0",      // a grave in UTF-8
      "\xC2\xB0",      // degree sign in UTF-8
      "\xEF\xBB\xBF",  // byte-order mark
      "\xFF",          // non-breaking space, the erased byte
      ">",
      "'",
      " ",
      "\t",
      "\n",
      "SLAVE 3",
      "12 >x",
  };
  constexpr unsigned kCount = sizeof kPieces / sizeof kPieces[0];
  unsigned choice = below(next, kCount * 2);
  if (choice < kCount) return kPieces[choice];
  return std::string(1, textByte(next));
}

/// A text of 0 to 40 bytes; one in eight is empty, which blanks a slot
/// and still counts for the page count.
inline std::string text(const NextByte& next) {
  std::string bytes;
  unsigned length = below(next, 8) == 0 ? 0 : below(next, 41);
  while (bytes.size() < length) bytes += textPiece(next);
  bytes.resize(length);
  return bytes;
}

/// A comment's text: anything on the line after the apostrophe.
inline std::string comment(const NextByte& next) { return "'" + text(next); }

inline std::string slaveLine(const NextByte& next) {
  static const char* const kSpellings[] = {"SLAVE", "slave", "Slave", "sLaVe"};
  std::string line = below(next, 4) == 0 ? blankRun(next) : "";
  line += kSpellings[below(next, 4)];
  line += blankRun(next) + numberWord(next, 1 + below(next, 31));
  if (below(next, 3) == 0) line += blankRun(next);
  if (below(next, 3) == 0) line += comment(next);
  return line;
}

/// A message line; half of them define a number used before again.
inline std::string messageLine(const NextByte& next,
                               std::vector<unsigned>& used) {
  unsigned n = !used.empty() && below(next, 2) ? used[below(next, used.size())]
                                               : below(next, 895);
  used.push_back(n);
  std::string line = below(next, 4) == 0 ? blankRun(next) : "";
  return line + numberWord(next, n) + blankRun(next) + ">" + text(next);
}

inline std::string emptyLine(const NextByte& next) {
  switch (below(next, 3)) {
    case 0:
      return "";
    case 1:
      return blankRun(next);
    default:
      return (below(next, 2) ? blankRun(next) : "") + comment(next);
  }
}

/// A message file of up to `maxLines` lines, each ended by CR LF or by a
/// lone CR, that compiles without a line error.
inline std::string messageFile(const NextByte& next, unsigned maxLines) {
  std::string file;
  std::vector<unsigned> used;
  for (unsigned i = 0, lines = below(next, maxLines + 1); i < lines; ++i) {
    unsigned kind = below(next, 10);
    if (kind == 0) {
      file += emptyLine(next);
    } else if (kind == 1) {
      file += slaveLine(next);
    } else {
      file += messageLine(next, used);
    }
    file += below(next, 4) == 0 ? "\r" : "\r\n";
  }
  return file;
}

}  // namespace generator
