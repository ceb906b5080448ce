// The message file, the base name followed by ".TXT", read as lines.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/limits.h"
#include "base/text.h"
#include "compiler/utf8_to_cp437.h"
#include "console/run.h"
#include "platform/files.h"

/// The reader's own block, which most message files fit in or pass through;
/// it takes memory for more only for a line that runs on beyond half of
/// it. A read asks for what fits after the bytes held.
constexpr std::size_t kReadBlockSize = std::size_t{4} * 1024;

/// The longest line as it may stand in a file that is converted: a UTF-8
/// character takes at most four bytes and gives at least one.
constexpr std::size_t kMaxRawLineLength = 4 * kMaxLineLength;

/// How a line's bytes are read. kByLine is a file's reading when nothing
/// declares one: each line then by what it holds.
enum class Coding : std::uint8_t { kByLine, kCp437, kWindows1252, kUtf8 };

/// The coding a comment line declares, as Python and Emacs files say it:
/// "coding" then ":" or "=" and "cp437", "windows-1252" or "utf-8" (in any
/// case; "ibm437", "cp1252" and "utf8" too), and code page 437 for the
/// first line that zolmar-dump wrote before it wrote such a declaration;
/// kByLine for every other line.
Coding declaredCoding(std::string_view line);

/// Where the text of a message line starts (after its first ">"); nothing
/// for every other line. Only texts reach the terminal, so only they tell
/// how a file was written.
std::optional<std::size_t> messageTextStart(std::string_view line);

/// The first pass over the lines of a file from its first line that is not
/// UTF-8 (a legacy line) on, which weighs how its legacy texts read, and
/// what it takes to go on after it where it began.
struct LegacySurvey {
  enum class Phase : std::uint8_t { kNone, kScanning, kRewinding, kDone };
  Phase phase = Phase::kNone;
  std::int64_t start = 0;      ///< the file offset of the first legacy line
  std::int64_t end = 0;        ///< the file offset the pass read up to
  std::int64_t line = 0;       ///< lines passed over
  std::uint64_t checksum = 0;  ///< of the bytes [start, end) as read
  std::int64_t modified = 0;   ///< the file's modification time then
  CodePageEvidence evidence;
  std::int64_t legacyTexts = 0;  ///< text lines that are not UTF-8
  std::int64_t firstLegacyText = 0;
};

/// The text lines beyond ASCII that were read each way, for a file read by
/// line: how many and the first.
struct ReadWays {
  std::int64_t utf8 = 0;
  std::int64_t firstUtf8 = 0;
  std::int64_t legacy = 0;
  std::int64_t firstLegacy = 0;
};

/// The UTF-16 decoder's state between reads.
struct Utf16Decoding {
  bool on = false;
  bool bigEndian = false;
  std::size_t markLeft = 0;  ///< bytes of the mark not yet passed
  std::uint8_t oddByte = 0;  ///< a unit's first byte, read alone
  bool haveOddByte = false;
  char16_t highSurrogate = 0;  ///< waiting for its low half; 0: none
};

/// The open message file and the bytes of it read ahead.
///
/// Line ends: CR LF, a lone CR and a lone LF each end a line (an LF right
/// after a CR belongs to that CR). 0x1A ends the data. A UTF-8 byte-order
/// mark at the start is skipped; a UTF-16 one (FF FE, FE FF) makes the
/// reader decode the file to UTF-8 as it reads it.
///
/// How each line is read: as a comment among the first two lines declares
/// (declaredCoding, looked for in the first block), as UTF-8 for a UTF-16
/// file, else line by line: ASCII as it stands, a valid UTF-8 line
/// converted to code page 437, and a line that is not UTF-8 (a legacy
/// line) as code page 437 unless the file's legacy texts taken together
/// read as Windows-1252 (more evidenceIn them for it than against), when
/// it is converted from that.
///
/// The legacy lines are weighed when the first of them is met, by a pass
/// over the rest of the data that holds nothing (LegacySurvey); the file is
/// then read from its start again, up to where that line began, and on no
/// further than the pass read. So a file of any length is read with the
/// same bounded memory, at most one line and a block, decides the same
/// whatever its length, and a file with no legacy line is read once. The
/// record is large (it holds a block) and is best kept where it was opened.
struct MessageFileReader {
  FileHandle file;
  std::string foundPath;  ///< the message file as findFile found it

  /// Bytes [position, filled) of the bytes read ahead are not yet taken.
  /// They are in block, or in grown once more than a block is held.
  std::array<std::uint8_t, kReadBlockSize> block;
  std::unique_ptr<std::uint8_t[]> grown;
  std::size_t capacity = kReadBlockSize;  ///< of block or grown
  std::size_t position = 0;
  std::size_t filled = 0;
  bool endOfFile = false;       ///< the file has no bytes after them
  std::int64_t fileOffset = 0;  ///< bytes read since the start of the file
  /// Reads stop at this offset: the end of the bytes the first pass saw.
  std::int64_t readLimit = std::numeric_limits<std::int64_t>::max();
  Utf16Decoding utf16;

  bool startLookedAt = false;  ///< the byte-order mark and coding found
  Coding coding = Coding::kByLine;
  /// For a file read by line, how its legacy lines read once weighed.
  Coding legacyCoding = Coding::kByLine;
  LegacySurvey survey;
  bool verifying = false;      ///< the first pass's bytes being read again
  std::uint64_t checksum = 0;  ///< of them, as read again
  bool changed = false;        ///< they differ from the first pass's
  bool changeNoted = false;
  ReadWays ways;
  bool endNoted = false;  ///< what is told at the end of the data, told
  bool firstLineLooksUtf16 = false;  ///< a NUL at every other byte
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
