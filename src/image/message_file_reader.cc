#include "image/message_file_reader.h"

#include <cerrno>
#include <optional>

#include "console/run_control.h"
#include "image/file_failures.h"
#include "image/file_names.h"

namespace {

/// Bytes taken from the file at a time; the reader holds one such block and
/// one line, however long the file is.
constexpr std::size_t kReadBlockSize = 64 * 1024;

constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kEndOfData = 0x1A;

/// Makes sure an unread byte is in the block, reading the next block when
/// the last one is used up. False at the end of the file.
bool haveByte(MessageFileReader& reader) {
  if (reader.position < reader.block.size()) return true;
  if (reader.endOfFile) return false;
  reader.block.resize(kReadBlockSize);
  reader.position = 0;
  std::size_t got = 0;
  int error = readSome(reader.file, reader.block.data(), kReadBlockSize, got);
  reader.block.resize(got);
  if (error) failFile(error, reader.path);
  if (got == 0) reader.endOfFile = true;
  return got != 0;
}

bool atEndOfData(MessageFileReader& reader) {
  return !haveByte(reader) || reader.block[reader.position] == kEndOfData;
}

}  // namespace

void openMessageFile(Run& run, MessageFileReader& reader,
                     const std::string& baseName) {
  runStep(run, [&] {
    std::string fullName = baseName + ".TXT";
    std::optional<std::string> found = findFile(fullName);
    if (!found) fail(failure::kFileNotFound, fileCause(fullName, ENOENT));
    if (int error = openForReading(*found, reader.file)) {
      failFile(error, *found);
    }
    reader.path = *found;
    reader.block.clear();
    reader.position = 0;
    reader.endOfFile = false;
  });
}

bool atEnd(Run& run, MessageFileReader& reader) {
  return runStep(run, [&] { return atEndOfData(reader); });
}

Text readLine(Run& run, MessageFileReader& reader) {
  return runStep(run, [&] {
    if (atEndOfData(reader)) fail(failure::kReadPastEnd);
    Text line;
    while (haveByte(reader)) {
      std::uint8_t byte = reader.block[reader.position];
      if (byte == kEndOfData) break;  // left for atEnd to see
      ++reader.position;
      if (byte == kCarriageReturn) {
        if (haveByte(reader) && reader.block[reader.position] == kLineFeed) {
          ++reader.position;
        }
        break;
      }
      if (line.size() == kMaxLineLength) fail(failure::kLineTooLong);
      line.push_back(static_cast<char>(byte));
    }
    return line;
  });
}

void closeMessageFile(MessageFileReader& reader) { reader.file.close(); }
