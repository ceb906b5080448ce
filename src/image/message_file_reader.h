// The message file, the base name followed by ".TXT", read as lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/text.h"
#include "platform/files.h"

struct Run;

/// The open message file and the block of it read ahead. Lines end at CR or
/// CR LF, a lone LF is an ordinary character, 0x1A ends the data; the rules
/// hold across block edges.
struct MessageFileReader {
  FileHandle file;
  std::string path;  ///< the name as found on disk
  std::vector<std::uint8_t> block;
  std::size_t position = 0;  ///< next unread byte of block
  bool endOfFile = false;    ///< the file has no bytes after block
};

constexpr std::size_t kMaxLineLength = 32750;

// Each a step.
void openMessageFile(Run& run, MessageFileReader& reader,
                     const std::string& baseName);
bool atEnd(Run& run, MessageFileReader& reader);
Text readLine(Run& run, MessageFileReader& reader);
void closeMessageFile(MessageFileReader& reader);
