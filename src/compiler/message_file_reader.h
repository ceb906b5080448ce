// The message file, the base name followed by ".TXT", read as lines.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "console/text.h"
#include "run/run.h"
#include "platform/files.h"

/// The reader's own block, which most message files fit in or pass through;
/// it takes memory for more only for a line that runs on beyond half of
/// it. A read asks for what fits after the bytes held.
constexpr std::size_t kReadBlockSize = 4 * 1024;

/// The longest line, in bytes of the text it gives (after any conversion).
constexpr std::size_t kMaxLineLength = 32750;
/// The longest line as it may stand in a file that is converted: a UTF-8
/// character takes at most four bytes and gives at least one.
constexpr std::size_t kMaxRawLineLength = 4 * kMaxLineLength;

/// What the first pass over the data (the bytes before the first 0x1A)
/// finds out, holding nothing of it.
struct DataSurvey {
  bool ended = false;  ///< the first 0x1A was met
  bool validUtf8 = true;
  bool beyondAscii = false;  ///< a byte above 0x7F was met
  std::int64_t lineEnds = 0;
  std::uint8_t previous = 0;  ///< the byte before the next one looked at

  /// Bytes 0xC0 to 0xFF that stand after an ASCII letter and before a
  /// letter, a blank or the end of the line, as Windows-1252 and Latin-1
  /// write accented letters: the lines that hold one, and the first.
  std::int64_t latinLines = 0;
  std::int64_t lastLatinLine = 0;
  std::int64_t firstLatinLine = 0;
  std::uint8_t firstLatinByte = 0;
};

/// The open message file and the bytes of it read ahead.
///
/// Line ends: CR LF, a lone CR and a lone LF each end a line (an LF right
/// after a CR belongs to that CR). 0x1A ends the data. A UTF-8 byte-order
/// mark at the start is skipped. When the data is valid UTF-8 and holds a
/// character beyond ASCII, each line is converted to code page 437;
/// otherwise the bytes are the text, as they stand.
///
/// Whether to convert is a question about the whole data, so the reader
/// answers it before the first line with a pass over the data that holds
/// nothing, then reads the file again from its start. So a file of any
/// length is read with the same bounded memory, at most one line and a
/// block, and decides the same whatever its length. The record is large
/// (it holds a block) and is best kept where it was opened.
struct MessageFileReader {
  FileHandle file;
  std::string path;  ///< the name as found on disk

  /// Bytes [position, filled) of the bytes read ahead are not yet taken.
  /// They are in block, or in grown once more than a block is held.
  std::array<std::uint8_t, kReadBlockSize> block;
  std::unique_ptr<std::uint8_t[]> grown;
  std::size_t capacity = kReadBlockSize;  ///< of block or grown
  std::size_t position = 0;
  std::size_t filled = 0;
  bool endOfFile = false;  ///< the file has no bytes after them

  bool startLookedAt = false;  ///< the byte-order mark dealt with
  DataSurvey survey;
  bool surveyed = false;  ///< the first pass is over, the file read anew
  bool convertsUtf8 = false;
  std::int64_t linesRead = 0;  ///< counted as the compile stage counts them
};

/// Keeps a notice for standard error about a line of the message file at
/// `path`: "DEMO.TXT line 12: " followed by the parts of `what`. A doubt
/// about a text (Notice::kDoubt) stops a download where someone can answer.
void noteOnLine(Run& run, std::string_view path, std::int64_t line,
                std::initializer_list<std::string_view> what,
                Notice notice = Notice::kNote);

/// The same for a notice of a kind that many lines may give (`kind` names
/// it): only the first few of each kind for a file are kept, then their
/// count (addCountedNotice).
void noteOnLine(Run& run, std::string_view path, std::int64_t line,
                std::string_view kind,
                std::initializer_list<std::string_view> what,
                Notice notice = Notice::kNote);

// Each a step.
void openMessageFile(Run& run, MessageFileReader& reader,
                     const std::string& baseName);
bool atEnd(Run& run, MessageFileReader& reader);
Text readLine(Run& run, MessageFileReader& reader);
void closeMessageFile(MessageFileReader& reader);
