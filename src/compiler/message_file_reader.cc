#include "compiler/message_file_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "base/text.h"
#include "compiler/compiler_steps.h"
#include "compiler/tokenizer.h"
#include "compiler/utf8_to_cp437.h"
#include "console/console.h"
#include "console/run_control.h"
#include "console/screen.h"
#include "files/file_failures.h"
#include "files/file_names.h"
#include "image/image.h"

namespace {

constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kEndOfData = 0x1A;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleEndianMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigEndianMark = "\xFE\xFF";

constexpr std::string_view kOldDumpHeading =
    " as a message file, by zolmar-dump; code page 437 (\x85 = a grave)";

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

/// Room for at least `need` bytes (at most a block) after the bytes held:
/// the end of the buffer while it has room, else the start, the bytes held
/// moved there when the bytes taken make up at least half (so each byte
/// moves about once at most); else a bigger buffer, at once for the
/// longest line and a block, then twice the size each time, which a line
/// of a converted file may need up to kMaxRawLineLength.
void makeRoom(MessageFileReader& reader, std::size_t need) {
  std::size_t keep = unread(reader);
  if (keep == 0) reader.position = reader.filled = 0;
  if (reader.capacity - reader.filled >= need) return;
  if (reader.position >= keep && reader.capacity - keep >= need) {
    std::memmove(bytesOf(reader), held(reader).data(), keep);
  } else {
    std::size_t capacity =
        std::max(2 * reader.capacity, kMaxRawLineLength + kReadBlockSize);
    auto grown = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
    std::memcpy(grown.get(), held(reader).data(), keep);
    reader.grown = std::move(grown);
    reader.capacity = capacity;
  }
  reader.position = 0;
  reader.filled = keep;
}

/// FNV-1a, enough to tell bytes read again from the bytes read before.
std::uint64_t checksumOf(std::uint64_t sum, const std::uint8_t* bytes,
                         std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    sum = (sum ^ bytes[i]) * 0x100000001B3u;
  }
  return sum;
}
constexpr std::uint64_t kChecksumStart = 0xCBF29CE484222325u;

/// The bytes the file gave, before any decoding: the first pass sums them,
/// and the reading after it sums them again.
void sumBytesRead(MessageFileReader& reader, const std::uint8_t* bytes,
                  std::size_t count) {
  if (reader.survey.phase == LegacySurvey::Phase::kScanning) {
    reader.survey.checksum = checksumOf(reader.survey.checksum, bytes, count);
  } else if (reader.verifying) {
    reader.checksum = checksumOf(reader.checksum, bytes, count);
  }
}

/// Reads at most `size` bytes of the file, no further than the read limit;
/// 0 at its end.
std::size_t readFile(MessageFileReader& reader, std::uint8_t* into,
                     std::size_t size) {
  auto left = static_cast<std::uint64_t>(reader.readLimit - reader.fileOffset);
  size = static_cast<std::size_t>(std::min<std::uint64_t>(size, left));
  if (size == 0) return 0;
  std::size_t got = 0;
  int error = readSome(reader.file, into, size, got);
  sumBytesRead(reader, into, got);
  reader.fileOffset += static_cast<std::int64_t>(got);
  if (error) failFile(error, reader.foundPath);
  return got;
}

void appendUtf8(MessageFileReader& reader, char32_t code) {
  std::string bytes = utf8Of(code);
  std::memcpy(bytesOf(reader) + reader.filled, bytes.data(), bytes.size());
  reader.filled += bytes.size();
}

/// One UTF-16 unit as UTF-8 after the bytes held; a surrogate without its
/// other half is U+FFFD.
void decodeUnit(MessageFileReader& reader, char16_t unit) {
  Utf16Decoding& utf16 = reader.utf16;
  bool high = unit >= 0xD800 && unit <= 0xDBFF;
  bool low = unit >= 0xDC00 && unit <= 0xDFFF;
  if (utf16.highSurrogate != 0) {
    char16_t first = utf16.highSurrogate;
    utf16.highSurrogate = 0;
    if (low) {
      appendUtf8(reader, 0x10000 + ((char32_t{first} - 0xD800) << 10) +
                             (unit - 0xDC00));
      return;
    }
    appendUtf8(reader, 0xFFFD);
  }
  if (high) {
    utf16.highSurrogate = unit;
  } else {
    appendUtf8(reader, low ? char32_t{0xFFFD} : char32_t{unit});
  }
}

/// Reads UTF-16 and holds it as UTF-8: a unit gives at most three bytes, a
/// pair four, and what a unit cut off at the end of the file leaves, three.
/// Returns false at the end of the file.
bool readUtf16Block(MessageFileReader& reader) {
  Utf16Decoding& utf16 = reader.utf16;
  for (;;) {
    std::array<std::uint8_t, kReadBlockSize / 2> raw;
    makeRoom(reader, 3 * raw.size() / 2 + 8);
    std::size_t got = readFile(reader, raw.data(), raw.size());
    if (got == 0) {
      // A high surrogate and a last byte alone, each a character lost.
      bool cut = utf16.haveOddByte || utf16.highSurrogate != 0;
      if (utf16.highSurrogate != 0) appendUtf8(reader, 0xFFFD);
      if (utf16.haveOddByte) appendUtf8(reader, 0xFFFD);
      utf16.haveOddByte = false;
      utf16.highSurrogate = 0;
      return cut;
    }
    std::size_t filledBefore = reader.filled;
    for (std::size_t i = 0; i < got; ++i) {
      if (utf16.markLeft > 0) {
        --utf16.markLeft;
      } else if (!utf16.haveOddByte) {
        utf16.oddByte = raw[i];
        utf16.haveOddByte = true;
      } else {
        utf16.haveOddByte = false;
        char16_t unit =
            utf16.bigEndian
                ? static_cast<char16_t>(utf16.oddByte << 8 | raw[i])
                : static_cast<char16_t>(raw[i] << 8 | utf16.oddByte);
        decodeUnit(reader, unit);
      }
    }
    if (reader.filled > filledBefore) return true;
  }
}

/// Reads what fits after the bytes held; false at the end of the file. A
/// refusal keeps what was held, so a repeated step goes on.
bool readBlock(MessageFileReader& reader) {
  if (reader.endOfFile) return false;
  bool more = false;
  if (reader.utf16.on) {
    more = readUtf16Block(reader);
  } else {
    makeRoom(reader, 1);
    std::size_t got = readFile(reader, bytesOf(reader) + reader.filled,
                               reader.capacity - reader.filled);
    reader.filled += got;
    more = got != 0;
  }
  if (!more) reader.endOfFile = true;
  return more;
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

void forgetBytesHeld(MessageFileReader& reader) {
  reader.position = reader.filled = 0;
  reader.endOfFile = false;
}

/// Takes the file from its start again.
void rewind(MessageFileReader& reader) {
  if (int error = rewindFile(reader.file)) failFile(error, reader.foundPath);
  forgetBytesHeld(reader);
  reader.fileOffset = 0;
}

bool endsTheLine(char c) {
  auto byte = static_cast<std::uint8_t>(c);
  return byte == kCarriageReturn || byte == kLineFeed || byte == kEndOfData;
}

/// The coding that one of the first two lines declares, looked for among
/// the bytes held.
Coding codingDeclaredAtStart(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find(static_cast<char>(kEndOfData)));
  for (int line = 0; line < 2 && !bytes.empty(); ++line) {
    std::size_t end = static_cast<std::size_t>(
        std::find_if(bytes.begin(), bytes.end(), endsTheLine) - bytes.begin());
    Coding coding = declaredCoding(bytes.substr(0, end));
    if (coding != Coding::kByLine) return coding;
    if (end == bytes.size()) break;
    std::size_t ending = bytes.substr(end).starts_with("\r\n") ? 2 : 1;
    bytes.remove_prefix(end + ending);
  }
  return Coding::kByLine;
}

/// The byte-order mark and the declaration, before the first line: a
/// UTF-8 mark is skipped, a UTF-16 one has the file read again from its
/// start, decoded; a declaration is looked for in the first block.
void lookAtStart(MessageFileReader& reader) {
  if (reader.startLookedAt) return;
  while (reader.filled < reader.capacity && readBlock(reader)) {
  }
  std::string_view start = held(reader);
  if (start.starts_with(kUtf16LittleEndianMark) ||
      start.starts_with(kUtf16BigEndianMark)) {
    rewind(reader);
    reader.utf16 = Utf16Decoding{};
    reader.utf16.on = true;
    reader.utf16.bigEndian = start.starts_with(kUtf16BigEndianMark);
    reader.utf16.markLeft = 2;
    reader.coding = Coding::kUtf8;
    reader.startLookedAt = true;
    return;
  }
  if (start.starts_with(kByteOrderMark)) {
    reader.position += kByteOrderMark.size();
  }
  reader.coding = codingDeclaredAtStart(held(reader));
  reader.startLookedAt = true;
}

/// A notice about the line being read.
void noteOnThisLine(Run& run, const MessageFileReader& reader,
                    std::string_view kind,
                    std::initializer_list<std::string_view> what) {
  noteOnLine(run, reader.foundPath, reader.linesRead + 1, kind, what,
             Notice::kDoubt);
}

/// Failure 15, with the file and the line for standard error.
[[noreturn]] void failLineTooLong(const MessageFileReader& reader) {
  fail(failure::kLineTooLong,
       outsideText(reader.foundPath) + " line " +
           std::to_string(reader.linesRead + 1) + ": longer than " +
           std::to_string(kMaxLineLength) + " bytes: split it into lines");
}

/// The next line as it stands in the file, up to its end, which is left
/// held; `ending` says how many bytes the end takes (0 before 0x1A or the
/// end of the file). False for a line longer than the reader holds. The
/// line stays held until its end is found, so that a repeated step reads
/// it again whole.
bool findLine(MessageFileReader& reader, std::string_view& line,
              std::size_t& ending) {
  std::size_t length = 0;  // bytes of the line found, from the position on
  ending = 0;
  while (haveBytes(reader, length + 1)) {
    std::string_view rest = held(reader).substr(length);
    std::size_t plain = static_cast<std::size_t>(
        std::find_if(rest.begin(), rest.end(), endsTheLine) - rest.begin());
    length += plain;
    if (length > kMaxRawLineLength) return false;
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
  line = held(reader).substr(0, length);
  return true;
}

bool isAscii(std::string_view bytes) {
  return asciiLength(bytes) == bytes.size();
}

bool isValidUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    Utf8Character character = firstUtf8Character(bytes.substr(i));
    if (character.status != Utf8Status::kCharacter) return false;
    i += character.length;
  }
  return true;
}

/// The text of a message line when it holds a byte beyond ASCII.
std::optional<std::string_view> textBeyondAscii(std::string_view line) {
  std::optional<std::size_t> start = messageTextStart(line);
  if (!start) return std::nullopt;
  std::string_view text = line.substr(*start);
  if (isAscii(text)) return std::nullopt;
  return text;
}

/// The first pass: the lines from the first legacy line on, read through
/// to the end of the data (or to a line longer than the reader holds,
/// where the compile ends) for the evidence of their texts.
void scanLegacyLines(MessageFileReader& reader) {
  LegacySurvey& survey = reader.survey;
  for (;;) {
    if (!haveByte(reader) || nextByte(reader) == kEndOfData) break;
    std::string_view line;
    std::size_t ending = 0;
    if (!findLine(reader, line, ending)) break;
    ++survey.line;
    if (!isAscii(line) && !isValidUtf8(line)) {
      if (std::optional<std::string_view> text = textBeyondAscii(line)) {
        CodePageEvidence evidence = evidenceIn(*text);
        survey.evidence.windows1252 += evidence.windows1252;
        survey.evidence.cp437 += evidence.cp437;
        if (survey.legacyTexts++ == 0) {
          survey.firstLegacyText = reader.linesRead + survey.line;
        }
      }
    }
    reader.position += line.size() + ending;
  }
  survey.end = reader.fileOffset;
}

/// Legacy texts read as Windows-1252: how many, from which line on.
void noteWindows1252Guess(Run& run, const MessageFileReader& reader) {
  const LegacySurvey& survey = reader.survey;
  std::string count = std::to_string(survey.legacyTexts);
  noteOnLine(run, reader.foundPath, survey.firstLegacyText,
             {"read as Windows-1252 (ANSI), as its accented letters stand: ",
              count, survey.legacyTexts == 1 ? " text" : " texts",
              " not in UTF-8, from this line on; to say so, make the first "
              "line \"' coding: windows-1252\""},
             Notice::kDoubt);
}

/// The first legacy line is met, held at the position: the rest of the
/// data is weighed, and the file read again up to that line. Each part
/// goes on where a refused step left it.
void weighLegacyLines(Run& run, MessageFileReader& reader) {
  LegacySurvey& survey = reader.survey;
  if (survey.phase == LegacySurvey::Phase::kNone) {
    survey.start =
        reader.fileOffset - static_cast<std::int64_t>(unread(reader));
    modificationTime(reader.foundPath, survey.modified);
    survey.phase = LegacySurvey::Phase::kScanning;
    survey.checksum = kChecksumStart;
    // The bytes from the line on that are held already.
    survey.checksum =
        checksumOf(survey.checksum,
                   reinterpret_cast<const std::uint8_t*>(held(reader).data()),
                   unread(reader));
  }
  if (survey.phase == LegacySurvey::Phase::kScanning) {
    scanLegacyLines(reader);
    survey.phase = LegacySurvey::Phase::kRewinding;
  }
  rewind(reader);
  reader.readLimit = survey.start;
  while (readBlock(reader)) reader.position = reader.filled;
  forgetBytesHeld(reader);
  reader.readLimit = survey.end;
  reader.verifying = true;
  reader.checksum = kChecksumStart;
  survey.phase = LegacySurvey::Phase::kDone;
  bool windows1252 = survey.evidence.windows1252 > survey.evidence.cp437;
  reader.legacyCoding = windows1252 ? Coding::kWindows1252 : Coding::kCp437;
  if (windows1252) noteWindows1252Guess(run, reader);
}

/// A weighing that a refused step left unfinished goes on.
void finishWeighing(Run& run, MessageFileReader& reader) {
  LegacySurvey::Phase phase = reader.survey.phase;
  if (phase != LegacySurvey::Phase::kNone &&
      phase != LegacySurvey::Phase::kDone) {
    weighLegacyLines(run, reader);
  }
}

/// The first pass's bytes read again: whether they are what it read, and
/// the file's modification time what it was then.
void endVerifying(MessageFileReader& reader) {
  reader.verifying = false;
  std::int64_t modified = 0;
  modificationTime(reader.foundPath, modified);
  reader.changed = reader.fileOffset != reader.survey.end ||
                   reader.checksum != reader.survey.checksum ||
                   modified != reader.survey.modified;
}

void noteChangedWhileRead(Run& run, MessageFileReader& reader) {
  reader.changeNoted = true;
  addNotice(run,
            outsideText(reader.foundPath) +
                " changed while it was read: compile "
                "again",
            Notice::kDoubt);
}

/// A file whose texts were read in more than one way: how many lines each
/// way, and the first of each, so that the odd ones can be found.
void noteReadInTwoWays(Run& run, const MessageFileReader& reader) {
  const ReadWays& ways = reader.ways;
  std::string legacy = reader.legacyCoding == Coding::kWindows1252
                           ? "Windows-1252"
                           : "code page 437";
  std::string text =
      outsideText(reader.foundPath) + ": texts read in two ways: ";
  text.append(std::to_string(ways.utf8))
      .append(" as UTF-8 (the first on line ")
      .append(std::to_string(ways.firstUtf8))
      .append("), ")
      .append(std::to_string(ways.legacy))
      .append(" as ")
      .append(legacy)
      .append(" (the first on line ")
      .append(std::to_string(ways.firstLegacy))
      .append(
          "); save the file in one of them, or make its first line \"' "
          "coding: utf-8\" (or cp437, windows-1252)");
  addNotice(run, std::move(text), Notice::kDoubt);
}

/// At the end of the data: the rest of the first pass's bytes read again
/// and compared, and what is told of the whole file.
void endOfData(Run& run, MessageFileReader& reader) {
  if (reader.verifying) {
    while (readBlock(reader)) reader.position = reader.filled;
    endVerifying(reader);
  }
  if (reader.changed && !reader.changeNoted) noteChangedWhileRead(run, reader);
  if (reader.endNoted) return;
  reader.endNoted = true;
  if (reader.ways.utf8 > 0 && reader.ways.legacy > 0) {
    noteReadInTwoWays(run, reader);
  }
}

bool atEndOfData(Run& run, MessageFileReader& reader) {
  lookAtStart(reader);
  if (haveByte(reader) && nextByte(reader) != kEndOfData) return false;
  endOfData(run, reader);
  return true;
}

/// The reading a line beyond ASCII needs: its file's, else by what it
/// holds (kByLine for a legacy line before the legacy lines are weighed).
Coding readingOf(const MessageFileReader& reader, std::string_view line) {
  if (reader.coding != Coding::kByLine) return reader.coding;
  if (isValidUtf8(line)) return Coding::kUtf8;
  return reader.legacyCoding;
}

/// What a line read by line adds to the count of ways.
void countWay(MessageFileReader& reader, Coding coding, std::string_view line) {
  if (reader.coding != Coding::kByLine || !textBeyondAscii(line)) return;
  ReadWays& ways = reader.ways;
  std::int64_t number = reader.linesRead + 1;
  if (coding == Coding::kUtf8) {
    if (ways.utf8++ == 0) ways.firstUtf8 = number;
  } else {
    if (ways.legacy++ == 0) ways.firstLegacy = number;
  }
}

/// The characters of a text that had no code page 437 byte, noted.
void noteConversions(Run& run, const MessageFileReader& reader,
                     const ConvertedLine& line) {
  if (line.plain == 1) {
    noteOnThisLine(run, reader, kPlainFormKind,
                   {codePointName(line.firstPlain),
                    " has no code page 437 form for a text, written as \"",
                    *plainFormOf(line.firstPlain), "\""});
  } else if (line.plain > 1) {
    noteOnThisLine(run, reader, kPlainFormKind,
                   {std::to_string(line.plain),
                    (" characters with no code page 437 form for a text "
                     "written in plain forms (the first "),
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
}

/// The line as code page 437, read as `coding` says; the conversions in a
/// message's text noted, those elsewhere not, since they reach no
/// terminal.
Text textOfLine(Run& run, const MessageFileReader& reader,
                std::string_view line, Coding coding) {
  if (coding == Coding::kCp437) {
    if (line.size() > kMaxLineLength) failLineTooLong(reader);
    return Text(line);
  }
  auto convert = coding == Coding::kUtf8 ? utf8ToCp437 : windows1252ToCp437;
  std::size_t start = messageTextStart(line).value_or(line.size());
  ConvertedLine head = convert(line.substr(0, start));
  ConvertedLine text = convert(line.substr(start));
  if (head.text.size() + text.text.size() > kMaxLineLength) {
    failLineTooLong(reader);
  }
  noteConversions(run, reader, text);
  return std::move(head.text) + text.text;
}

/// A first line with a NUL at every other byte: UTF-16 without its mark.
bool looksLikeUtf16(std::string_view line) {
  if (line.size() < 2) return false;
  bool evenNul = true;
  bool oddNul = true;
  for (std::size_t i = 0; i < line.size(); ++i) {
    bool& allNul = i % 2 == 0 ? evenNul : oddNul;
    allNul = allNul && line[i] == '\0';
  }
  return evenNul != oddNul;
}

Text nextLine(Run& run, MessageFileReader& reader) {
  finishWeighing(run, reader);
  if (atEndOfData(run, reader)) fail(failure::kReadPastEnd);
  std::size_t ending = 0;
  std::string_view raw;
  if (!findLine(reader, raw, ending)) failLineTooLong(reader);
  if (reader.linesRead == 0) reader.firstLineLooksUtf16 = looksLikeUtf16(raw);
  Text line;
  if (isAscii(raw)) {
    line = textOfLine(run, reader, raw, Coding::kCp437);
  } else {
    Coding coding = readingOf(reader, raw);
    if (coding == Coding::kByLine) {
      weighLegacyLines(run, reader);
      if (!findLine(reader, raw, ending)) failLineTooLong(reader);
      coding = reader.legacyCoding;
    }
    line = textOfLine(run, reader, raw, coding);
    countWay(reader, coding, raw);
  }
  reader.position += raw.size() + ending;
  ++reader.linesRead;
  return line;
}

std::string lineNotice(std::string_view path, std::int64_t line,
                       std::initializer_list<std::string_view> what) {
  std::string number = std::to_string(line);
  std::string text;
  text.reserve(path.size() + number.size() + 80);
  text.append(outsideText(path)).append(" line ").append(number).append(": ");
  for (std::string_view part : what) text.append(part);
  return text;
}

bool isAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

/// The name after "coding:" as a coding; a name goes on with letters,
/// digits and "-", and Emacs adds "-unix", "-dos" or "-mac" to it.
Coding codingNamed(std::string_view rest) {
  std::size_t length = 0;
  while (length < rest.size() &&
         (isAsciiLetter(rest[length]) ||
          (rest[length] >= '0' && rest[length] <= '9') || rest[length] == '-' ||
          rest[length] == '_')) {
    ++length;
  }
  std::string name = foldUpper(rest.substr(0, length));
  for (std::string_view suffix : {"-UNIX", "-DOS", "-MAC"}) {
    if (name.size() > suffix.size() && name.ends_with(suffix)) {
      name.resize(name.size() - suffix.size());
    }
  }
  if (name == "CP437" || name == "IBM437") return Coding::kCp437;
  if (name == "WINDOWS-1252" || name == "CP1252") return Coding::kWindows1252;
  if (name == "UTF-8" || name == "UTF8") return Coding::kUtf8;
  return Coding::kByLine;
}

}  // namespace

Coding declaredCoding(std::string_view line) {
  std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos || line[first] != '\'') {
    return Coding::kByLine;
  }
  // The first line of the files that zolmar-dump wrote before it wrote a
  // declaration says the same in words.
  if (line.find(kOldDumpHeading) != std::string_view::npos) {
    return Coding::kCp437;
  }
  std::string folded = foldUpper(line);
  for (std::size_t at = folded.find("CODING", first); at != std::string::npos;
       at = folded.find("CODING", at + 1)) {
    std::size_t mark = at + 6;
    if (mark >= folded.size() || (folded[mark] != ':' && folded[mark] != '=')) {
      continue;
    }
    std::size_t name = folded.find_first_not_of(" \t", mark + 1);
    if (name == std::string::npos) continue;
    Coding coding = codingNamed(line.substr(name));
    if (coding != Coding::kByLine) return coding;
  }
  return Coding::kByLine;
}

std::optional<std::size_t> messageTextStart(std::string_view line) {
  LineTokens words = tokenize(line);
  if (!checkNumber(words.word1, 0, kMessageCount - 1) ||
      !words.word2.starts_with('>')) {
    return std::nullopt;
  }
  return line.find('>') + 1;
}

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
  runStep(run, compiler_step::kOpenMessageFile, [&] {
    const std::string messageFileName = baseName + ".TXT";
    std::optional<std::string> foundPath = findFile(messageFileName);
    if (!foundPath) failMissingFile(messageFileName);
    FileHandle file;
    if (int error = openForReading(*foundPath, file)) {
      failFile(error, *foundPath);
    }
    reader = MessageFileReader{};
    reader.file = std::move(file);
    reader.foundPath = *foundPath;
  });
}

bool atEnd(Run& run, MessageFileReader& reader) {
  return runStep(run, compiler_step::kLookForEndOfFile, [&] {
    finishWeighing(run, reader);
    return atEndOfData(run, reader);
  });
}

Text readLine(Run& run, MessageFileReader& reader) {
  return runStep(run, compiler_step::kReadLine,
                 [&] { return nextLine(run, reader); });
}

void closeMessageFile(MessageFileReader& reader) {
  reader.file.close();
  reader.grown.reset();
  reader.capacity = kReadBlockSize;
  reader.position = reader.filled = 0;
}
