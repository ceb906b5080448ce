#include "compiler/message_file_reader.h"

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

const std::string kLatin1 =
    "DEMO.TXT line 1: byte 0xE0 after a letter shows on the terminal as "
    "U+03B1 (in Windows-1252 and Latin-1 it is U+00E0); 1 line holds such "
    "bytes: if this file was saved as ANSI or Latin-1, save it as UTF-8";

INSTANTIATE_TEST_SUITE_P(
    Files, LineEndTest,
    testing::Values(
        FileLines{"", {}, {}},
        // CR LF, a lone CR and a lone LF each end a line, in any mix.
        FileLines{"a\r\nb\rc", {"a", "b", "c"}, {}},
        FileLines{"a\r\r\nb\r\n", {"a", "", "b"}, {}},
        FileLines{"a\nb\nc\n", {"a", "b", "c"}, {}},
        FileLines{"\na\n\nb", {"", "a", "", "b"}, {}},
        FileLines{"\ra\n\n\r\r", {"", "a", "", "", ""}, {}},
        FileLines{"a\r\nb\nc\r\n", {"a", "b", "c"}, {}},
        FileLines{"a\nb\r", {"a", "b"}, {}},
        FileLines{"a\n\rb\n\r\n", {"a", "", "b", ""}, {}},
        FileLines{
            std::string("\0\t\xFF\r", 4), {std::string("\0\t\xFF", 3)}, {}},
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
                  {"DEMO.TXT line 2: U+FEFF has no code page 437 form for a "
                   "text, written as \"?\""}},
        // Valid UTF-8 data with a character beyond ASCII is converted,
        // comment lines included, with every line end, and quietly where
        // every character has its code page 437 byte.
        FileLines{"1 >\xC3\xA0 \xC3\xA8\r\n' \xC3\xB9\r\n",
                  {"1 >\x85 \x8A", "' \x97"},
                  {}},
        FileLines{"\xC3\xA0\n\xE2\x94\x9C\n", {"\x85", "\xC3"}, {}},
        // The others in their plain forms, else as "?", each noted.
        FileLines{"1 >\xE2\x82\xAC\xE2\x86\x92\r2 >\xF0\x9F\x98\x80",
                  {"1 >EUR?", "2 >?"},
                  {"DEMO.TXT line 1: U+20AC has no code page 437 form for a "
                   "text, written as \"EUR\"",
                   "DEMO.TXT line 1: U+2192 has no code page 437 form for a "
                   "text, written as \"?\"",
                   "DEMO.TXT line 2: U+1F600 has no code page 437 form for a "
                   "text, written as \"?\""}},
        FileLines{"\xE2\x80\x9CS\xC3\x8C\xE2\x80\x9D\xE2\x80\xA6\n",
                  {"\"SI'\"..."},
                  {"DEMO.TXT line 1: 4 characters with no code page 437 "
                   "form for a text written in plain forms (the first "
                   "U+201C as \"\"\")"}},
        // Only the data counts: what follows 0x1A is never read.
        FileLines{"\xC3\xA0\r\x1A\x85", {"\x85"}, {}},
        // Data that is not valid UTF-8 anywhere keeps its bytes, also
        // where a part of it would pass; so does a cut-off character.
        FileLines{"\xC3\xA0\r\n\x85\r\n", {"\xC3\xA0", "\x85"}, {}},
        FileLines{"\xC3\xA0\r\xC3", {"\xC3\xA0", "\xC3"}, {}},
        FileLines{"\xC3\xA0\r\xC3\x1A\xA0", {"\xC3\xA0", "\xC3"}, {}},
        // Accented letters as Windows-1252 and Latin-1 write them: one
        // notice for the file, at its first, with the count of lines.
        FileLines{"1 >Velocit\xE0\r\n", {"1 >Velocit\xE0"}, {kLatin1}},
        FileLines{"1 >Citt\xE0 alta\n2 >Perch\xE9\x1A",
                  {"1 >Citt\xE0 alta", "2 >Perch\xE9"},
                  {"DEMO.TXT line 1: byte 0xE0 after a letter shows on the "
                   "terminal as U+03B1 (in Windows-1252 and Latin-1 it is "
                   "U+00E0); 2 lines hold such bytes: if this file was saved "
                   "as ANSI or Latin-1, save it as UTF-8"}},
        FileLines{"\n\rQUALIT\xC0\tOK \xE8\xE8 L\xC0L\xC8x",
                  {"", "", "QUALIT\xC0\tOK \xE8\xE8 L\xC0L\xC8x"},
                  {"DEMO.TXT line 3: byte 0xC0 after a letter shows on the "
                   "terminal as U+2514 (in Windows-1252 and Latin-1 it is "
                   "U+00C0); 1 line holds such bytes: if this file was saved "
                   "as ANSI or Latin-1, save it as UTF-8"}},
        // Not between letters, or below 0xC0: code page 437 as it stands.
        FileLines{"\xE0x\r5\xE0x\rx\xE0"
                  "5\rx\xBF\r",
                  {"\xE0x", "5\xE0x",
                   "x\xE0"
                   "5",
                   "x\xBF"},
                  {}}));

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
  EXPECT_EQ(linesOf(head + "y\n"), with({"y"}));
  EXPECT_EQ(linesOf(head + "\x1A"
                           "y\r"),
            with({}));
  // A UTF-8 character cut by the edge.
  std::string cut = head.substr(0, edge - 1) + "\xC3\xA0";
  Lines converted = before;
  converted.back() += "\x85";
  EXPECT_EQ(linesOf(cut + "\r"), converted);
  Lines kept = before;
  kept.back() += "\xC3\xA0";
  kept.push_back("\x85");
  EXPECT_EQ(linesOf(cut + "\r\x85"), kept);
}

TEST_F(MessageFileReaderTest, TheWholeDataDecidesWhateverItsLength) {
  // The byte that makes the data no UTF-8 lies far beyond the first byte
  // beyond ASCII (further than any reader's block, or 4 MiB).
  std::string lines;
  while (lines.size() < 5 * 1024 * 1024) lines += "' comment line\n";
  std::string utf8 = "1 >\xC3\xA0\n" + lines;
  EXPECT_EQ(linesOf(utf8)[0], "1 >\x85");
  fake::resetFiles();
  Lines kept = linesOf(utf8 + "\x85\r");
  EXPECT_EQ(kept.size(), lines.size() / 15 + 2);
  EXPECT_EQ(kept[0], "1 >\xC3\xA0");
  EXPECT_EQ(run.notices, std::vector<std::string>{});
}

TEST_F(MessageFileReaderTest, RandomFilesFollowTheRulesAndDosFilesTheOldOne) {
  // Random files over the bytes that matter to the rules: line ends, the
  // end of data, a byte-order mark, code page 437 letters that are no
  // UTF-8, and UTF-8 characters.
  const std::vector<std::string> pieces = {
      "a",        "1 >",          " ",    "\r",       "\r",
      "\n",       "\r\n",         "\x1A", "\x85",     "\x8A",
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
  // The length is that of the text the line gives, after any conversion.
  auto times = [](std::size_t count, const std::string& piece) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += piece;
    return text;
  };
  std::string longest(kMaxLineLength, 'x');
  struct Case {
    std::string line;
    std::string text;  ///< empty: the line fails with 15
  };
  const Case cases[] = {
      {longest, longest},
      {longest + "y", ""},
      {times(kMaxLineLength, "\xC3\xA0"), std::string(kMaxLineLength, '\x85')},
      {times(kMaxLineLength + 1, "\xC3\xA0"), ""},
      {times(kMaxLineLength, "\xF0\x9F\x98\x80"),
       std::string(kMaxLineLength, '?')},
      {times(kMaxLineLength, "\xF0\x9F\x98\x80") + "x", ""},
      {times(kMaxLineLength / 3, "\xE2\x80\xA6") + "ab",
       times(kMaxLineLength / 3, "...") + "ab"},
      {times(kMaxLineLength / 3, "\xE2\x80\xA6") + "abc", ""},
  };
  for (const Case& c : cases) {
    for (std::string end : {"\r\n", "\n"}) {
      SCOPED_TRACE(testing::Message() << c.line.size() << " bytes");
      fake::resetFiles();
      if (c.text.empty()) {
        EXPECT_EQ(endingMessage([&] { linesOf(c.line + end + "x\r"); }),
                  "Errore fatale (15)");
        EXPECT_EQ(run.notices,
                  std::vector<std::string>{
                      "DEMO.TXT line 1: longer than 32750 bytes: split it "
                      "into lines"});
      } else {
        startRun();
        EXPECT_EQ(linesOf(c.line + end + "x\r"), (Lines{c.text, "x"}));
      }
    }
  }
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
  EXPECT_EQ(run.notices, std::vector<std::string>{
                             "DEMO.TXT: No such file or directory in /srv/liste"});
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
  // A refusal in the first pass, at the third read.
  fake::files().failCall(fake::Op::kRead, 3, EIO);
  EXPECT_EQ(endingMessage([&] { linesOf("ab\ncd\nef\n", 2); }),
            "Errore fatale (72)");
  fake::resetFiles();
  fake::files().failNext(fake::Op::kRewind, EIO);
  EXPECT_EQ(endingMessage([&] { linesOf("ab\ncd\n"); }), "Errore fatale (72)");
  fake::resetFiles();
  // A folder of that name does not even open.
  fake::files().addFolder("DEMO.TXT");
  EXPECT_EQ(endingMessage([&] {
              MessageFileReader reader;
              openMessageFile(run, reader, "DEMO");
            }),
            "Errore fatale (75)");
}

TEST_F(MessageFileReaderTest, ARepeatedReadGoesOnWithWhatWasHeld) {
  // 52 has the step carried out again; the bytes held stay held, so the
  // line read again is the whole line, and the first pass goes on. Each
  // read of either pass is refused once in turn.
  for (int call = 1; call <= 12; ++call) {
    SCOPED_TRACE("read " + std::to_string(call));
    for (std::string file : {"abcdef\r\ngh\r", "\xC3\xA0\r\nb\r\n"}) {
      fake::resetFiles();
      startRun();
      Lines whole = linesOf(file);
      fake::resetFiles();
      startRun();
      fake::files().failCall(fake::Op::kRead, call, EBADF);
      EXPECT_EQ(linesOf(file, 3), whole);
    }
  }
  fake::resetFiles();
  fake::files().failNext(fake::Op::kRewind, EBADF);
  EXPECT_EQ(linesOf("\xC3\xA0\r\nb\r\n"), (Lines{"\x85", "b"}));
}

}  // namespace
