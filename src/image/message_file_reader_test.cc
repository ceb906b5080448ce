#include "image/message_file_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_fixture.h"

namespace {

class MessageFileReaderTest : public RunTest {
 protected:
  /// Every line of a message file holding `bytes`, read as the compile
  /// stage reads them.
  std::vector<std::string> linesOf(const std::string& bytes) {
    fake::files().addFile("DEMO.TXT", bytes);
    MessageFileReader reader;
    openMessageFile(run, reader, "DEMO");
    std::vector<std::string> lines;
    while (!atEnd(run, reader)) lines.push_back(readLine(run, reader));
    closeMessageFile(reader);
    return lines;
  }
};

using Lines = std::vector<std::string>;

TEST_F(MessageFileReaderTest, LinesEndAtCrOrCrLfOnly) {
  EXPECT_EQ(linesOf(""), Lines{});
  EXPECT_EQ(linesOf("a\r\nb\rc"), (Lines{"a", "b", "c"}));
  EXPECT_EQ(linesOf("a\r\r\nb\r\n"), (Lines{"a", "", "b"}));
  EXPECT_EQ(linesOf("\ra\n\n\r\r"), (Lines{"", "a\n\n", ""}));
  EXPECT_EQ(linesOf("a\nb\nc\n"), Lines{"a\nb\nc\n"});
  EXPECT_EQ(linesOf(std::string("\0\t\xFF\r", 4)),
            Lines{std::string("\0\t\xFF", 3)});
}

TEST_F(MessageFileReaderTest, EndOfDataMarkStopsTheReadingForGood) {
  EXPECT_EQ(linesOf("\x1A"
                    "a\r"),
            Lines{});
  EXPECT_EQ(linesOf("ab\x1A"
                    "cd\re\r"),
            Lines{"ab"});
  EXPECT_EQ(linesOf("ab\r\n\x1A\r\n"), Lines{"ab"});
}

TEST_F(MessageFileReaderTest, RulesHoldAcrossBlockEdges) {
  // Two full lines, then a third whose CR is the last byte of the first
  // 64 KiB block, so that its LF (or whatever follows) comes with the next.
  const std::size_t block = 64 * 1024;
  const std::string a(32000, 'a'), b(32000, 'b');
  const std::string c(block - 1 - 2 * 32002, 'c');
  const std::string head = a + "\r\n" + b + "\r\n" + c + "\r";
  ASSERT_EQ(head.size(), block);
  EXPECT_EQ(linesOf(head + "\ny\r"), (Lines{a, b, c, "y"}));
  fake::resetFiles();
  EXPECT_EQ(linesOf(head + "y\n"), (Lines{a, b, c, "y\n"}));
  fake::resetFiles();
  EXPECT_EQ(linesOf(head + "\x1A"
                           "y\r"),
            (Lines{a, b, c}));
  fake::resetFiles();
  // Short reads from the system split the data anywhere.
  fake::files().readChunk = 1;
  EXPECT_EQ(linesOf("ab\r\n\r\nc\r\x1A"), (Lines{"ab", "", "c"}));
}

TEST_F(MessageFileReaderTest, LongestLineIsKeptOneLongerFails15) {
  std::string longest(kMaxLineLength, 'x');
  EXPECT_EQ(linesOf(longest + "\r\n"), Lines{longest});
  fake::resetFiles();
  EXPECT_EQ(endingMessage([&] { linesOf(longest + "y\r\n"); }),
            "Errore fatale (15)");
}

TEST_F(MessageFileReaderTest, LfOnlyFileLongerThanALineFails15) {
  std::string file;
  while (file.size() <= kMaxLineLength) file += "12 >some text\n";
  EXPECT_EQ(endingMessage([&] { linesOf(file); }), "Errore fatale (15)");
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
  // A folder of that name opens, but does not read.
  fake::files().addFolder("DEMO.TXT");
  EXPECT_EQ(endingMessage([&] {
              MessageFileReader reader;
              openMessageFile(run, reader, "DEMO");
              atEnd(run, reader);
            }),
            "Errore fatale (75)");
}

}  // namespace
