/*
 * Checks the dump program at two levels: the pure functions on images built in memory, and runDump
 * over files put into a fake file system. imageOf lays out the bytes and fileOf wraps them as a
 * read image, while linesOf splits a written message file for comparison. Several tests also
 * compile the written file again, to show that it still compiles or gives the same bytes. The fake
 * files are shared state, so tests that use them reset them before adding their own.
 */
#include "dump/dump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "image/image.h"
#include "platform/fake_files.h"
#include "support/compile_on_fake.h"
#include "support/image_bytes.h"
#include "zolmar_version.h"

namespace {

using image_bytes::Bytes;
using image_bytes::cut;
using image_bytes::with;

/// An image as a compile writes it, with `pages` set afterwards.
Bytes imageOf(int pages, int slave,
              const std::vector<std::pair<int, std::string>>& messages = {}) {
  // The expected texts in these tests rest on this layout: a 32-byte header, then one 32-byte slot
  // for each message, in pages of 256 bytes. Page 1 so has room for messages 0 to 6 and each later
  // page for eight. Message n needs page (n + 1) / 8 + 1, rounded down: message 12 needs 2,
  // message 100 needs 13.
  EpromImage image = createImage();
  setSlave(image, slave);
  for (const auto& [n, text] : messages) putMessage(image, n, text);
  // Byte 0 is the page count. It is set last, so that the caller's number stands whatever the
  // messages need; a test can ask for 2 pages and still hold message 100. Numbers up to 255 keep
  // their value in the byte, which the tests with 113 and 200 use.
  image.bytes[0] = static_cast<std::uint8_t>(pages);
  return Bytes(image.bytes.begin(), image.bytes.end());
}

// The name given here shows up in the listing and in the first line of a message file. It is also
// the name under which tests add the same bytes to the fake files, so what runDump writes can be
// compared directly with messageFileOf(fileOf(bytes)).
ImageFile fileOf(Bytes bytes) {
  ImageFile file;
  file.foundPath = "DEMO.EPR";
  file.bytes = std::move(bytes);
  return file;
}

/// The lines of a --txt output, without their CR LF.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    // Only the pair CR LF ends a line here; a lone CR or LF stays inside its line, where a
    // comparison will show it. A last line without an end is still taken, and a text that ends in
    // CR LF gives no empty line after it.
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Two pages reach up to message 14, so 0 and 9 are sent and 100 is not, which is also the one
// fault. Byte 0x84 is shown as the character code page 437 has for it, and a backslash is doubled
// so that it can't be taken for the start of an escape such as \x85.
TEST(ListingTest, ShowsWhatADownloadSendsAndWhatNot) {
  Bytes bytes = imageOf(2, 3,
                        {{0, "MACCHINA PRONTA"},
                         {9, "Livello \x84 \\ basso"},
                         {100, "oltre le pagine"}});
  EXPECT_EQ(listing(fileOf(bytes), Charset::kUtf8),
            "Image file: DEMO.EPR\n"
            "Slave: 3\n"
            "Pages: 2\n"
            "Bytes sent: 512\n"
            "Messages: 2\n"
            "0 >MACCHINA PRONTA\n"
            "9 >Livello \u00E4 \\\\ basso\n"
            "Not sent: 1\n"
            "100 >oltre le pagine\n"
            "Not as a compile writes it:\n"
            "  page count 2, but message 100 needs 13\n");
  // In ASCII the same kind of byte becomes an escape of four characters. With nothing unsent and
  // no fault, both of those sections are left out altogether.
  EXPECT_EQ(listing(fileOf(imageOf(1, 1, {{6, "\x85"}})), Charset::kAscii),
            "Image file: DEMO.EPR\nSlave: 1\nPages: 1\nBytes sent: 256\n"
            "Messages: 1\n6 >\\x85\n");
}

TEST(MessageFileTest, WritesEitherCodingWithCrLfAndThePageLine) {
  // No text reaches beyond message 20, which needs 3 pages, yet the image has 16. Message 119 is
  // the first of page 16 (120 / 8 + 1), so an empty line for it makes a compile arrive at 16 pages
  // again. The 32 letters fill a slot to its last byte.
  Bytes bytes = imageOf(16, 7,
                        {{0, "MACCHINA PRONTA"},
                         {3, "\x85 'quoted' > \t \x01\x7F\xCD"},
                         {20, std::string(32, 'z')}});
  struct Case {
    MessageCoding coding;
    std::string declared;
    std::string text;
  };
  // Only bytes above 0x7F differ between the codings: 0x85 and 0xCD become two characters in UTF-8
  // and stay single bytes in code page 437. The quotes, the second >, the tab and the control
  // bytes 0x01 and 0x7F must come through unchanged in both.
  for (const Case& c : {
           Case{MessageCoding::kUtf8, "utf-8",
                "\u00E0 'quoted' > \t \x01\x7F\u2550"},
           Case{MessageCoding::kCp437, "cp437",
                "\x85 'quoted' > \t \x01\x7F\xCD"},
       }) {
    SCOPED_TRACE(c.declared);
    EXPECT_EQ(messageFileOf(fileOf(bytes), c.coding),
              "' coding: " + c.declared +
                  "; image DEMO.EPR as a message file, by zolmar-dump\r\n"
                  "SLAVE 7\r\n"
                  "0 >MACCHINA PRONTA\r\n"
                  "3 >" +
                  c.text + "\r\n20 >" + std::string(32, 'z') +
                  "\r\n"
                  "119 >\r\n");
  }
  // Without more pages than the messages need, no page line.
  EXPECT_EQ(linesOf(messageFileOf(fileOf(imageOf(1, 1)))).back(), "SLAVE 1");
  // Message 15 needs page 3 by itself (16 / 8 + 1), so the count of 3 is already accounted for and
  // no empty line follows.
  EXPECT_EQ(linesOf(messageFileOf(fileOf(imageOf(3, 1, {{15, "x"}})))).back(),
            "15 >x");
}

// 0xFF inside a text is the no-break space, which the tool reads from UTF-8
// as a slot's fill: only code page 437 says it, so that coding is taken.
TEST(MessageFileTest, ANoBreakSpaceIsWrittenInCodePage437) {
  // The literal is split after \xFF because b is a hexadecimal digit: written together, the escape
  // would take it in and be out of range.
  Bytes bytes = imageOf(1, 2,
                        {{0, "Velocit\x85"},
                         {4,
                          "a\xFF"
                          "b"}});
  // One 0xFF changes the coding of the whole file, not just of its own line: 0x85 in message 0
  // stays a single byte too, although UTF-8 was asked for.
  EXPECT_EQ(messageFileOf(fileOf(bytes), MessageCoding::kUtf8),
            "' coding: cp437; image DEMO.EPR as a message file, by "
            "zolmar-dump\r\nSLAVE 2\r\n0 >Velocit\x85\r\n4 >a\xFF"
            "b\r\n");
  fake::resetFiles();
  fake::files().addFile("DEMO.EPR", bytes);
  DumpResult txt = runDump({"--txt", "DEMO"}, Charset::kUtf8);
  // The change of coding is told as a diagnostic but isn't a fault of the image, so the exit
  // status stays good.
  EXPECT_EQ(txt.exitStatus, kExitGood);
  EXPECT_EQ(txt.diagnostics,
            std::vector<std::string>{
                "DEMO.EPR: message 4 holds 0xFF (a no-break space), which "
                "only a code page 437 message file can say: written in code "
                "page 437"});
  EXPECT_EQ(compileOnFake(txt.output).image, bytes);
}

// The name is put into the comment on the first line. Written raw, its CR LF would end that
// comment and "1 >x" would become a message of its own. Escaped, the file has just two lines: the
// comment and SLAVE 1.
TEST(MessageFileTest, NameCannotStartALineOfItsOwn) {
  ImageFile file = fileOf(imageOf(1, 1));
  file.foundPath = "evil\r\n1 >x\x1A.EPR";
  std::vector<std::string> lines = linesOf(messageFileOf(file));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0],
            "' coding: utf-8; image evil\\r\\n1 >x\\x1a.EPR as a message file, "
            "by zolmar-dump");
}

/// An image no compile writes: what the listing reports, a line --txt
/// writes for it, and the exit status.
struct OddImage {
  std::string name;
  Bytes bytes;
  // In the order the listing gives them, without the indent. The test wants exactly as many --txt
  // diagnostics as there are entries here, so a new case must name every fault its bytes cause.
  std::vector<std::string> report;
  // Compared with whole lines, so it needs the leading quote of a comment but no CR LF.
  std::string txtLine;
};

class OddImageTest : public testing::TestWithParam<OddImage> {};

// Runs each odd image through the listing and through --txt. Both must end with the faults status,
// and the message file must be written all the same.
TEST_P(OddImageTest, IsReportedAndItsMessageFileStillCompiles) {
  const OddImage& odd = GetParam();
  fake::resetFiles();
  fake::files().addFile("ODD.EPR", odd.bytes);
  DumpResult shown = runDump({"odd"}, Charset::kUtf8);
  EXPECT_EQ(shown.exitStatus, kExitFaults);
  std::string report = "Not as a compile writes it:\n";
  for (const std::string& line : odd.report) report += "  " + line + "\n";
  // The heading is part of the expected end, so a fault too many or too few, or one out of order,
  // fails here.
  EXPECT_TRUE(shown.output.ends_with(report)) << shown.output;
  // A listing is text to show; a message file is bytes to keep as they are.
  EXPECT_FALSE(shown.outputIsFile);

  DumpResult txt = runDump({"--txt", "ODD.EPR"}, Charset::kUtf8);
  EXPECT_EQ(txt.exitStatus, kExitFaults);
  EXPECT_TRUE(txt.outputIsFile);
  std::vector<std::string> lines = linesOf(txt.output);
  EXPECT_NE(std::find(lines.begin(), lines.end(), odd.txtLine), lines.end())
      << txt.output;
  // An assertion that stops the test, because the next line reads the first diagnostic.
  ASSERT_EQ(txt.diagnostics.size(), odd.report.size());
  EXPECT_EQ(txt.diagnostics[0], "ODD.EPR: " + odd.report[0]);
  // Only a successful compile is asked for, not the same image: a CR inside a text or a reserved
  // byte that isn't 0xFF can't be carried by a message file.
  Compiled compiled = compileOnFake(txt.output);
  EXPECT_EQ(compiled.exitStatus, 0) << compiled.row22;
}

// Sound as it stands, so each case made from it has just the faults of its own change. Message 12
// lies in bytes 416 to 447 and needs the second page, which is why a page count of 1 is a fault
// and cuts at 500 or 1000 bytes leave the text whole.
const Bytes kGood = imageOf(2, 5, {{0, "uno"}, {12, "dodici"}});

// The three cuts differ in what is left. At 1000 bytes both pages (512) are there, so only the
// length is wrong; at 500 the second page is incomplete, which adds a second fault; at 10 the
// header itself is cut, but bytes 0 and 1 still give the page count and the slave, hence SLAVE 5.
// An empty file has the one fault, since there is no page count to hold against it.
INSTANTIATE_TEST_SUITE_P(
    Faults, OddImageTest,
    testing::Values(
        OddImage{"Short",
                 cut(kGood, 1000),
                 {"the file is 1000 bytes long, not 28672"},
                 "' the file is 1000 bytes long, not 28672"},
        OddImage{"Empty", {}, {"the file is empty"}, "' the file is empty"},
        OddImage{"ShortHeader",
                 cut(kGood, 10),
                 {"the file is 10 bytes long, less than the 32-byte header",
                  "page count 2 needs 512 bytes, but the file is 10 bytes "
                  "long"},
                 "SLAVE 5"},
        OddImage{"ShortPages",
                 cut(kGood, 500),
                 {"the file is 500 bytes long, not 28672",
                  "page count 2 needs 512 bytes, but the file is 500 bytes "
                  "long"},
                 "' page count 2 needs 512 bytes, but the file is 500 bytes "
                 "long"},
        OddImage{"Longer",
                 [] {
                   // Grown past the 28672 bytes of an image. The report names that limit and not
                   // the 30000, and the messages within the image are still written.
                   Bytes longer = kGood;
                   longer.resize(30000, 0xFF);
                   return longer;
                 }(),
                 {"the file is longer than 28672 bytes"},
                 "12 >dodici"},
        OddImage{"NoPages",
                 with(kGood, 0, 0),
                 {"page count 0, not 1 to 112"},
                 "' page count 0, not 1 to 112: the messages give the page "
                 "count"},
        OddImage{"TooManyPages",
                 with(kGood, 0, 113),
                 {"page count 113, not 1 to 112"},
                 "12 >dodici"},
        OddImage{"NegativePages",
                 with(kGood, 0, 200),
                 {"page count 200, not 1 to 112"},
                 "SLAVE 5"},
        OddImage{"SlaveZero",
                 with(kGood, 1, 0),
                 {"slave 0, not 1 to 31"},
                 "' slave 0, not 1 to 31: no SLAVE line"},
        OddImage{"SlaveTooHigh",
                 with(kGood, 1, 32),
                 {"slave 32, not 1 to 31"},
                 "' slave 32, not 1 to 31: no SLAVE line"},
        OddImage{"Reserved",
                 with(kGood, 5, 0),
                 {"reserved bytes 2 to 31 not all 0xFF: byte 5 is 0x00"},
                 "' reserved bytes 2 to 31 not all 0xFF: byte 5 is 0x00"},
        OddImage{"TooFewPages",
                 with(kGood, 0, 1),
                 {"page count 1, but message 12 needs 2"},
                 "' page count 1, but message 12 needs 2: the terminal gets "
                 "none of the messages from here on"},
        OddImage{"CrInAText",
                 imageOf(1, 1, {{4, "due\rrighe"}}),
                 {"message 4 holds CR (0x0D), which no message file can say"},
                 "4 >duerighe"},
        OddImage{"LfInAText",
                 imageOf(1, 1, {{4, "due\nrighe"}}),
                 {"message 4 holds LF (0x0A), which no message file can say"},
                 "4 >duerighe"},
        OddImage{"EndOfDataInAText",
                 imageOf(1, 1, {{4, "fine\x1A"}, {5, "\r\x1A"}}),
                 {"message 4 holds 0x1A, which no message file can say",
                  "message 5 holds CR (0x0D) and 0x1A, which no message file "
                  "can say"},
                 "' message 5 holds CR (0x0D) and 0x1A, which no message "
                 "file can say: the line below leaves it out"}),
    [](const testing::TestParamInfo<OddImage>& info) {
      // GoogleTest makes this part of the test's name, so the names above must be unique and hold
      // only letters, digits and underscores.
      return info.param.name;
    });

TEST(MessageFileTest, OnATerminalItIsShownInItsCharacterSet) {
  fake::resetFiles();
  fake::files().addFile("DEMO.EPR", imageOf(1, 2, {{0, "Velocit\x85 \xCD\\"}}));
  struct Case {
    Charset set;
    std::string message;
  };
  for (const Case& c : {
           Case{Charset::kUtf8, "0 >Velocit\u00E0 \u2550\\\\"},
           Case{Charset::kLatin1, "0 >Velocit\xE0 \\xCD\\\\"},
           Case{Charset::kAscii, "0 >Velocit\\x85 \\xCD\\\\"},
       }) {
    SCOPED_TRACE(c.message);
    DumpResult shown = runDump({"--txt", "DEMO"}, c.set, true);
    EXPECT_EQ(shown.exitStatus, kExitGood);
    EXPECT_FALSE(shown.outputIsFile);
    EXPECT_EQ(shown.output,
              "' coding: utf-8; image DEMO.EPR as a message file, by "
              "zolmar-dump\nSLAVE 2\n" +
                  c.message + "\n");
  }
  // Anywhere else: the file's bytes, in the coding asked for.
  DumpResult kept = runDump({"--txt", "DEMO"}, Charset::kAscii, false);
  EXPECT_TRUE(kept.outputIsFile);
  // The backslash is single here and doubled on the terminal: doubling in the file would change
  // the text that a compile reads back.
  EXPECT_TRUE(kept.output.ends_with("0 >Velocit\u00E0 \u2550\\\r\n"));
  DumpResult dos = runDump({"--cp437", "DEMO"}, Charset::kAscii, false);
  EXPECT_TRUE(dos.outputIsFile);
  EXPECT_TRUE(dos.output.ends_with("0 >Velocit\x85 \xCD\\\r\n"));
}

// Where editors need it (Windows), a UTF-8 file starts with a byte-order
// mark, which the tool skips; a code page 437 file never does.
TEST(MessageFileTest, AUtf8FileTakesAMarkWhereEditorsNeedOne) {
  const Bytes bytes = imageOf(1, 3, {{0, "Citt\x85"}});
  struct Case {
    std::vector<std::string> args;
    bool marked;
  };
  for (const Case& c : {
           Case{{"--txt", "DEMO"}, true},
           Case{{"--cp437", "DEMO"}, false},
           Case{{"-o", "OUT.TXT", "DEMO"}, true},
       }) {
    SCOPED_TRACE(c.args[0]);
    // Starts each pass without files, so that an OUT.TXT found afterwards was written by that
    // pass. The setting for the mark is made after the reset, for each pass anew.
    fake::resetFiles();
    fake::files().utf8FilesTakeAMark = true;
    fake::files().addFile("DEMO.EPR", bytes);
    DumpResult txt = runDump(c.args, Charset::kUtf8);
    // With -o nothing goes to standard output, so an empty output means that the text is to be
    // found in the named file.
    std::string file =
        txt.output.empty() ? fake::files().textOf("OUT.TXT") : txt.output;
    EXPECT_EQ(file.starts_with("\xEF\xBB\xBF' coding: utf-8;"), c.marked)
        << file;
    // Compiled with the mark still in front, which shows that the mark doesn't get into the image
    // or hide the declaration behind it.
    EXPECT_EQ(compileOnFake(file).image, bytes);
  }
}

TEST(MessageFileTest, MessagesNotSentStayInTheFileAfterAComment) {
  // One page ends with message 6, so the comment stands before 7, the first message not sent. It
  // names 8 because the highest message decides how many pages are needed.
  std::vector<std::string> lines = linesOf(messageFileOf(
      fileOf(imageOf(1, 2, {{3, "tre"}, {7, "sette"}, {8, "otto"}}))));
  const std::vector<std::string> expected = {
      "SLAVE 2", "3 >tre",
      ("' page count 1, but message 8 needs 2: the terminal gets none of the "
       "messages from here on"),
      "7 >sette", "8 >otto"};
  // The first line, with the coding and the name, is left out of the comparison.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), expected);
}

// Message 0 is the same in both and gets no line; the others are one changed, one removed and one
// added. Texts stand in quotes here, so a quote inside a text is written as \x22 to keep the end
// of the text clear.
TEST(DifferencesTest, ListsWhatADownloadWouldSendDifferently) {
  Bytes before = imageOf(2, 3, {{0, "uno"}, {1, "due"}, {2, "tre"}});
  Bytes after = imageOf(3, 4, {{0, "uno"}, {1, "DUE \"2\""}, {15, "nuovo"}});
  EXPECT_EQ(differences(fileOf(before), fileOf(after), Charset::kUtf8),
            "Bytes sent: 512 -> 768\n"
            "Pages: 2 -> 3\n"
            "Slave: 3 -> 4\n"
            "1: \"due\" -> \"DUE \\x222\\x22\"\n"
            "2: removed \"tre\"\n"
            "15: added \"nuovo\"\n");
  // The reserved bytes are part of the header, which is sent with page 1, so they count as a
  // difference. They are reported as a whole, without the byte or its values.
  EXPECT_EQ(
      differences(fileOf(with(before, 9, 0)), fileOf(before), Charset::kUtf8),
      "Reserved bytes 2 to 31 differ\n");
}

TEST(DifferencesTest, WhatNoDownloadSendsMakesNoDifference) {
  Bytes image = imageOf(2, 3, {{0, "uno"}});
  EXPECT_EQ(differences(fileOf(image), fileOf(image), Charset::kUtf8), "");
  // Above the pages, and the bytes after the image in a longer file.
  ImageFile other = fileOf(imageOf(2, 3, {{0, "uno"}, {500, "mai"}}));
  // Message 500 needs page 63, far above the 2 pages sent, and the mark for a longer file says
  // nothing about the bytes sent either. Neither may show up.
  other.longer = true;
  EXPECT_EQ(differences(fileOf(image), other, Charset::kUtf8), "");
  // A page count of 0 or of 128 and more sends nothing at all.
  EXPECT_EQ(differences(fileOf(with(image, 0, 0)),
                        fileOf(imageOf(200, 9, {{1, "x"}})), Charset::kUtf8),
            "");
}

class DumpRunTest : public testing::Test {
 protected:
  // The fake files outlive a single test. Without this, files and settings of one test, such as a
  // short readChunk, could reach the next.
  void SetUp() override { fake::resetFiles(); }
  DumpResult dump(const std::vector<std::string>& args) {
    return runDump(args, Charset::kUtf8);
  }
};

TEST_F(DumpRunTest, FindsTheImageFileAsTheToolDoes) {
  fake::files().addFile("impianto/Demo.epr", imageOf(1, 4, {{0, "ok"}}));
  fake::files().addFile("impianto/X.EPR.EPR", imageOf(1, 5));
  struct Case {
    std::string typed;
    std::string found;
  };
  // The tool's suffix is dropped from what was typed and .EPR is added, unless the typed name with
  // .EPR added is itself there: x.epr finds X.EPR.EPR. Upper and lower case don't matter for
  // finding, and the output gives the name as the folder has it.
  for (const Case& c : std::vector<Case>{
           {"impianto/DEMO", "impianto/Demo.epr"},
           {"impianto/demo.EPR", "impianto/Demo.epr"},
           {"impianto/Demo.txt", "impianto/Demo.epr"},
           // The name as typed wins where it is there.
           {"impianto/x.epr", "impianto/X.EPR.EPR"},
       }) {
    DumpResult result = dump({c.typed});
    EXPECT_EQ(result.exitStatus, kExitGood) << c.typed;
    EXPECT_TRUE(result.output.starts_with("Image file: " + c.found + "\n"))
        << result.output;
    EXPECT_TRUE(result.diagnostics.empty());
  }
  EXPECT_EQ(fake::files().openHandles(), 0);
}

TEST_F(DumpRunTest, FileThatCannotBeReadGivesItsCause) {
  fake::files().addFile("DEMO.EPR", imageOf(1, 1));
  fake::files().addFolder("FOLDER.EPR");
  struct Case {
    std::vector<std::string> args;
    std::string cause;
  };
  // In the last case the first image can be read and only the second is missing; even so, nothing
  // may reach standard output.
  for (const Case& c : std::vector<Case>{
           {{"NONE"},
            "cannot read NONE.EPR: No such file or directory in /srv/liste "
            "(code "
            "53)"},
           {{"gone/DEMO"},
            "cannot read gone/: No such file or directory (code 76)"},
           {{"DE*"},
            "cannot read DE*.EPR: a file name may not hold * or ? (code 64)"},
           {{"FOLDER"}, "cannot read FOLDER.EPR: Is a directory (code 75)"},
           {{"--diff", "DEMO", "NONE"},
            "cannot read NONE.EPR: No such file or directory in /srv/liste "
            "(code "
            "53)"},
       }) {
    DumpResult result = dump(c.args);
    EXPECT_EQ(result.exitStatus, kExitTrouble) << c.cause;
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.diagnostics, std::vector<std::string>{c.cause});
  }
  // The file opens and then fails while it is read, so this also puts the check of open handles
  // below to the test: the handle must be closed on that way out as well.
  fake::files().failNext(fake::Op::kRead, EIO);
  EXPECT_EQ(dump({"DEMO"}).diagnostics,
            std::vector<std::string>{
                "cannot read DEMO.EPR: Input/output error (code 72)"});
  EXPECT_EQ(fake::files().openHandles(), 0);
}

TEST_F(DumpRunTest, ReadsTheFileInShortReads) {
  // Message 894 is the last slot of page 112, bytes 28640 to 28671. With at most 1000 bytes for
  // each read, a reader that took the first short read for the end of the file would lose it.
  fake::files().addFile("DEMO.EPR", imageOf(112, 1, {{894, "ultimo"}}));
  fake::files().readChunk = 1000;
  DumpResult result = dump({"DEMO"});
  EXPECT_EQ(result.exitStatus, kExitGood);
  EXPECT_TRUE(result.output.ends_with("894 >ultimo\n")) << result.output;
}

// --output writes the message file itself, replacing one of the name, so
// that no shell re-encodes it on its way; standard output stays empty.
TEST_F(DumpRunTest, OutputWritesTheMessageFile) {
  const Bytes bytes = imageOf(1, 4, {{0, "Velocit\x85"}});
  fake::files().addFile("DEMO.EPR", bytes);
  // Much longer than the message file that replaces it, so any old bytes left behind the new ones
  // would fail the comparison below.
  fake::files().addFile("liste/AGAIN.TXT", std::string(50000, 'x'));
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {"--output", "liste/AGAIN.TXT", "DEMO"},
           {"-o", "liste/AGAIN.TXT", "--cp437", "DEMO"},
           {"DEMO", "--output=liste/AGAIN.TXT"}}) {
    SCOPED_TRACE(args[0]);
    // The expected coding is taken from the arguments themselves, so a new case needs no field of
    // its own for it.
    MessageCoding coding =
        std::find(args.begin(), args.end(), "--cp437") != args.end()
            ? MessageCoding::kCp437
            : MessageCoding::kUtf8;
    DumpResult result = dump(args);
    EXPECT_EQ(result.exitStatus, kExitGood);
    EXPECT_EQ(result.output, "");
    EXPECT_TRUE(result.diagnostics.empty());
    EXPECT_EQ(fake::files().textOf("liste/AGAIN.TXT"),
              messageFileOf(fileOf(bytes), coding));
  }
  EXPECT_EQ(fake::files().openHandles(), 0);

  DumpResult missing = dump({"-o", "gone/AGAIN.TXT", "DEMO"});
  EXPECT_EQ(missing.exitStatus, kExitTrouble);
  EXPECT_EQ(missing.diagnostics,
            std::vector<std::string>{
                "cannot write gone/AGAIN.TXT: No such file or directory"});
  // Here the file can be opened and the write itself fails, unlike the missing folder above. Both
  // must end in trouble and give the system's reason.
  fake::files().failNext(fake::Op::kWrite, ENOSPC);
  DumpResult full = dump({"-o", "AGAIN.TXT", "DEMO"});
  EXPECT_EQ(full.exitStatus, kExitTrouble);
  EXPECT_EQ(full.diagnostics,
            std::vector<std::string>{
                "cannot write AGAIN.TXT: No space left on device"});
}

TEST_F(DumpRunTest, DiffExitsByWhetherTheTwoSendTheSame) {
  fake::files().addFile("A.EPR", imageOf(1, 1, {{0, "uno"}}));
  fake::files().addFile("B.EPR", imageOf(1, 1, {{0, "uno"}}));
  fake::files().addFile("C.EPR", imageOf(1, 1, {{0, "UNO"}}));
  EXPECT_EQ(dump({"--diff", "A", "B"}).exitStatus, kExitGood);
  DumpResult differ = dump({"--diff", "A", "C.EPR"});
  // Two images that differ are no trouble: the status is the one for faults, so a script can tell
  // "they differ" from "could not compare", which is kExitTrouble.
  EXPECT_EQ(differ.exitStatus, kExitFaults);
  EXPECT_EQ(differ.output, "0: \"uno\" -> \"UNO\"\n");
}

TEST_F(DumpRunTest, CommandLine) {
  // This file is there so that -X can succeed after "--". Without "--" the same word must be
  // refused as an option, even though an image of that name exists.
  fake::files().addFile("-X.EPR", imageOf(1, 1));
  DumpResult help = dump({"--help"});
  EXPECT_EQ(help.exitStatus, kExitGood);
  EXPECT_EQ(help.output, dumpUsage());
  for (std::string option : {"--version", "-V"}) {
    DumpResult version = dump({option});
    EXPECT_EQ(version.exitStatus, kExitGood);
    EXPECT_EQ(version.output,
              std::string("zolmar-dump ") + kZolmarVersion + "\n");
  }
  EXPECT_EQ(dump({"--", "-X"}).exitStatus, kExitGood);

  // No file, an unknown option, too many or too few files, options that don't go with --diff, and
  // -o without a name. An unreadable file gives the same exit status, so it is usageOnError that
  // shows the command line was refused, with one line of cause and no output.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{},
                                             {"-X"},
                                             {"A", "B"},
                                             {"--diff", "A"},
                                             {"--txt", "--diff", "A", "B"},
                                             {"--cp437", "--diff", "A", "B"},
                                             {"-o", "X", "--diff", "A", "B"},
                                             {"A", "-o"},
                                             {"--output=", "A"}}) {
    DumpResult wrong = dump(args);
    EXPECT_EQ(wrong.exitStatus, kExitTrouble);
    EXPECT_TRUE(wrong.usageOnError);
    EXPECT_EQ(wrong.diagnostics.size(), 1u);
    EXPECT_EQ(wrong.output, "");
  }
}

}  // namespace
