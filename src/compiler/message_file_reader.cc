#include "compiler/message_file_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "console/console.h"
#include "console/text.h"
#include "run/run_control.h"
#include "console/screen.h"
#include "image/file_failures.h"
#include "image/file_names.h"
#include "compiler/utf8_to_cp437.h"

namespace {

constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kEndOfData = 0x1A;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The kinds of notice that many lines of a file may give.
constexpr std::string_view kNoFormKind = "no code page 437 form";
constexpr std::string_view kPlainFormKind = "plain form";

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
/// then twice the size each time, which a line of a converted file may
/// need up to kMaxRawLineLength.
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

/// Makes sure `count` bytes are held; false when the file ends first.
bool haveBytes(MessageFileReader& reader, std::size_t count) {
  while (unread(reader) < count) {
    if (!readBlock(reader)) return false;
  }
  return true;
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

bool isAsciiLetter(std::uint8_t byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

/// What may follow an accented letter of Windows-1252 or Latin-1 in a
/// word: a letter, a blank, the end of the line or of the data.
bool endsOrGoesOnAWord(std::uint8_t byte) {
  return isAsciiLetter(byte) || byte == ' ' || byte == '\t' ||
         byte == kCarriageReturn || byte == kLineFeed || byte == kEndOfData;
}

/// The line ends among ASCII bytes: each CR, and each LF but one right
/// after a CR (`before` is the byte before them).
std::int64_t lineEndsIn(std::string_view bytes, std::uint8_t before) {
  std::int64_t ends = 0;
  for (char c : bytes) {
    auto byte = static_cast<std::uint8_t>(c);
    ends += (byte == kCarriageReturn) +
            (byte == kLineFeed && before != kCarriageReturn);
    before = byte;
  }
  return ends;
}

void noteLatinByte(DataSurvey& survey, std::uint8_t byte) {
  std::int64_t line = survey.lineEnds + 1;
  if (survey.lastLatinLine == line) return;
  if (survey.latinLines++ == 0) {
    survey.firstLatinLine = line;
    survey.firstLatinByte = byte;
  }
  survey.lastLatinLine = line;
}

/// Surveys the bytes, as far as it can tell what they are: it stops before
/// a character that they cut off, and before a last byte whose next byte
/// decides, unless the file ends after them. Returns how many it is
/// through with; the first 0x1A ends the survey.
std::size_t surveyBytes(DataSurvey& survey, std::string_view bytes,
                        bool endOfFile) {
  std::size_t i = 0;
  while (i < bytes.size() && !survey.ended) {
    std::string_view rest = bytes.substr(i);
    if (std::size_t ascii = asciiLength(rest)) {
      std::string_view run = rest.substr(0, ascii);
      std::size_t end = run.find(static_cast<char>(kEndOfData));
      survey.ended = end != std::string_view::npos;
      run = run.substr(0, end);
      survey.lineEnds += lineEndsIn(run, survey.previous);
      if (!run.empty()) survey.previous = static_cast<std::uint8_t>(run.back());
      i += ascii;
      continue;
    }
    Utf8Character character;
    if (survey.validUtf8) {
      character = firstUtf8Character(rest);
      if (character.status == Utf8Status::kIncomplete && !endOfFile) break;
    }
    auto byte = static_cast<std::uint8_t>(rest[0]);
    if (byte >= 0xC0 && isAsciiLetter(survey.previous)) {
      if (rest.size() == 1 && !endOfFile) break;
      if (rest.size() == 1 ||
          endsOrGoesOnAWord(static_cast<std::uint8_t>(rest[1]))) {
        noteLatinByte(survey, byte);
      }
    }
    survey.beyondAscii = true;
    std::size_t length = 1;
    if (character.status == Utf8Status::kCharacter) {
      length = character.length;
    } else {
      survey.validUtf8 = false;
    }
    survey.previous = static_cast<std::uint8_t>(rest[length - 1]);
    i += length;
  }
  return i;
}

/// A doubt about the text of the line being read: a character that the
/// terminal does not get as written.
void noteOnThisLine(Run& run, const MessageFileReader& reader,
                    std::string_view kind,
                    std::initializer_list<std::string_view> what) {
  noteOnLine(run, reader.path, reader.linesRead + 1, kind, what,
             Notice::kDoubt);
}

/// Failure 15, with the file and the line for standard error.
[[noreturn]] void failLineTooLong(const MessageFileReader& reader) {
  fail(failure::kLineTooLong,
       reader.path + " line " + std::to_string(reader.linesRead + 1) +
           ": longer than " + std::to_string(kMaxLineLength) +
           " bytes: split it into lines");
}

/// A file that is no UTF-8 but holds what looks like accented letters of
/// Windows-1252 or Latin-1, which the terminal shows as other characters.
void noteLatinLetters(Run& run, const MessageFileReader& reader) {
  const DataSurvey& survey = reader.survey;
  std::uint8_t byte = survey.firstLatinByte;
  char32_t shown = firstUtf8Character(cp437ToUtf8(byte)).code;
  std::string lines = std::to_string(survey.latinLines);
  noteOnLine(run, reader.path, survey.firstLatinLine,
             {"byte ", hexByte(byte),
              " after a letter shows on the terminal "
              "as ",
              codePointName(shown),
              " (in Windows-1252 and Latin-1 it "
              "is ",
              codePointName(byte), "); ", lines,
              survey.latinLines == 1 ? " line holds" : " lines hold",
              " such bytes: if this file was saved as ANSI or Latin-1, save "
              "it as UTF-8"},
             Notice::kDoubt);
}

/// The first pass: the data read through once for what decides how its
/// lines are read, then the file taken from its start again. A repeated
/// step goes on where the refused read left it.
void surveyData(Run& run, MessageFileReader& reader) {
  lookAtStart(reader);
  DataSurvey& survey = reader.survey;
  for (;;) {
    reader.position += surveyBytes(survey, held(reader), reader.endOfFile);
    if (survey.ended || reader.endOfFile) break;
    readBlock(reader);
  }
  if (int error = rewindFile(reader.file)) failFile(error, reader.path);
  reader.position = reader.filled = 0;
  reader.endOfFile = false;
  reader.startLookedAt = false;
  reader.surveyed = true;
  reader.convertsUtf8 = survey.validUtf8 && survey.beyondAscii;
  if (!reader.convertsUtf8 && survey.latinLines > 0) {
    noteLatinLetters(run, reader);
  }
}

bool atEndOfData(Run& run, MessageFileReader& reader) {
  if (!reader.surveyed) surveyData(run, reader);
  lookAtStart(reader);
  return !haveByte(reader) || nextByte(reader) == kEndOfData;
}

bool endsTheLine(char c) {
  auto byte = static_cast<std::uint8_t>(c);
  return byte == kCarriageReturn || byte == kLineFeed || byte == kEndOfData;
}

/// The next line as it stands in the file, up to its end, which is left
/// held; `ending` says how many bytes the end takes (0 before 0x1A or the
/// end of the file). The line stays held until its end is found, so that
/// a repeated step reads it again whole.
std::string_view findLine(MessageFileReader& reader, std::size_t& ending) {
  std::size_t limit = reader.convertsUtf8 ? kMaxRawLineLength : kMaxLineLength;
  std::size_t length = 0;  // bytes of the line found, from the position on
  ending = 0;
  while (haveBytes(reader, length + 1)) {
    std::string_view rest = held(reader).substr(length);
    std::size_t plain = static_cast<std::size_t>(
        std::find_if(rest.begin(), rest.end(), endsTheLine) - rest.begin());
    length += plain;
    if (length > limit) failLineTooLong(reader);
    if (plain == rest.size()) continue;
    auto byte = static_cast<std::uint8_t>(rest[plain]);
    if (byte == kLineFeed) ending = 1;
    if (byte == kCarriageReturn) {
      bool lfFollows = haveBytes(reader, length + 2) &&
                       held(reader)[length + 1] == kLineFeed;
      ending = lfFollows ? 2 : 1;
    }
    break;  // at 0x1A, left for atEnd to see
  }
  return held(reader).substr(0, length);
}

/// The line as code page 437, its conversions noted.
Text convertedLine(Run& run, const MessageFileReader& reader,
                   std::string_view utf8) {
  ConvertedLine line = utf8ToCp437(utf8);
  if (line.text.size() > kMaxLineLength) failLineTooLong(reader);
  if (line.plain == 1) {
    noteOnThisLine(run, reader, kPlainFormKind,
                   {codePointName(line.firstPlain),
                    " has no code page 437 form for a text, written as \"",
                    *plainFormOf(line.firstPlain), "\""});
  } else if (line.plain > 1) {
    noteOnThisLine(run, reader, kPlainFormKind,
                   {std::to_string(line.plain),
                    " characters with no code page 437 form for a text "
                    "written in plain forms (the first ",
                    codePointName(line.firstPlain), " as \"",
                    *plainFormOf(line.firstPlain), "\")"});
  }
  if (line.unconvertible == 1) {
    noteOnThisLine(run, reader, kNoFormKind,
                   {codePointName(line.firstUnconvertible),
                    " has no code page 437 form for a text, written as \"?\""});
  } else if (line.unconvertible > 1) {
    noteOnThisLine(
        run, reader, kNoFormKind,
        {std::to_string(line.unconvertible),
         " characters with no code page 437 form for a text (the "
         "first ",
         codePointName(line.firstUnconvertible), "), written as \"?\""});
  }
  return std::move(line.text);
}

std::string lineNotice(std::string_view path, std::int64_t line,
                       std::initializer_list<std::string_view> what) {
  std::string number = std::to_string(line);
  std::string text;
  text.reserve(path.size() + number.size() + 80);
  text.append(path).append(" line ").append(number).append(": ");
  for (std::string_view part : what) text.append(part);
  return text;
}

}  // namespace

void noteOnLine(Run& run, std::string_view path, std::int64_t line,
                std::initializer_list<std::string_view> what, Notice notice) {
  addNotice(run, lineNotice(path, line, what), notice);
}

void noteOnLine(Run& run, std::string_view path, std::int64_t line,
                std::string_view kind,
                std::initializer_list<std::string_view> what, Notice notice) {
  addCountedNotice(run, path, kind, lineNotice(path, line, what), notice);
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
  return runStep(run, [&] { return atEndOfData(run, reader); });
}

Text readLine(Run& run, MessageFileReader& reader) {
  return runStep(run, [&] {
    if (atEndOfData(run, reader)) fail(failure::kReadPastEnd);
    std::size_t ending = 0;
    std::string_view raw = findLine(reader, ending);
    Text line =
        reader.convertsUtf8 ? convertedLine(run, reader, raw) : Text(raw);
    reader.position += raw.size() + ending;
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
