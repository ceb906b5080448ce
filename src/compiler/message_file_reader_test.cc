#include "compiler/message_file_reader.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/message_corpus.h"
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

/// The bytes of a literal that holds NULs.
template <std::size_t N>
std::string bytes(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

/// The notice of a file whose legacy texts read as Windows-1252.
std::string guessNotice(int line, const std::string& texts) {
  return "DEMO.TXT line " + std::to_string(line) +
         ": read as Windows-1252 (ANSI), as its accented letters stand: " +
         texts +
         " not in UTF-8, from this line on; to say so, make the first line "
         "\"' coding: windows-1252\"";
}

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
        FileLines{"a\n1 >\xEF\xBB\xBF",
                  {"a", "1 >?"},
                  {"DEMO.TXT line 2: U+FEFF has no code page 437 form for a "
                   "text, written as \"?\""}},
        // A valid UTF-8 line is converted, comment lines included, with
        // every line end, and quietly where every character has its code
        // page 437 byte.
        FileLines{"1 >\xC3\xA0 \xC3\xA8\r\n' \xC3\xB9\r\n",
                  {"1 >\x85 \x8A", "' \x97"},
                  {}},
        FileLines{"\xC3\xA0\n\xE2\x94\x9C\n", {"\x85", "\xC3"}, {}},
        // The others in their plain forms, else as "?", each noted where
        // it stands in a text, never in a comment.
        FileLines{"1 >\xE2\x82\xAC\xE2\x86\x92\r2 >\xF0\x9F\x98\x80",
                  {"1 >EUR?", "2 >?"},
                  {"DEMO.TXT line 1: U+20AC has no code page 437 form for a "
                   "text, written as \"EUR\"",
                   "DEMO.TXT line 1: U+2192 has no code page 437 form for a "
                   "text, written as \"?\"",
                   "DEMO.TXT line 2: U+1F600 has no code page 437 form for a "
                   "text, written as \"?\""}},
        FileLines{"1 >\xE2\x80\x9CS\xC3\x8C\xE2\x80\x9D\xE2\x80\xA6\n"
                  "' \xE2\x82\xAC\n",
                  {"1 >\"SI'\"...", "' EUR"},
                  {"DEMO.TXT line 1: 4 characters with no code page 437 "
                   "form for a text written in plain forms (the first "
                   "U+201C as \"\"\")"}},
        // Only the data counts: what follows 0x1A is never read.
        FileLines{"\xC3\xA0\r\x1A\x85", {"\x85"}, {}},
        // Each line by what it holds: a line that is not UTF-8 keeps its
        // code page 437 bytes beside a UTF-8 one; so does a cut-off
        // character.
        FileLines{"\xC3\xA0\r\n\x85\r\n", {"\x85", "\x85"}, {}},
        FileLines{"\xC3\xA0\r\xC3", {"\x85", "\xC3"}, {}},
        FileLines{"\xC3\xA0\r\xC3\x1A\xA0", {"\x85", "\xC3"}, {}},
        // Texts whose letters stand where Windows-1252 has them are read
        // as Windows-1252, with one notice that counts them.
        FileLines{"1 >Velocit\xE0\r\n",
                  {"1 >Velocit\x85"},
                  {guessNotice(1, "1 text")}},
        FileLines{"' Citt\xE0\n1 >Citt\xE0 alta\n2 >Perch\xE9 \x80\x1A",
                  {"' Citt\x85", "1 >Citt\x85 alta", "2 >Perch\x82 EUR"},
                  {guessNotice(2, "2 texts"),
                   "DEMO.TXT line 3: U+20AC has no code page 437 form for a "
                   "text, written as \"EUR\""}},
        // Comments and other lines decide nothing; neither do bytes that
        // stand apart from letters and digits.
        FileLines{"\n\rQUALIT\xC0\tOK \xE8\xE8 L\xC0L\xC8x",
                  {"", "", "QUALIT\xC0\tOK \xE8\xE8 L\xC0L\xC8x"},
                  {}},
        FileLines{"1 >\xE0 x\r2 >5\xE0 \r3 >x \xBF\r",
                  {"1 >\xE0 x", "2 >5\xE0 ", "3 >x \xBF"},
                  {}},
        // A tie leaves code page 437.
        FileLines{"1 >Citt\xE0\r\n2 >Citt\x85\r\n",
                  {"1 >Citt\xE0", "2 >Citt\x85"},
                  {}},
        // A declaration in one of the first two lines fixes the reading.
        FileLines{"' coding: cp437\r\n1 >\xC3\xA0 Citt\xE0\r\n",
                  {"' coding: cp437", "1 >\xC3\xA0 Citt\xE0"},
                  {}},
        FileLines{"SLAVE 2\n' -*- Coding: UTF-8-unix -*-\n1 >\x85\n",
                  {"SLAVE 2", "' -*- Coding: UTF-8-unix -*-", "1 >?"},
                  {"DEMO.TXT line 3: U+FFFD has no code page 437 form for a "
                   "text, written as \"?\""}},
        FileLines{"\xEF\xBB\xBF' vim: set coding=windows-1252 :\r1 >\x85\xB0\r",
                  {"' vim: set coding=windows-1252 :", "1 >...\xF8"},
                  {"DEMO.TXT line 2: U+2026 has no code page 437 form for a "
                   "text, written as \"...\""}},
        // The first line of a file that an earlier zolmar-dump wrote.
        FileLines{"' Image A.EPR as a message file, by zolmar-dump; code page "
                  "437 (\x85 = a grave)\r\n1 >\xC3\xA0\r\n",
                  {"' Image A.EPR as a message file, by zolmar-dump; code page "
                   "437 (\x85 = a grave)",
                   "1 >\xC3\xA0"},
                  {}},
        // Not a declaration: on line 3, outside a comment, another name.
        FileLines{"\n\n' coding: windows-1252\n1 >\x85\n",
                  {"", "", "' coding: windows-1252", "1 >\x85"},
                  {}},
        FileLines{"1 >coding: windows-1252 \x85\n",
                  {"1 >coding: windows-1252 \x85"},
                  {}},
        FileLines{"' coding: latin-1\n1 >Citt\x85\n",
                  {"' coding: latin-1", "1 >Citt\x85"},
                  {}},
        // UTF-16 with either mark, decoded and read as UTF-8; a lone
        // surrogate and a last byte alone are characters with no form.
        FileLines{bytes("\xFF\xFE"
                        "1\0 \0>\0\xE0\0\xAC\x20\r\0\n\0"
                        "2\0 \0>\0=\xD8\0\xDE\x1A\0x\0"),
                  {"1 >\x85"
                   "EUR",
                   "2 >?"},
                  {"DEMO.TXT line 1: U+20AC has no code page 437 form for a "
                   "text, written as \"EUR\"",
                   "DEMO.TXT line 2: U+1F600 has no code page 437 form for a "
                   "text, written as \"?\""}},
        FileLines{bytes("\xFE\xFF\0"
                        "1\0 \0>\0\xE8\xD8\0\0\n"
                        "2"),
                  {"1 >\x8A?", "?"},
                  {"DEMO.TXT line 1: U+FFFD has no code page 437 form for a "
                   "text, written as \"?\""}},
        FileLines{bytes("\xFF\xFE"
                        "1\0 \0>\0=\xD8"
                        "x"),
                  {"1 >??"},
                  {"DEMO.TXT line 1: 2 characters with no code page 437 form "
                   "for a text (the first U+FFFD), written as \"?\""}}));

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
  while (head.size() + std::size_t{2} * 1002 < edge) {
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
  // A UTF-8 character cut by the edge, converted whatever the other lines
  // hold.
  std::string cut = head.substr(0, edge - 1) + "\xC3\xA0";
  Lines converted = before;
  converted.back() += "\x85";
  EXPECT_EQ(linesOf(cut + "\r"), converted);
  converted.push_back("\x85");
  EXPECT_EQ(linesOf(cut + "\r\x85"), converted);
}

TEST_F(MessageFileReaderTest, TheWholeDataDecidesWhateverItsLength) {
  // The evidence that makes the legacy texts Windows-1252 lies far beyond
  // the first of them (further than any reader's block, or 4 MiB).
  std::string lines;
  while (lines.size() < std::size_t{5} * 1024 * 1024) {
    lines += "' comment line\n";
  }
  std::string start = "1 >\xC3\xA0\n2 >Velocit\x85\n" + lines;
  Lines cp437 = linesOf(start);
  EXPECT_EQ(cp437[0], "1 >\x85");
  EXPECT_EQ(cp437[1], "2 >Velocit\x85");
  fake::resetFiles();
  startRun();
  Lines windows1252 = linesOf(start + "3 >Citt\xE0 e per\xF2\r");
  EXPECT_EQ(windows1252.size(), lines.size() / 15 + 3);
  EXPECT_EQ(windows1252[1], "2 >Velocit...");
  EXPECT_EQ(windows1252.back(), "3 >Citt\x85 e per\x95");
  EXPECT_EQ(run.notices[0], guessNotice(2, "2 texts"));
}

TEST_F(MessageFileReaderTest, EveryFileOfTheCorpusIsReadTheRightWay) {
  const std::string kGuess = "read as Windows-1252 (ANSI)";
  for (const CorpusList& list : corpusLists()) {
    for (SavedAs as :
         {SavedAs::kCp437, SavedAs::kWindows1252, SavedAs::kUtf8}) {
      SCOPED_TRACE(list.name + " saved as " +
                   std::to_string(static_cast<int>(as)));
      std::optional<std::string> file = fileOf(list, as);
      if (!file) {
        EXPECT_TRUE(as == SavedAs::kCp437 && list.name == "FORNO");
        continue;
      }
      startRun();
      fake::resetFiles();
      Lines lines = linesOf(*file);
      EXPECT_EQ(lines, textsOf(list));
      bool guessed = !run.notices.empty() &&
                     run.notices[0].find(kGuess) != std::string::npos;
      EXPECT_EQ(guessed, as == SavedAs::kWindows1252);
      if (as == SavedAs::kCp437) {
        // As the DOS tool read it: every byte kept, nothing to say.
        EXPECT_EQ(lines, dosLinesOf(*file).lines);
        EXPECT_EQ(run.notices, std::vector<std::string>{});
      }
    }
  }
}

TEST_F(MessageFileReaderTest, ShortTextsAreReadTheRightWayAlone) {
  struct Case {
    std::string text;
    std::vector<SavedAs> savedAs;
  };
  const Case cases[] = {
      {"200°C", {SavedAs::kCp437, SavedAs::kWindows1252}},
      {"Velocità", {SavedAs::kCp437, SavedAs::kWindows1252}},
      {"però è così", {SavedAs::kCp437, SavedAs::kWindows1252}},
      {"PERCHÈ", {SavedAs::kWindows1252}},
      {"CITTÀ", {SavedAs::kWindows1252}},
  };
  for (const Case& c : cases) {
    for (SavedAs as : c.savedAs) {
      SCOPED_TRACE(c.text + " saved as " +
                   std::to_string(static_cast<int>(as)));
      startRun();
      fake::resetFiles();
      std::string line = "1 >" + c.text;
      EXPECT_EQ(linesOf(*savedAs(line, as) + "\r\n"),
                Lines{utf8ToCp437(line).text});
    }
  }
}

TEST_F(MessageFileReaderTest, ALineAddedOnAnotherPcIsReadItsOwnWay) {
  // A line added to a UTF-8 file on an old PC, and one added in nano to a
  // code page 437 file.
  const CorpusList& pressa = corpusLists()[0];
  Lines added = linesOf(*fileOf(pressa, SavedAs::kUtf8) +
                        "70 >Temperatura 200\xB0"
                        "C\n");
  Lines expected = textsOf(pressa);
  expected.push_back(
      "70 >Temperatura 200\xF8"
      "C");
  EXPECT_EQ(added, expected);
  EXPECT_EQ(run.notices.size(), 2u);  // the guess, the two ways

  const CorpusList& confez = corpusLists()[2];
  startRun();
  fake::resetFiles();
  added = linesOf(*fileOf(confez, SavedAs::kCp437) +
                  "70 >Velocit\xC3\xA0 ridotta\n");
  expected = textsOf(confez);
  expected.push_back("70 >Velocit\x85 ridotta");
  EXPECT_EQ(added, expected);
  EXPECT_EQ(run.notices,
            std::vector<std::string>{
                "DEMO.TXT: texts read in two ways: 1 as UTF-8 (the first on "
                "line 13), 10 as code page 437 (the first on line 3); save "
                "the file in one of them, or make its first line \"' coding: "
                "utf-8\" (or cp437, windows-1252)"});
}

TEST_F(MessageFileReaderTest, TextsReadInTwoWaysAreNotedOnce) {
  const std::string kTwoWays =
      "DEMO.TXT: texts read in two ways: 2 as UTF-8 (the first on line 2), "
      "1 as ";
  const std::string kWayOut =
      "; save the file in one of them, or make its first line \"' coding: "
      "utf-8\" (or cp437, windows-1252)";
  struct Case {
    std::string file;
    std::vector<std::string> notices;
  };
  const Case cases[] = {
      {"' \x85\n1 >Citt\xC3\xA0\n2 >Temperatura 200\xF8"
       "C\n3 >\xC3\xA8\n",
       {kTwoWays + "code page 437 (the first on line 3)" + kWayOut}},
      {"' \x85\n1 >Citt\xC3\xA0\n2 >Temperatura 200\xB0"
       "C\n3 >\xC3\xA8\n",
       {guessNotice(3, "1 text"),
        kTwoWays + "Windows-1252 (the first on line 3)" + kWayOut}},
      // Comments are read the same way but make no file two.
      {"' \x85\n1 >Citt\xC3\xA0\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.file));
    startRun();
    linesWithEveryReadSize(c.file);
    EXPECT_EQ(notices, c.notices);
  }
}

TEST_F(MessageFileReaderTest, AFileChangedBetweenThePassesIsNoted) {
  // The file changes after the first pass over its legacy lines read it:
  // in its bytes, its length, or its modification time alone.
  const std::string before = "1 >Citt\x85\r\n2 >x\r\n";
  for (const std::string& after :
       {std::string("1 >Citt\x85\r\n2 >y\r\n"), std::string("1 >Citt\x85\r\n"),
        before + "3 >z\r\n", before}) {
    SCOPED_TRACE(testing::PrintToString(after));
    fake::resetFiles();
    startRun();
    fake::files().addFile("DEMO.TXT", before);
    MessageFileReader reader;
    openMessageFile(run, reader, "DEMO");
    ASSERT_FALSE(atEnd(run, reader));  // the whole file held in the block
    ASSERT_EQ(readLine(run, reader), "1 >Citt\x85");  // the first pass
    fake::Node& node = fake::files().nodeOf("DEMO.TXT");
    node.bytes.assign(after.begin(), after.end());
    ++node.modifiedNs;
    Lines lines;
    while (!atEnd(run, reader)) lines.push_back(readLine(run, reader));
    closeMessageFile(reader);
    EXPECT_EQ(run.notices, std::vector<std::string>{
                               "DEMO.TXT changed while it was read: compile "
                               "again"});
  }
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
  EXPECT_EQ(reader.foundPath, "examples/demo.txt");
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
            std::vector<std::string>{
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
  // A refusal at the third read, and in the first pass.
  fake::files().failCall(fake::Op::kRead, 3, EIO);
  EXPECT_EQ(endingMessage([&] { linesOf("ab\ncd\nef\n", 2); }),
            "Errore fatale (72)");
  fake::resetFiles();
  fake::files().failNext(fake::Op::kRewind, EIO);
  EXPECT_EQ(endingMessage([&] { linesOf("1 >\x85\ncd\n"); }),
            "Errore fatale (72)");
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
    for (std::string file :
         {"abcdef\r\ngh\r", "\xC3\xA0\r\nb\r\n", "a\r1 >Citt\xE0\r\nb\r\n"}) {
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
  EXPECT_EQ(linesOf("1 >Citt\xE0 80\xB0\r\nb\r\n"),
            (Lines{"1 >Citt\x85 80\xF8", "b"}));
}

}  // namespace
