#include "image/message_file_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "console/console.h"
#include "console/run_control.h"
#include "image/file_failures.h"
#include "image/file_names.h"
#include "image/utf8_to_cp437.h"

namespace {

constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kEndOfData = 0x1A;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::size_t unread(const MessageFileReader& reader) {
  return reader.filled - reader.position;
}

/// Where the bytes read ahead are.
std::uint8_t* bytesOf(MessageFileReader& reader) {
  return reader.grown ? reader.grown.get() : reader.block.data();
}
const std::uint8_t* bytesOf(const MessageFileReader& reader) {
  return bytesOf(const_cast<MessageFileReader&>(reader));
}

std::string_view held(const MessageFileReader& reader) {
  return {reinterpret_cast<const char*>(bytesOf(reader)) + reader.position,
          unread(reader)};
}

std::uint8_t nextByte(const MessageFileReader& reader) {
  return bytesOf(reader)[reader.position];
}

/// Room after the bytes held for the next read: the end of the buffer
/// while it has room, else the start, the bytes held moved there when the
/// bytes taken make up at least half (so each byte moves about once at
/// most); else a bigger buffer, at once for the longest line and a block,
/// then twice the size each time.
void makeRoom(MessageFileReader& reader) {
  std::size_t keep = unread(reader);
  if (keep == 0) reader.position = reader.filled = 0;
  if (reader.filled < reader.capacity) return;
  if (reader.position >= keep) {
    std::memmove(bytesOf(reader), held(reader).data(), keep);
  } else {
    std::size_t capacity =
        std::max(2 * reader.capacity, kMaxLineLength + kReadBlockSize);
    auto grown = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
    std::memcpy(grown.get(), held(reader).data(), keep);
    reader.grown = std::move(grown);
    reader.capacity = capacity;
  }
  reader.position = 0;
  reader.filled = keep;
}

/// Reads what fits after the bytes held; false at the end of the file. A
/// refusal keeps what was held, so a repeated step goes on.
bool readBlock(MessageFileReader& reader) {
  if (reader.endOfFile) return false;
  makeRoom(reader);
  std::size_t got = 0;
  int error = readSome(reader.file, bytesOf(reader) + reader.filled,
                       reader.capacity - reader.filled, got);
  reader.filled += got;
  if (error) failFile(error, reader.path);
  if (got == 0) reader.endOfFile = true;
  return got != 0;
}

/// Makes sure an unread byte is held; false at the end of the file.
bool haveByte(MessageFileReader& reader) {
  return unread(reader) > 0 || readBlock(reader);
}

/// Skips a UTF-8 byte-order mark at the very start of the file.
void lookAtStart(MessageFileReader& reader) {
  if (reader.startLookedAt) return;
  while (unread(reader) < kByteOrderMark.size() &&
         kByteOrderMark.starts_with(held(reader)) && readBlock(reader)) {
  }
  if (held(reader).starts_with(kByteOrderMark)) {
    reader.position += kByteOrderMark.size();
  }
  reader.startLookedAt = true;
}

bool atEndOfData(MessageFileReader& reader) {
  lookAtStart(reader);
  return !haveByte(reader) || nextByte(reader) == kEndOfData;
}

/// Reads ahead of the position, holding what it reads, until `scan`
/// answers over the bytes held; kUnknown once the limit is held. `scan`
/// takes the bytes not yet scanned and whether the file ends after them,
/// and says in `done` how many of them it is through with.
template <class Scan>
Answer lookAhead(MessageFileReader& reader, Scan scan) {
  std::size_t looked = 0;
  for (;;) {
    std::size_t done = 0;
    Answer answer = scan(held(reader).substr(looked), reader.endOfFile, done);
    if (answer != Answer::kUnknown) return answer;
    looked += done;
    if (unread(reader) >= kLookAheadLimit) return Answer::kUnknown;
    readBlock(reader);
  }
}

/// Whether a CR comes before the end of the data.
Answer crFollows(std::string_view bytes, bool endOfFile, std::size_t& done) {
  std::size_t cr = bytes.find(kCarriageReturn);
  if (bytes.substr(0, cr).find(kEndOfData) != std::string_view::npos) {
    return Answer::kNo;
  }
  if (cr != std::string_view::npos) return Answer::kYes;
  done = bytes.size();
  return endOfFile ? Answer::kNo : Answer::kUnknown;
}

/// Whether the rest of the data is valid UTF-8.
Answer validUtf8Follows(std::string_view bytes, bool endOfFile,
                        std::size_t& done) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t ascii = asciiLength(bytes.substr(i));
    if (bytes.substr(i, ascii).find(kEndOfData) != std::string_view::npos) {
      return Answer::kYes;
    }
    i += ascii;
    if (i == bytes.size()) break;
    Utf8Character character = firstUtf8Character(bytes.substr(i));
    if (character.status == Utf8Status::kInvalid) return Answer::kNo;
    if (character.status == Utf8Status::kIncomplete) break;
    i += character.length;
  }
  done = i;
  if (!endOfFile) return Answer::kUnknown;
  return i == bytes.size() ? Answer::kYes : Answer::kNo;  // cut off: no
}

/// A notice about the line being read.
void noteOnThisLine(Run& run, const MessageFileReader& reader,
                    std::initializer_list<std::string_view> what) {
  noteOnLine(run, reader.path, reader.linesRead + 1, what);
}

/// Failure 15, with the file and the line for standard error.
[[noreturn]] void failLineTooLong(const MessageFileReader& reader) {
  fail(failure::kLineTooLong,
       reader.path + " line " + std::to_string(reader.linesRead + 1) +
           ": longer than " + std::to_string(kMaxLineLength) +
           " bytes: split it into lines");
}

std::string limitText() {
  return std::to_string(kLookAheadLimit / (1024 * 1024)) + " MiB";
}

/// At the first LF met before any CR: the file's lines end at LF when no
/// CR follows in the data.
void decideLineEnds(Run& run, MessageFileReader& reader) {
  Answer cr = lookAhead(reader, crFollows);
  if (cr == Answer::kUnknown) {
    noteOnThisLine(run, reader,
                   {"no CR and no end of data within ", limitText(),
                    " of the first LF: lines end at CR, as in a DOS file"});
  }
  reader.lfEndsLines = cr == Answer::kNo ? Answer::kYes : Answer::kNo;
}

/// At the first byte above 0x7F: the file is converted when the data is
/// valid UTF-8 (everything before this byte was ASCII).
void decideConversion(Run& run, MessageFileReader& reader) {
  Answer valid = lookAhead(reader, validUtf8Follows);
  if (valid == Answer::kUnknown) {
    noteOnThisLine(run, reader,
                   {"no end of data within ", limitText(),
                    " of the first byte beyond ASCII: read as code page 437, "
                    "not checked for UTF-8"});
  }
  reader.convertsUtf8 = valid == Answer::kYes ? Answer::kYes : Answer::kNo;
  if (reader.convertsUtf8 == Answer::kYes) {
    noteOnThisLine(run, reader,
                   {"UTF-8 converted to code page 437 (a code page 437 file "
                    "reads as UTF-8 only by accident: if this is one, check "
                    "its texts)"});
  }
}

/// How many bytes at the start go into the line as they stand: those
/// before the line's end, the end of the data, or (while the conversion is
/// undecided) a byte above 0x7F.
std::size_t plainBytesIn(const MessageFileReader& reader,
                         std::string_view bytes) {
  std::size_t plain = bytes.size();
  auto before = [&](char byte) {
    plain = std::min(plain, bytes.substr(0, plain).find(byte));
  };
  // The byte that usually ends the line is looked for first, so that the
  // searches after it go no further than the line.
  if (reader.lfEndsLines == Answer::kYes) {
    before(kLineFeed);  // the data holds no CR
  } else {
    before(kCarriageReturn);
    before(kLineFeed);
  }
  before(kEndOfData);
  if (reader.convertsUtf8 == Answer::kUnknown) {
    plain = asciiLength(bytes.substr(0, plain));
  }
  return plain;
}

/// Makes sure `count` bytes are held; false when the file ends first.
bool haveBytes(MessageFileReader& reader, std::size_t count) {
  while (unread(reader) < count) {
    if (!readBlock(reader)) return false;
  }
  return true;
}

/// The next line as it stands in the file, its end taken, the answers it
/// needs found out on the way. The line stays held until its end is found,
/// and is then taken in one piece; a repeated step reads it again whole.
Text takeLine(Run& run, MessageFileReader& reader, bool& holdsLoneLf) {
  std::size_t length = 0;  // bytes of the line found, from the position on
  std::size_t lineEnd = 0;
  while (haveBytes(reader, length + 1)) {
    std::string_view rest = held(reader).substr(length);
    std::size_t plain = plainBytesIn(reader, rest);
    length += plain;
    if (length > kMaxLineLength) failLineTooLong(reader);
    if (plain == rest.size()) continue;
    auto byte = static_cast<std::uint8_t>(rest[plain]);
    if (byte == kEndOfData) break;  // left for atEnd to see
    if (byte == kCarriageReturn) {
      if (reader.lfEndsLines == Answer::kUnknown) {
        reader.lfEndsLines = Answer::kNo;
      }
      bool lfFollows = haveBytes(reader, length + 2) &&
                       held(reader)[length + 1] == kLineFeed;
      lineEnd = lfFollows ? 2 : 1;
      break;
    }
    if (byte == kLineFeed) {
      if (reader.lfEndsLines == Answer::kUnknown) decideLineEnds(run, reader);
      if (reader.lfEndsLines == Answer::kYes) {
        lineEnd = 1;
        break;
      }
      holdsLoneLf = true;
      if (++length > kMaxLineLength) failLineTooLong(reader);
      continue;
    }
    decideConversion(run, reader);  // the file's first byte above 0x7F
  }
  Text line(held(reader).substr(0, length));
  reader.position += length + lineEnd;
  return line;
}

Text convertedLine(Run& run, const MessageFileReader& reader,
                   const Text& utf8) {
  ConvertedLine line = utf8ToCp437(utf8);
  if (line.unconvertible == 1) {
    noteOnThisLine(run, reader,
                   {codePointName(line.firstUnconvertible),
                    " has no code page 437 form for a text, written as \"?\""});
  } else if (line.unconvertible > 1) {
    noteOnThisLine(
        run, reader,
        {std::to_string(line.unconvertible),
         " characters with no code page 437 form for a text (the "
         "first ",
         codePointName(line.firstUnconvertible), "), written as \"?\""});
  }
  return std::move(line.text);
}

}  // namespace

void noteOnLine(Run& run, std::string_view path, std::int64_t line,
                std::initializer_list<std::string_view> what) {
  std::string number = std::to_string(line);
  std::string text;
  text.reserve(path.size() + number.size() + 80);
  text.append(path).append(" line ").append(number).append(": ");
  for (std::string_view part : what) text.append(part);
  addNotice(run, std::move(text));
}

void openMessageFile(Run& run, MessageFileReader& reader,
                     const std::string& baseName) {
  runStep(run, [&] {
    std::string fullName = baseName + ".TXT";
    std::optional<std::string> found = findFile(fullName);
    if (!found) fail(failure::kFileNotFound, fileCause(fullName, ENOENT));
    FileHandle file;
    if (int error = openForReading(*found, file)) failFile(error, *found);
    reader = MessageFileReader{};
    reader.file = std::move(file);
    reader.path = *found;
  });
}

bool atEnd(Run& run, MessageFileReader& reader) {
  return runStep(run, [&] { return atEndOfData(reader); });
}

Text readLine(Run& run, MessageFileReader& reader) {
  return runStep(run, [&] {
    if (atEndOfData(reader)) fail(failure::kReadPastEnd);
    bool holdsLoneLf = false;
    Text line = takeLine(run, reader, holdsLoneLf);
    if (holdsLoneLf && !reader.loneLfNoted) {
      noteOnThisLine(run, reader,
                     {"LF without CR kept as a character of the line, since "
                      "the file's lines end at CR"});
      reader.loneLfNoted = true;
    }
    if (reader.convertsUtf8 == Answer::kYes) {
      line = convertedLine(run, reader, line);
    }
    ++reader.linesRead;
    return line;
  });
}

void closeMessageFile(MessageFileReader& reader) {
  reader.file.close();
  reader.grown.reset();
  reader.capacity = kReadBlockSize;
  reader.position = reader.filled = 0;
}
