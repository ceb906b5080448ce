#include "image/message_file_reader.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/message_file_rules.h"
#include "support/run_fixture.h"

namespace {

using Lines = std::vector<std::string>;

/// Read sizes that cut a file anywhere: whole, then short reads that split
/// CR LF pairs, byte-order marks and UTF-8 characters.
const std::size_t kReadSizes[] = {std::numeric_limits<std::size_t>::max(), 1, 2,
                                  3, 7};

class MessageFileReaderTest : public RunTest {
 protected:
  /// Every line of a message file holding `bytes`, read as the compile
  /// stage reads them, with reads of at most readChunk bytes.
  Lines linesOf(
      const std::string& bytes,
      std::size_t readChunk = std::numeric_limits<std::size_t>::max()) {
    fake::files().addFile("DEMO.TXT", bytes);
    fake::files().readChunk = readChunk;
    MessageFileReader reader;
    openMessageFile(run, reader, "DEMO");
    Lines lines;
    while (!atEnd(run, reader)) lines.push_back(readLine(run, reader));
    closeMessageFile(reader);
    return lines;
  }

  /// The lines, the same for every size of read, and the notices of a run
  /// that read them.
  Lines linesWithEveryReadSize(const std::string& bytes) {
    Lines whole = linesOf(bytes);
    notices = run.notices;
    for (std::size_t size : kReadSizes) {
      startRun();
      EXPECT_EQ(linesOf(bytes, size), whole) << "reads of " << size;
      EXPECT_EQ(run.notices, notices) << "reads of " << size;
    }
    return whole;
  }

  std::vector<std::string> notices;
};

struct FileLines {
  std::string file;
  Lines lines;
  std::vector<std::string> notices;
};

class LineEndTest : public MessageFileReaderTest,
                    public testing::WithParamInterface<FileLines> {};

TEST_P(LineEndTest, GivesTheLinesAndNotices) {
  EXPECT_EQ(linesWithEveryReadSize(GetParam().file), GetParam().lines);
  EXPECT_EQ(notices, GetParam().notices);
}

const std::string kLoneLf2 =
    "DEMO.TXT line 2: LF without CR kept as a character of the line, since "
    "the file's lines end at CR";
const std::string kConverted1 =
    "DEMO.TXT line 1: UTF-8 converted to code page 437 (a code page 437 file "
    "reads as UTF-8 only by accident: if this is one, check its texts)";

INSTANTIATE_TEST_SUITE_P(
    Files, LineEndTest,
    testing::Values(
        FileLines{"", {}, {}},
        // A CR in the data: lines end at CR or CR LF, as in DOS files.
        FileLines{"a\r\nb\rc", {"a", "b", "c"}, {}},
        FileLines{"a\r\r\nb\r\n", {"a", "", "b"}, {}},
        FileLines{"\ra\n\n\r\r", {"", "a\n\n", ""}, {kLoneLf2}},
        FileLines{"a\r\nb\nc\r\n", {"a", "b\nc"}, {kLoneLf2}},
        FileLines{"a\nb\r",
                  {"a\nb"},
                  {"DEMO.TXT line 1: LF without CR kept as a character of "
                   "the line, since the file's lines end at CR"}},
        FileLines{
            std::string("\0\t\xFF\r", 4), {std::string("\0\t\xFF", 3)}, {}},
        // No CR before the end of the data: lines end at LF.
        FileLines{"a\nb\nc\n", {"a", "b", "c"}, {}},
        FileLines{"\na\n\nb", {"", "a", "", "b"}, {}},
        FileLines{"a\nb\x1A\r\n", {"a", "b"}, {}},
        // A byte-order mark at the very start is skipped, and only there.
        FileLines{"\xEF\xBB\xBF"
                  "12 >x\r\n",
                  {"12 >x"},
                  {}},
        FileLines{"\xEF\xBB\xBF", {}, {}},
        FileLines{"\xEF\xBB\xBF\n\n", {"", ""}, {}},
        FileLines{"\xEF\xBB"
                  "A\r",
                  {"\xEF\xBB"
                   "A"},
                  {}},
        FileLines{"a\n\xEF\xBB\xBF",
                  {"a", "?"},
                  {"DEMO.TXT line 2: UTF-8 converted to code page 437 (a "
                   "code page 437 file reads as UTF-8 only by accident: if "
                   "this is one, check its texts)",
                   "DEMO.TXT line 2: U+FEFF has no code page 437 form for a "
                   "text, written as \"?\""}},
        // Valid UTF-8 data with a character beyond ASCII is converted,
        // comment lines included, with every line end.
        FileLines{"1 >\xC3\xA0 \xC3\xA8\r\n' \xC3\xB9\r\n",
                  {"1 >\x85 \x8A", "' \x97"},
                  {kConverted1}},
        FileLines{"\xC3\xA0\n\xE2\x94\x9C\n", {"\x85", "\xC3"}, {kConverted1}},
        FileLines{"1 >\xE2\x82\xAC\xE2\x86\x92\r2 >\xF0\x9F\x98\x80",
                  {"1 >??", "2 >?"},
                  {kConverted1,
                   "DEMO.TXT line 1: 2 characters with no code page 437 form "
                   "for a text (the first U+20AC), written as \"?\"",
                   "DEMO.TXT line 2: U+1F600 has no code page 437 form for a "
                   "text, written as \"?\""}},
        // Only the data counts: what follows 0x1A is never read.
        FileLines{"\xC3\xA0\r\x1A\x85", {"\x85"}, {kConverted1}},
        // Data that is not valid UTF-8 anywhere keeps its bytes, also
        // where a part of it would pass; so does a cut-off character.
        FileLines{"\xC3\xA0\r\n\x85\r\n", {"\xC3\xA0", "\x85"}, {}},
        FileLines{"\xC3\xA0\r\xC3", {"\xC3\xA0", "\xC3"}, {}},
        FileLines{"\xC3\xA0\r\xC3\x1A\xA0", {"\xC3\xA0", "\xC3"}, {}}));

TEST_F(MessageFileReaderTest, EndOfDataMarkStopsTheReadingForGood) {
  EXPECT_EQ(linesOf("\x1A"
                    "a\r"),
            Lines{});
  EXPECT_EQ(linesOf("ab\x1A"
                    "cd\re\r"),
            Lines{"ab"});
  EXPECT_EQ(linesOf("ab\r\n\x1A\r\n"), Lines{"ab"});
}

TEST_F(MessageFileReaderTest, RulesHoldAcrossTheEdgesOfTheReads) {
  // Lines whose CR is the last byte of the first read, which fills the
  // reader's block, so that its LF (or whatever follows) comes with the
  // next. (Short reads put the edges anywhere in the tests above.)
  const std::size_t edge = kReadBlockSize;
  std::string head;
  Lines before;
  while (head.size() + 2 * 1002 < edge) {
    before.emplace_back(1000, 'a');
    head += before.back() + "\r\n";
  }
  before.emplace_back(edge - head.size() - 1, 'b');
  head += before.back() + "\r";
  ASSERT_EQ(head.size(), edge);
  auto with = [&](Lines after) {
    Lines lines = before;
    lines.insert(lines.end(), after.begin(), after.end());
    return lines;
  };
  EXPECT_EQ(linesOf(head + "\ny\r"), with({"y"}));
  EXPECT_EQ(linesOf(head + "y\n"), with({"y\n"}));
  EXPECT_EQ(linesOf(head + "\x1A"
                           "y\r"),
            with({}));
  // A UTF-8 character cut by the edge; the look-ahead reads on.
  std::string cut = head.substr(0, edge - 1) + "\xC3\xA0";
  Lines converted = before;
  converted.back() += "\x85";
  EXPECT_EQ(linesOf(cut + "\r"), converted);
  Lines kept = before;
  kept.back() += "\xC3\xA0";
  kept.push_back("\x85");
  EXPECT_EQ(linesOf(cut + "\r\x85"), kept);
}

TEST_F(MessageFileReaderTest, AnswersFoundBlocksAhead) {
  // The CR that makes lone LFs characters, the byte that makes the data no
  // UTF-8, each some blocks after the question came up.
  std::string lines;
  while (lines.size() < 200'000) lines += "' comment line\n";
  EXPECT_EQ(linesOf(lines).size(), lines.size() / 15);
  fake::resetFiles();
  EXPECT_EQ(endingMessage([&] { linesOf(lines + "\r"); }),
            "Errore fatale (15)");  // one line of 200 kB, as ever
  fake::resetFiles();
  std::string utf8 = "1 >\xC3\xA0\n" + lines;
  EXPECT_EQ(linesOf(utf8)[0], "1 >\x85");
  fake::resetFiles();
  EXPECT_EQ(linesOf(utf8 + "\x85")[0], "1 >\xC3\xA0");
}

TEST_F(MessageFileReaderTest, LookingAheadStopsAtItsLimitAndReadsAsDos) {
  std::string lfLines;
  while (lfLines.size() <= kLookAheadLimit + 100) lfLines += "' comment line\n";
  EXPECT_EQ(endingMessage([&] { linesOf(lfLines); }), "Errore fatale (15)");
  EXPECT_EQ(run.notices,
            (std::vector<std::string>{
                "DEMO.TXT line 1: no CR and no end of data within 4 MiB of "
                "the first LF: lines end at CR, as in a DOS file",
                "DEMO.TXT line 1: longer than 32750 bytes: split it into "
                "lines"}));

  fake::resetFiles();
  std::string crLines = "1 >\xC3\xA0\r\n";
  while (crLines.size() <= kLookAheadLimit + 100)
    crLines += "' comment line\r\n";
  startRun();
  EXPECT_EQ(linesOf(crLines)[0], "1 >\xC3\xA0");
  EXPECT_EQ(run.notices,
            std::vector<std::string>{
                "DEMO.TXT line 1: no end of data within 4 MiB of the first "
                "byte beyond ASCII: read as code page 437, not checked for "
                "UTF-8"});
}

TEST_F(MessageFileReaderTest, RandomFilesFollowTheRulesAndDosFilesTheOldOne) {
  // Random files over the bytes that matter to the rules: line ends, the
  // end of data, a byte-order mark, code page 437 letters that are no
  // UTF-8, and UTF-8 characters.
  const std::vector<std::string> pieces = {
      "a",        "1 >",          " ",    "\r",       "\r",
      "\n",       "\n",           "\x1A", "\x85",     "\x8A",
      "\xC3\xA0", "\xE2\x94\x9C", "\xC3", "\xE2\x82", "\xEF\xBB\xBF"};
  std::mt19937 random(7);
  int dosFiles = 0;
  for (int i = 0; i < 600; ++i) {
    std::string file;
    for (std::size_t n = random() % 20; n > 0; --n) {
      file += pieces[random() % pieces.size()];
    }
    Reading expected = ::linesOf(file);  // the rules, not the fixture
    ASSERT_FALSE(expected.tooLong);
    if (isDosFile(file) && !file.starts_with("\xEF\xBB\xBF")) {
      ++dosFiles;
      EXPECT_EQ(dosLinesOf(file).lines, expected.lines)
          << testing::PrintToString(file);
    }
    startRun();
    EXPECT_EQ(linesWithEveryReadSize(file), expected.lines)
        << testing::PrintToString(file);
  }
  EXPECT_GT(dosFiles, 100);
}

TEST_F(MessageFileReaderTest, LongestLineIsKeptOneLongerFails15) {
  std::string longest(kMaxLineLength, 'x');
  EXPECT_EQ(linesOf(longest + "\r\n"), Lines{longest});
  fake::resetFiles();
  EXPECT_EQ(linesOf(longest + "\n"), Lines{longest});
  fake::resetFiles();
  EXPECT_EQ(endingMessage([&] { linesOf("1 >a\r\n" + longest + "y\r\n"); }),
            "Errore fatale (15)");
  EXPECT_EQ(run.notices,
            std::vector<std::string>{
                "DEMO.TXT line 2: longer than 32750 bytes: split it into "
                "lines"});
  fake::resetFiles();
  // The length is that of the line in the file, before any conversion.
  std::string utf8;
  while (utf8.size() < kMaxLineLength) utf8 += "\xC3\xA0";
  EXPECT_EQ(linesOf(utf8 + "\n"),
            Lines{std::string(kMaxLineLength / 2, '\x85')});
  fake::resetFiles();
  EXPECT_EQ(endingMessage([&] { linesOf(utf8 + "x\n"); }),
            "Errore fatale (15)");
}

TEST_F(MessageFileReaderTest, ReadingPastTheEndFails62) {
  fake::files().addFile("DEMO.TXT", "a\r\x1A");
  MessageFileReader reader;
  openMessageFile(run, reader, "DEMO");
  EXPECT_EQ(readLine(run, reader), "a");
  EXPECT_EQ(endingMessage([&] { readLine(run, reader); }),
            "Errore fatale (62)");
}

TEST_F(MessageFileReaderTest, OpensTheFileFoundWhateverItsCase) {
  fake::files().addFile("examples/demo.txt", "x\r");
  MessageFileReader reader;
  openMessageFile(run, reader, "examples/DEMO");
  EXPECT_EQ(reader.path, "examples/demo.txt");
  EXPECT_EQ(readLine(run, reader), "x");
  closeMessageFile(reader);
}

TEST_F(MessageFileReaderTest, OpenFailuresShowTheirScreens) {
  auto openMessage = [&](const std::string& baseName) {
    return endingMessage([&] {
      MessageFileReader reader;
      openMessageFile(run, reader, baseName);
    });
  };
  EXPECT_EQ(openMessage("DEMO"), "File non trovato.");
  EXPECT_EQ(run.notices,
            std::vector<std::string>{"DEMO.TXT: No such file or directory"});
  EXPECT_EQ(openMessage(""), "File non trovato.");
  EXPECT_EQ(openMessage("gone/DEMO"), "File non trovato.");
  EXPECT_EQ(openMessage("DE?MO"), "Nome file errato.");
  EXPECT_EQ(fake::files().callsOf(fake::Op::kCreateExclusive), 0);
  EXPECT_EQ(fake::files().namesIn("."), std::vector<std::string>{});
}

TEST_F(MessageFileReaderTest, ReadRefusalsGiveTheirCodes) {
  fake::files().failNext(fake::Op::kRead, EIO);
  EXPECT_EQ(endingMessage([&] { linesOf("a\r"); }), "Errore fatale (72)");
  EXPECT_EQ(run.notices,
            std::vector<std::string>{"DEMO.TXT: Input/output error"});
  fake::resetFiles();
  // A refusal while looking ahead, at the third read of a file of LF lines.
  fake::files().failCall(fake::Op::kRead, 3, EIO);
  EXPECT_EQ(endingMessage([&] { linesOf("ab\ncd\nef\n", 2); }),
            "Errore fatale (72)");
  fake::resetFiles();
  // A folder of that name opens, but does not read.
  fake::files().addFolder("DEMO.TXT");
  EXPECT_EQ(endingMessage([&] {
              MessageFileReader reader;
              openMessageFile(run, reader, "DEMO");
              atEnd(run, reader);
            }),
            "Errore fatale (75)");
}

TEST_F(MessageFileReaderTest, ARepeatedReadGoesOnWithWhatWasHeld) {
  // 52 has the step carried out again; the bytes held stay held, so the
  // line read again is the whole line, and a look-ahead goes on.
  fake::files().failCall(fake::Op::kRead, 2, EBADF);
  EXPECT_EQ(linesOf("abcdef\r\ngh\r", 3), (Lines{"abcdef", "gh"}));
  fake::resetFiles();
  fake::files().failCall(fake::Op::kRead, 2, EBADF);
  EXPECT_EQ(linesOf("\xC3\xA0\r\nb\r\n", 3), (Lines{"\x85", "b"}));
}

}  // namespace
