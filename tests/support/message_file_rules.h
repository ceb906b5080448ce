// The rules by which a message file is read, written out plainly over the
// whole file at once, for tests that hold the reader to them: the rule of
// today (the reader's own declaredCoding, messageTextStart and evidenceIn
// decide what a line declares, where its text is and what its bytes say),
// and the old rule that DOS files have always been read by, which
// gives a DOS file without a lone LF the same lines.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/code_pages.h"
#include "base/text.h"
#include "compiler/message_file_reader.h"
#include "compiler/utf8_to_cp437.h"

/// The data of a message file: its bytes before the first 0x1A.
inline std::string_view dataOf(std::string_view file) {
  return file.substr(0, file.find('\x1A'));
}

inline bool isValidUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    Utf8Character character = firstUtf8Character(bytes.substr(i));
    if (character.status != Utf8Status::kCharacter) return false;
    i += character.length;
  }
  return true;
}

inline std::string replaced(std::string text, std::string_view from, char to) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (std::string_view(text).substr(i).starts_with(from)) {
      out += to;
      i += from.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

/// The lines of a file, or where a line was too long: the lines before it,
/// and tooLong.
struct Reading {
  std::vector<std::string> lines;
  bool tooLong = false;
};

/// The lines of the data, each converted by `convert`, until one is too
/// long; a last line needs no line end.
template <class Convert>
Reading splitAt(std::string_view data, char lineEnd, Convert convert) {
  Reading reading;
  while (!data.empty()) {
    std::size_t end = data.find(lineEnd);
    std::string line = convert(data.substr(0, end));
    if (line.size() > kMaxLineLength) {
      reading.tooLong = true;
      return reading;
    }
    reading.lines.push_back(std::move(line));
    if (end == std::string_view::npos) break;
    data.remove_prefix(end + 1);
    if (lineEnd == '\r' && data.starts_with('\n')) data.remove_prefix(1);
  }
  return reading;
}

inline std::string asItStands(std::string_view line) {
  return std::string(line);
}

/// The old rule: a line ends at CR or CR LF, a lone LF is a character, the
/// data ends at the first 0x1A; nothing else means anything.
inline Reading dosLinesOf(std::string_view file) {
  return splitAt(dataOf(file), '\r', asItStands);
}

/// A UTF-16 file (one that starts with its byte-order mark) as UTF-8: a
/// surrogate without its other half, and a last byte alone, as U+FFFD.
inline std::string utf16AsUtf8(std::string_view file) {
  bool bigEndian = file.starts_with("\xFE\xFF");
  std::vector<char32_t> codes;
  char16_t high = 0;
  for (std::size_t i = 2; i < file.size(); i += 2) {
    if (i + 1 == file.size()) {
      codes.push_back(0xFFFD);
      break;
    }
    auto first = static_cast<unsigned char>(file[i]);
    auto second = static_cast<unsigned char>(file[i + 1]);
    char16_t unit = static_cast<char16_t>(bigEndian ? first << 8 | second
                                                    : second << 8 | first);
    bool isLow = unit >= 0xDC00 && unit <= 0xDFFF;
    if (high != 0 && isLow) {
      codes.push_back(0x10000 + ((char32_t{high} - 0xD800) << 10) +
                      (unit - 0xDC00));
      high = 0;
      continue;
    }
    if (high != 0) codes.push_back(0xFFFD);
    high = 0;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      high = unit;
    } else {
      codes.push_back(isLow ? char32_t{0xFFFD} : char32_t{unit});
    }
  }
  if (high != 0) codes.push_back(0xFFFD);
  std::string utf8;
  for (char32_t code : codes) utf8 += utf8Of(code);
  return utf8;
}

inline bool isUtf16(std::string_view file) {
  return file.starts_with("\xFF\xFE") || file.starts_with("\xFE\xFF");
}

/// The lines of data split at every CR LF, lone CR and lone LF; a last
/// line needs no line end.
inline std::vector<std::string> splitLines(std::string_view data) {
  std::string split =
      replaced(replaced(std::string(data), "\r\n", '\n'), "\r", '\n');
  std::vector<std::string> lines;
  std::string_view rest = split;
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    lines.emplace_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return lines;
}

/// The coding a file declares: a comment among its first two lines, as far
/// as they lie in its first block; a UTF-16 file is UTF-8 once decoded.
inline Coding codingOf(std::string_view file) {
  if (isUtf16(file)) return Coding::kUtf8;
  std::string_view head = file.substr(0, kReadBlockSize);
  if (head.starts_with("\xEF\xBB\xBF")) head.remove_prefix(3);
  std::vector<std::string> lines = splitLines(dataOf(head));
  for (std::size_t i = 0; i < lines.size() && i < 2; ++i) {
    if (Coding coding = declaredCoding(lines[i]); coding != Coding::kByLine) {
      return coding;
    }
  }
  return Coding::kByLine;
}

inline bool isAsciiOnly(std::string_view bytes) {
  return asciiLength(bytes) == bytes.size();
}

inline bool isLegacyLine(std::string_view line) {
  return !isAsciiOnly(line) && !isValidUtf8(line);
}

/// How the legacy lines of a file read by line read: Windows-1252 where
/// their texts hold more evidence for it than for code page 437, counted
/// up to a line too long for any reading.
inline Coding legacyCodingOf(const std::vector<std::string>& lines) {
  CodePageEvidence total;
  for (const std::string& line : lines) {
    if (line.size() > kMaxRawLineLength) break;
    if (!isLegacyLine(line)) continue;
    std::optional<std::size_t> start = messageTextStart(line);
    if (!start) continue;
    CodePageEvidence evidence =
        evidenceIn(std::string_view(line).substr(*start));
    total.windows1252 += evidence.windows1252;
    total.cp437 += evidence.cp437;
  }
  return total.windows1252 > total.cp437 ? Coding::kWindows1252
                                         : Coding::kCp437;
}

/// Today's rule: a UTF-8 byte-order mark at the start skipped, a UTF-16
/// file decoded; the data split at every CR LF, lone CR and lone LF; each
/// line that is not ASCII read as the file declares, else as UTF-8 where it
/// is valid UTF-8, else as the file's legacy lines read; a line too long
/// where its text is, or the line itself cannot be held.
inline Reading linesOf(std::string_view file) {
  Coding declared = codingOf(file);
  std::string decoded;
  if (isUtf16(file)) {
    decoded = utf16AsUtf8(file);
    file = decoded;
  } else if (file.starts_with("\xEF\xBB\xBF")) {
    file.remove_prefix(3);
  }
  std::vector<std::string> lines = splitLines(dataOf(file));
  Coding legacy = legacyCodingOf(lines);
  Reading reading;
  for (const std::string& line : lines) {
    Coding coding = isAsciiOnly(line)             ? Coding::kCp437
                    : declared != Coding::kByLine ? declared
                    : isValidUtf8(line)           ? Coding::kUtf8
                                                  : legacy;
    std::string text = coding == Coding::kUtf8 ? utf8ToCp437(line).text
                       : coding == Coding::kWindows1252
                           ? windows1252ToCp437(line).text
                           : line;
    if (line.size() > kMaxRawLineLength || text.size() > kMaxLineLength) {
      reading.tooLong = true;
      return reading;
    }
    reading.lines.push_back(std::move(text));
  }
  return reading;
}

/// A DOS file that today's rule reads as the old one: its data holds a CR
/// and an LF only right after a CR, no line of it is UTF-8 beyond ASCII,
/// it declares no other coding than code page 437 and its texts do not
/// read as Windows-1252 (a byte-order mark at its start aside, which the
/// old rule kept as line 1's first bytes).
inline bool isDosFile(std::string_view file) {
  std::string_view data = dataOf(file);
  for (std::size_t lf = data.find('\n'); lf != std::string_view::npos;
       lf = data.find('\n', lf + 1)) {
    if (lf == 0 || data[lf - 1] != '\r') return false;
  }
  if (data.find('\r') == std::string_view::npos || isUtf16(file)) return false;
  Coding declared = codingOf(file);
  if (declared == Coding::kCp437) return true;
  if (declared != Coding::kByLine) return false;
  std::vector<std::string> lines = splitLines(data);
  for (const std::string& line : lines) {
    if (!isAsciiOnly(line) && isValidUtf8(line)) return false;
  }
  return legacyCodingOf(lines) == Coding::kCp437;
}
