// The lines of a DOS message file by the rule the reader has always kept
// for it, written out plainly, for tests that hold the reader to it.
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

/// A DOS file: its data holds a CR and is not valid UTF-8. Such a file is
/// read by the old rule whatever else it holds (a byte-order mark at its
/// start aside, which the old rule kept as line 1's first bytes).
inline bool isDosFile(std::string_view file) {
  std::string_view data = dataOf(file);
  if (data.find('\r') == std::string_view::npos) return false;
  for (std::size_t i = 0; i < data.size();) {
    Utf8Character character = firstUtf8Character(data.substr(i));
    if (character.status != Utf8Status::kCharacter) return true;
    i += character.length;
  }
  return false;
}

/// The old rule: a line ends at CR or CR LF, a lone LF is a character, the
/// data ends at the first 0x1A, a last line needs no line end; a line
/// longer than kMaxLineLength fails (tooLong).
struct DosReading {
  std::vector<std::string> lines;
  bool tooLong = false;
};

inline DosReading dosLinesOf(std::string_view file) {
  std::string_view data = dataOf(file);
  DosReading reading;
  std::string line;
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (data[i] != '\r') {
      line += data[i];
      if (line.size() > kMaxLineLength) {
        reading.tooLong = true;
        return reading;
      }
      continue;
    }
    if (i + 1 < data.size() && data[i + 1] == '\n') ++i;
    reading.lines.push_back(std::move(line));
    line.clear();
  }
  if (!line.empty()) reading.lines.push_back(line);
  return reading;
}
