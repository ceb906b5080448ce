// The rules by which a message file is read, written out plainly over the
// whole file at once, for tests that hold the reader to them: the rule of
// today, and the old rule that DOS files have always been read by, which
// gives a DOS file without a lone LF the same lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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

inline bool isConverted(std::string_view data) {
  return asciiLength(data) < data.size() && isValidUtf8(data);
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

/// A DOS file that today's rule reads as the old one: its data holds a CR
/// and an LF only right after a CR, and is not converted (a byte-order
/// mark at its start aside, which the old rule kept as line 1's first
/// bytes).
inline bool isDosFile(std::string_view file) {
  std::string_view data = dataOf(file);
  for (std::size_t lf = data.find('\n'); lf != std::string_view::npos;
       lf = data.find('\n', lf + 1)) {
    if (lf == 0 || data[lf - 1] != '\r') return false;
  }
  return data.find('\r') != std::string_view::npos && !isConverted(data);
}

/// Today's rule: a byte-order mark at the start skipped; every CR LF, then
/// every lone CR made an LF, and the data split at each LF; where the data
/// is valid UTF-8 with a character beyond ASCII, each line converted to
/// code page 437, whose length then counts.
inline Reading linesOf(std::string_view file) {
  if (file.starts_with("\xEF\xBB\xBF")) file.remove_prefix(3);
  std::string_view data = dataOf(file);
  std::string split =
      replaced(replaced(std::string(data), "\r\n", '\n'), "\r", '\n');
  if (isConverted(data)) {
    return splitAt(split, '\n', [](std::string_view line) {
      return utf8ToCp437(line).text;
    });
  }
  return splitAt(split, '\n', asItStands);
}
