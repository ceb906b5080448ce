// The message file, the base name followed by ".TXT", read as lines.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "console/text.h"
#include "platform/files.h"

struct Run;

/// The reader's own block, which most message files fit in or pass through;
/// it takes memory for more only for a line that runs on beyond half of
/// it, or while it looks ahead. A read asks for what fits after the bytes
/// held.
constexpr std::size_t kReadBlockSize = 4 * 1024;

/// The longest line, in bytes as they stand in the file.
constexpr std::size_t kMaxLineLength = 32750;
/// The most the reader holds while it looks ahead for an answer.
constexpr std::size_t kLookAheadLimit = 4 * 1024 * 1024;

/// An answer the reader finds out about the data before the first 0x1A.
enum class Answer : std::uint8_t { kUnknown, kYes, kNo };

/// The open message file and the bytes of it read ahead.
///
/// Line ends: a file whose data holds a CR ends its lines at CR or CR LF
/// and keeps a lone LF as a character, as DOS files do; a file whose data
/// holds no CR ends its lines at LF. 0x1A ends the data. A UTF-8
/// byte-order mark at the start is skipped. When the data is valid UTF-8
/// and holds a character beyond ASCII, each line is converted to code page
/// 437; otherwise the bytes are the text, as they stand.
///
/// Each question is asked only when a line needs its answer: at its first
/// LF while no CR has been read, at its first byte above 0x7F. Then the
/// reader reads ahead for the answer, holding what it read, up to
/// kLookAheadLimit; a file whose answer lies further away is read as a
/// DOS file. So a DOS file is read block by block as ever, and a file of
/// any length is read with bounded memory, once. The record is large (it
/// holds a block) and is best kept where it was opened.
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
  Answer lfEndsLines = Answer::kUnknown;
  Answer convertsUtf8 = Answer::kUnknown;
  std::int64_t linesRead = 0;  ///< counted as the compile stage counts them
  bool loneLfNoted = false;
};

/// Keeps a notice for standard error about a line of the message file at
/// `path`: "DEMO.TXT line 12: " followed by the parts of `what`.
void noteOnLine(Run& run, std::string_view path, std::int64_t line,
                std::initializer_list<std::string_view> what);

// Each a step.
void openMessageFile(Run& run, MessageFileReader& reader,
                     const std::string& baseName);
bool atEnd(Run& run, MessageFileReader& reader);
Text readLine(Run& run, MessageFileReader& reader);
void closeMessageFile(MessageFileReader& reader);
