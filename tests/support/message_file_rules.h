// The rules by which a message file is read, written out plainly over the
// whole file at once, for tests that hold the reader to them: the old rule
// that DOS files have always been read by, and the rule of today, which
// gives a DOS file the same lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "image/message_file_reader.h"
#include "image/utf8_to_cp437.h"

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

/// A DOS file: its data holds a CR and is not valid UTF-8. Such a file is
/// read by the old rule whatever else it holds (a byte-order mark at its
/// start aside, which the old rule kept as line 1's first bytes).
inline bool isDosFile(std::string_view file) {
  std::string_view data = dataOf(file);
  return data.find('\r') != std::string_view::npos && !isValidUtf8(data);
}

/// The lines of a file, or where a line was too long: the lines before it,
/// and tooLong.
struct Reading {
  std::vector<std::string> lines;
  bool tooLong = false;
};

/// The data split at each `lineEnd`, CR LF counting as one where the line
/// end is CR; a last line needs no line end.
inline Reading splitLines(std::string_view data, char lineEnd) {
  Reading reading;
  while (!data.empty()) {
    std::size_t end = data.find(lineEnd);
    std::string_view line = data.substr(0, end);
    if (line.size() > kMaxLineLength) {
      reading.tooLong = true;
      return reading;
    }
    reading.lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    data.remove_prefix(end + 1);
    if (lineEnd == '\r' && data.starts_with('\n')) data.remove_prefix(1);
  }
  return reading;
}

/// The old rule: a line ends at CR or CR LF, a lone LF is a character, the
/// data ends at the first 0x1A; nothing else means anything.
inline Reading dosLinesOf(std::string_view file) {
  return splitLines(dataOf(file), '\r');
}

/// Today's rule: a byte-order mark at the start skipped; the old rule where
/// the data holds a CR, else lines that end at LF; and where the data is
/// valid UTF-8 with a character beyond ASCII, each line converted to code
/// page 437. (The reader's look-ahead limit lies beyond the files used.)
inline Reading linesOf(std::string_view file) {
  if (file.starts_with("\xEF\xBB\xBF")) file.remove_prefix(3);
  std::string_view data = dataOf(file);
  bool holdsCr = data.find('\r') != std::string_view::npos;
  Reading reading = splitLines(data, holdsCr ? '\r' : '\n');
  if (asciiLength(data) < data.size() && isValidUtf8(data)) {
    for (std::string& line : reading.lines) line = utf8ToCp437(line).text;
  }
  return reading;
}
