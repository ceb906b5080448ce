/*
 * Runs the compile stage on message files held in a fake file system and checks what it leaves
 * behind: the image bytes, row 24 of the screen, the notices and the files. A good source goes
 * through compile and its image is read back slot by slot. A bad one goes through failingMessage,
 * which returns the error text that ended the run. The fixture's run is shared by the helpers and
 * compile, so tests that compile several sources in a loop call startRun before each one, and most
 * of them reset the files too. The parameterised suite near the end puts one wrong line at a time
 * into the same three-line frame.
 */
#include "compiler/compile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/image.h"
#include "support/run_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The first 32 bytes come before the messages, and each message then has 32 bytes. Message 0
// starts at 32, message 12 at 416 and message 894 at 28640. A negative n would wrap round in the
// unsigned type.
std::size_t slot(int n) { return 32 + 32 * static_cast<std::size_t>(n); }

/// Bytes of the image at [from, from + count) as a string.
std::string bytesAt(const Bytes& image, std::size_t from, std::size_t count) {
  return std::string(image.begin() + static_cast<std::ptrdiff_t>(from),
                     image.begin() + static_cast<std::ptrdiff_t>(from + count));
}

class CompileTest : public RunTest {
 protected:
  /// Row 22 after compiling a message file of these bytes, which must fail.
  std::string failingMessage(const std::string& source) {
    // The source goes in under the name that compile("DEMO") looks for. Other files already
    // present stay, which lets a test put an earlier DEMO.EPR there first and look at it
    // afterwards.
    fake::files().addFile("DEMO.TXT", source);
    return endingMessage([&] { compile(run, "DEMO"); });
  }
};

TEST_F(CompileTest, WholeFileGivesTheExactImage) {
  // The file is in lower case while the base name is in capitals: it must still be found, and the
  // image must take the spelling of the file found, demo.epr. One line ends in a lone CR, which
  // has to count as a full line end for the total to come to 10.
  fake::files().addFile("demo.txt",
                        "' Messages of the test terminal\r\n"
                        "slave 7\r\n"
                        "\r\n"
                        "  12 >Hello   ' not a comment\r\n"
                        "3 > it's >here\r"
                        "007\t>x\r\n"
                        "20 >" +
                            std::string(32, 'a') +
                            "bcdefgh\r\n"
                            "15 >long text of the earlier definition\r\n"
                            "15 >short\r\n"
                            "SLAVE 9 ' the later one counts\r\n");
  compile(run, "DEMO");

  Bytes image = fake::files().bytesOf("demo.epr");
  ASSERT_EQ(image.size(), kImageSize);
  // Whatever no statement sets must still be 0xFF, so comparing the whole image also catches a
  // stray byte between the slots or in the header.
  Bytes expected(kImageSize, 0xFF);
  expected[0] = 3;  // highest 20: floor(21 / 8) + 1
  expected[1] = 9;
  auto put = [&](int n, const std::string& text) {
    std::copy(text.begin(), text.end(), expected.data() + slot(n));
  };
  // The apostrophe does not start a comment here, since the text is cut from the unchanged line
  // after its first '>'. For the same reason message 3 below keeps its leading blank and its
  // second '>'.
  put(12, "Hello   ' not a comment");
  put(3, " it's >here");
  put(7, "x");
  // The source gives 32 letters and then "bcdefgh", 40 characters in all. The last 8 must not run
  // over into the slot of message 21.
  put(20, std::string(32, 'a'));
  put(15, "short");
  EXPECT_EQ(image, expected);
  // The byte after "short" shows that the longer, earlier text of message 15 was blanked and not
  // merely written over from its start.
  EXPECT_EQ(bytesAt(image, slot(15), 6), "short\xFF");

  EXPECT_EQ(rowText(run.screen, 24), "LINEA = 10...OK");
  // A peak of 1 holds only because compile closes the message file before it writes the image.
  EXPECT_EQ(fake::files().peakOpenHandles, 1);
}

TEST_F(CompileTest, NoticesNameTheLineOfEachCutTextAndRedefinition) {
  fake::files().addFile("demo.txt",
                        "15 >long text of the first definition\r\n"
                        "' comment\r\n"
                        "15 >short\r\n"
                        "15 >" +
                            std::string(33, 'x') + "\r\n");
  compile(run, "DEMO");
  EXPECT_EQ(run.notices,
            (std::vector<std::string>{
                "demo.txt line 1: message 15 text cut to 32 characters",
                "demo.txt line 3: message 15 defined again (first on line "
                "1)",
                "demo.txt line 4: message 15 text cut to 32 characters",
                "demo.txt line 4: message 15 defined again (first on line "
                "1)"}));
  // The notices are looked for on standard error only after the console is given back, each on its
  // own line with the program's name before it.
  giveConsoleBack(run);
  EXPECT_TRUE(fake::terminal().diagnostics.starts_with(
      "zolmar: demo.txt line 1: message 15 text cut to 32 characters\n"
      "zolmar: demo.txt line 3: "));
}

TEST_F(CompileTest, ASlaveNumberGivenAgainIsNoted) {
  fake::files().addFile("DEMO.TXT",
                        "SLAVE 7\r\n1 >x\r\nslave 9\r\nSLAVE 9\r\n");
  compile(run, "DEMO");
  EXPECT_EQ(fake::files().bytesOf("DEMO.EPR").at(1), 9);
  EXPECT_EQ(run.notices,
            (std::vector<std::string>{
                "DEMO.TXT line 3: SLAVE given again (7, now 9): the terminal "
                "gets 9",
                "DEMO.TXT line 4: SLAVE given again (9, now 9): the terminal "
                "gets 9"}));
}

TEST_F(CompileTest, UnmarkedUtf16KeepsItsLineErrorAndSaysWhatItIs) {
  const std::string kCause =
      "DEMO.TXT looks like UTF-16 without a byte-order mark: save it as UTF-8";
  // The length is given because the bytes hold NULs, at which a plain C string would end. The
  // literal is split before "1" since "\01" would be read as one octal escape.
  const std::string little(
      "S\0L\0A\0V\0E\0 \0"
      "1\0\r\0\n\0",
      18);
  const std::string big(
      "\0S\0L\0A\0V\0E\0 \0"
      "1\0\r\0\n",
      18);
  const std::string comment("'\0 \0x\0\r\0\n\0", 10);
  for (const std::string& file : {little, big, comment}) {
    SCOPED_TRACE(testing::PrintToString(file));
    fake::resetFiles();
    startRun();
    int line = file == comment ? 2 : 1;
    EXPECT_EQ(failingMessage(file), "Errore: (LINEA = " + std::to_string(line) +
                                        "): Istruzione non valida.");
    EXPECT_EQ(run.notices, std::vector<std::string>{kCause});
  }
}

// A text of exactly 32 characters fits its slot, so it must not count as cut.
TEST_F(CompileTest, CompileWithoutNoticesWritesNothingToStandardError) {
  fake::files().addFile(
      "DEMO.TXT", "SLAVE 2\r\n1 >" + std::string(32, 'x') + "\r\n2 >x\r\n");
  compile(run, "DEMO");
  giveConsoleBack(run);
  EXPECT_EQ(fake::terminal().diagnostics, "");
}

TEST_F(CompileTest, EveryLineEndGivesTheSameImageAndCount) {
  const std::string crLf =
      "' Demo\r\nSLAVE 4\r\n\r\n0 >Allarme pompa 1\r\n"
      "894 >Fine\r\n12 > spaced\t' text \r\n";
  // Each CR is replaced by the wanted line end and each LF dropped, so the lines themselves stay
  // as they were.
  auto replaced = [&](const std::string& lineEnd) {
    std::string file;
    for (char byte : crLf) {
      if (byte == '\r') file += lineEnd;
      if (byte != '\r' && byte != '\n') file += byte;
    }
    return file;
  };
  // The last two sources add bytes that must change nothing: a UTF-8 mark before the first line,
  // and 0x1A after the last. The CR LF behind the 0x1A is past the end of the data, so the count
  // stays 6.
  std::vector<std::string> sources = {crLf, replaced("\r"), replaced("\n"),
                                      "\xEF\xBB\xBF" + replaced("\n"),
                                      replaced("\n") + "\x1A\r\n"};
  fake::files().addFile("DEMO.TXT", crLf);
  compile(run, "DEMO");
  const Bytes image = fake::files().bytesOf("DEMO.EPR");
  // The highest message is 894: floor(895 / 8) + 1 = 112.
  EXPECT_EQ(image[0], 112);
  EXPECT_EQ(bytesAt(image, slot(12), 16), " spaced\t' text \xFF");
  for (const std::string& source : sources) {
    fake::resetFiles();
    startRun();
    fake::files().addFile("DEMO.TXT", source);
    compile(run, "DEMO");
    EXPECT_EQ(fake::files().bytesOf("DEMO.EPR"), image)
        << testing::PrintToString(source);
    EXPECT_EQ(rowText(run.screen, 24), "LINEA = 6...OK");
    EXPECT_EQ(run.notices, std::vector<std::string>{});
  }
}

TEST_F(CompileTest, Utf8TextsReachTheImageAsCodePage437) {
  // These are 64 bytes in the file but 32 after conversion. The text fits only if the cut is
  // measured on the converted line, and the single notice expected below shows that it was not
  // cut.
  std::string vowels32;
  for (int i = 0; i < 32; ++i) vowels32 += "\xC3\xA0";  // à, two bytes each
  fake::files().addFile(
      "DEMO.TXT",
      "' Citt\xC3\xA0\n1 >\xC3\xA0 \xC3\xA8 \xC3\xAC \xC3\xB2 "
      "\xC3\xB9\n2 >" +
          vowels32 + "\n3 >5 \xE2\x82\xAC\n");
  compile(run, "DEMO");
  Bytes image = fake::files().bytesOf("DEMO.EPR");
  EXPECT_EQ(bytesAt(image, slot(1), 10), "\x85 \x8A \x8D \x95 \x97\xFF");
  EXPECT_EQ(bytesAt(image, slot(2), 32), std::string(32, '\x85'));
  EXPECT_EQ(bytesAt(image, slot(3), 6), "5 EUR\xFF");
  EXPECT_EQ(run.notices,
            (std::vector<std::string>{
                "DEMO.TXT line 4: U+20AC has no code page 437 form for a "
                "text, written as \"EUR\""}));
}

TEST_F(CompileTest, AUtf8FileWhoseCharactersAllHaveTheirBytesIsQuiet) {
  // The literals are split before "C" because it is a hex digit and would otherwise be taken into
  // the escape before it.
  fake::files().addFile("DEMO.TXT",
                        "' Citt\xC3\xA0\n1 >80\xC2\xB0"
                        "C \xC3\x89 \xE2\x94\x9C\n");
  compile(run, "DEMO");
  EXPECT_EQ(bytesAt(fake::files().bytesOf("DEMO.EPR"), slot(1), 9),
            "80\xF8"
            "C \x90 \xC3\xFF");
  giveConsoleBack(run);
  EXPECT_EQ(fake::terminal().diagnostics, "");
}

// A notice that a text may not reach the terminal as its author wrote it
// is a doubt, which stops a download before the prompt.
TEST_F(CompileTest, NoticesAboutTheTextsAreDoubts) {
  struct Case {
    const char* name;
    std::string source;
    bool doubtful;
  };
  // The letter \xE0 followed by a blank is not valid UTF-8, so that line is read as a legacy one.
  // The doubt there comes from the guess at Windows-1252, not from a character without a form.
  const Case cases[] = {
      {"a text cut", "1 >" + std::string(33, 'x') + "\n", true},
      {"a message defined again", "1 >a\n1 >b\n", true},
      {"a plain form", "1 >5 \xE2\x82\xAC\n", true},
      {"no form at all", "1 >\xE2\x9C\x93\n", true},
      {"a letter of another code page", "1 >Velocit\xE0 ridotta\n", true},
      {"characters all in code page 437", "1 >80\xC2\xB0 \xC3\xA8\n", false},
  };
  // The last case expects no notices and no doubt, so it needs a run that carries nothing over
  // from the cases before it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startRun();
    fake::files().addFile("DEMO.TXT", c.source);
    compile(run, "DEMO");
    EXPECT_EQ(run.doubtful, c.doubtful);
    EXPECT_EQ(run.notices.empty(), !c.doubtful);
  }
}

// The euro sign becomes "EUR", which makes 33 characters, and the cut at 32 leaves "EU". In
// message 2 the capital A with a grave becomes two characters, "A'", and the no-break space a
// plain one.
TEST_F(CompileTest, PlainFormsCountInTheCutOf32Characters) {
  // 30 letters and a euro sign: 31 characters, the sign's plain form cut.
  fake::files().addFile("DEMO.TXT", "1 >" + std::string(30, 'a') +
                                        "\xE2\x82\xAC\n2 >\xC3\x80"
                                        "\xC2\xA0\xE2\x80\x99\n");
  compile(run, "DEMO");
  Bytes image = fake::files().bytesOf("DEMO.EPR");
  EXPECT_EQ(bytesAt(image, slot(1), 32), std::string(30, 'a') + "EU");
  EXPECT_EQ(bytesAt(image, slot(2), 5), "A' '\xFF");
  // The cut is the second notice: readLine converts the line and notes the plain form before
  // compileLine measures the text.
  EXPECT_EQ(run.notices[1],
            "DEMO.TXT line 1: message 1 text cut to 32 "
            "characters");
}

TEST_F(CompileTest, MixedLineEndsGiveTheImageOfTheFileSavedWithCrLf) {
  // Each line, with its message, as it stands in a CR LF file.
  const std::vector<std::string> lines = {"SLAVE 4", "22 >PRESSIONE BASSA",
                                          ("23 >TEMPERATURA 80\xC2\xB0"
                                           "C"),
                                          "24 >PULIRE IL FILTRO",
                                          "25 >FINE CICLO"};
  // One line end is taken for each line, so every list passed in needs five entries.
  auto joined = [&](const std::vector<std::string>& ends) {
    std::string file;
    for (std::size_t i = 0; i < lines.size(); ++i) file += lines[i] + ends[i];
    return file;
  };
  const std::string crLf = joined({"\r\n", "\r\n", "\r\n", "\r\n", "\r\n"});
  const std::vector<std::string> mixed = {
      // A Linux file with one line pasted from a customer's file.
      joined({"\n", "\n", "\r\n", "\n", "\n"}),
      // A CR LF file with a line added by echo ... >>.
      joined({"\r\n", "\r\n", "\r\n", "\r\n", "\n"}),
      // A CR LF file without a last line end, and sed -i '$a ...'.
      joined({"\r\n", "\r\n", "\r\n", "\n", "\n"})};
  fake::files().addFile("DEMO.TXT", crLf);
  compile(run, "DEMO");
  const Bytes image = fake::files().bytesOf("DEMO.EPR");
  // Checks the reference image itself: the comparisons below would also pass if a stray CR stood
  // in both images.
  EXPECT_EQ(bytesAt(image, slot(24), 19), "PULIRE IL FILTRO\xFF\xFF\xFF");
  for (const std::string& file : mixed) {
    SCOPED_TRACE(testing::PrintToString(file));
    fake::resetFiles();
    startRun();
    fake::files().addFile("DEMO.TXT", file);
    compile(run, "DEMO");
    EXPECT_EQ(fake::files().bytesOf("DEMO.EPR"), image);
    EXPECT_EQ(rowText(run.screen, 24), "LINEA = 5...OK");
    EXPECT_EQ(run.notices, std::vector<std::string>{});
  }
}

TEST_F(CompileTest, TwentyNoticesOfAKindAreKeptThenCounted) {
  std::string file;
  for (int i = 0; i < 31; ++i) file += "7 >x\n";
  fake::files().addFile("DEMO.TXT", file + "8 >" + std::string(40, 'y'));
  compile(run, "DEMO");
  ASSERT_EQ(run.notices.size(), 22u);
  EXPECT_EQ(run.notices[0],
            "DEMO.TXT line 2: message 7 defined again (first on line 1)");
  EXPECT_EQ(run.notices[19],
            "DEMO.TXT line 21: message 7 defined again (first on line 1)");
  EXPECT_EQ(run.notices[20], "DEMO.TXT: ...and 10 more like it");
  EXPECT_EQ(run.notices[21],
            "DEMO.TXT line 32: message 8 text cut to 32 characters");
}

TEST_F(CompileTest, FileWithoutStatementsGivesAnEmptyImage) {
  // In the second source the message stands after 0x1A, so it is never read. The literal is split
  // there because "12" would be taken as more hex digits.
  for (std::string source : {"",
                             "\r\n \t\r' only a comment\r\n\x1A"
                             "12 >x"}) {
    fake::resetFiles();
    startRun();
    fake::files().addFile("DEMO.TXT", source);
    compile(run, "DEMO");
    Bytes expected(kImageSize, 0xFF);
    // With no message the highest stays at -1, and floor(0 / 8) + 1 gives 1. The slave number is 1
    // when no line gives one.
    expected[0] = 1;
    expected[1] = 1;
    EXPECT_EQ(fake::files().bytesOf("DEMO.EPR"), expected);
  }
  // Standing after the loop, this sees only the second source: an empty line, a blank one and a
  // comment.
  EXPECT_EQ(rowText(run.screen, 24), "LINEA = 3...OK");
}

TEST_F(CompileTest, EmptyTextBlanksItsSlotAndStillCountsAsHighest) {
  fake::files().addFile("DEMO.TXT", "5 >abcdef\r\n5 >\r\n8 >\r\n");
  compile(run, "DEMO");
  Bytes image = fake::files().bytesOf("DEMO.EPR");
  // Message 8 has no text but is the highest: floor(9 / 8) + 1 = 2. Counting only up to message 5
  // would give 1.
  EXPECT_EQ(image[0], 2);
  EXPECT_EQ(bytesAt(image, slot(5), 32), std::string(32, '\xFF'));
}

// One wrong line with both of its explanations: the Italian reason on the screen and the English
// cause in the notice.
struct BadLine {
  std::string line;
  std::string reason;
  std::string cause;  ///< on standard error, after "DEMO.TXT line 3: "
};

class CompileLineErrorTest : public CompileTest,
                             public testing::WithParamInterface<BadLine> {};

TEST_P(CompileLineErrorTest, ShowsTheReasonWithTheLineNumber) {
  fake::files().addFile("DEMO.EPR", "earlier image");
  // The wrong line is always the third. The good and the bad line after it must have no effect,
  // since the run ends at the first error.
  std::string source = "SLAVE 3\r\n' comment\r\n" + GetParam().line +
                       "\r\n12 >never read\r\nnor this\r\n";
  EXPECT_EQ(failingMessage(source),
            "Errore: (LINEA = 3): " + GetParam().reason);
  EXPECT_EQ(rowText(run.screen, 24), "Premere un tasto...");
  EXPECT_EQ(fake::files().textOf("DEMO.EPR"), "earlier image");
  // No file was even begun: compile turns to the image only after the last line has passed, so a
  // wrong line leaves an earlier image as it was.
  EXPECT_EQ(fake::files().callsOf(fake::Op::kCreateExclusive), 0);
  EXPECT_EQ(run.notices,
            std::vector<std::string>{"DEMO.TXT line 3: " + GetParam().cause});
}

// These texts repeat the ones compile.cc keeps in its unnamed namespace, out of reach from here. A
// change of wording there has to be made here too.
const std::string kSlaveForm = "a slave line is \"SLAVE N\", N from 1 to 31";
const std::string kMessageForm =
    "a message line is \"N >TEXT\", N from 0 to 894";
const std::string kLineForm =
    "a line is \"N >TEXT\", \"SLAVE N\", a comment or blank";

const std::string kBadStatement = "Istruzione non valida.";
const std::string kSlaveSyntax = "Usare sintassi:   SLAVE 1 \xF6 31";
const std::string kBadSlave = "Numero SLAVE non valido.";
const std::string kMessageSyntax = "Usare sintassi:   0 \xF6 894 >TESTO";

// A few cases turn on the order of the checks. "SLAVE x 4" is a syntax error because a third word
// is looked for before the number is checked. "12>Hello" and "-1 >x" are no statements, as their
// first words are not all digits, while 895 is, and so gets the range cause. Slave numbers are
// shown as typed, cut after 12 digits, but "012" is shown as 12 because that cause prints the
// converted number.
INSTANTIATE_TEST_SUITE_P(
    Lines, CompileLineErrorTest,
    testing::Values(
        BadLine{"SLAVE 0", kBadSlave,
                "slave number 0 is outside 1 to 31: " + kSlaveForm},
        BadLine{"SLAVE 0032", kBadSlave,
                "slave number 0032 is outside 1 to 31: " + kSlaveForm},
        BadLine{
            "SLAVE 12345678901234567890", kBadSlave,
            "slave number 123456789012... is outside 1 to 31: " + kSlaveForm},
        BadLine{"SLAVE", kBadSlave, "SLAVE without a number: " + kSlaveForm},
        BadLine{"Slave x", kBadSlave,
                "the slave number is not a number: " + kSlaveForm},
        BadLine{"SLAVE 3 4", kSlaveSyntax,
                "more after the slave number: " + kSlaveForm},
        BadLine{"SLAVE x 4", kSlaveSyntax,
                "more after the slave number: " + kSlaveForm},
        BadLine{"12>Hello", kBadStatement, "not a statement: " + kLineForm},
        BadLine{"895 >x", kBadStatement,
                "message number 895 is outside 0 to 894: " + kMessageForm},
        BadLine{"-1 >x", kBadStatement, "not a statement: " + kLineForm},
        BadLine{"MESSAGE 1 >x", kBadStatement, "not a statement: " + kLineForm},
        BadLine{"12 Hello", kMessageSyntax,
                "no \">\" before the text of message 12: " + kMessageForm},
        BadLine{"012", kMessageSyntax,
                "no \">\" before the text of message 12: " + kMessageForm},
        BadLine{"12 'x >y", kMessageSyntax,
                "no \">\" before the text of message 12: " + kMessageForm}));

TEST_F(CompileTest, LineCountDoesNotWrapOnLongFiles) {
  std::string source;
  // 39999 comment lines and the bad one make 40000, more than a signed 16-bit counter can hold.
  for (int i = 1; i < 40000; ++i) source += "' line\r\n";
  EXPECT_EQ(failingMessage(source + "oops\r\n"),
            "Errore: (LINEA = 40000): " + kBadStatement);
}

TEST_F(CompileTest, MissingMessageFileShowsFileNotFound) {
  EXPECT_EQ(endingMessage([&] { compile(run, "DEMO"); }), "File non trovato.");
  // A name with a "*" is refused as a name, with its own message, and not reported as a file that
  // is missing.
  EXPECT_EQ(endingMessage([&] { compile(run, "DE*MO"); }), "Nome file errato.");
  EXPECT_EQ(fake::files().namesIn("."), std::vector<std::string>{});
}

// What stands where the message file should be and is no file is refused
// as it is opened, before the compile screen: a FIFO would hold the run.
TEST_F(CompileTest, AFolderFifoDeviceOrSocketFails75BeforeTheScreen) {
  struct Case {
    const char* what;
    // kNone marks the folder, which is added by a call of its own.
    fake::Special special;
    const char* cause;
  };
  const Case cases[] = {
      {"a folder", fake::Special::kNone, "DEMO.TXT: Is a directory"},
      {"a FIFO", fake::Special::kFifo, "DEMO.TXT: Is a FIFO"},
      {"a device", fake::Special::kDevice, "DEMO.TXT: Is a device"},
      {"a socket", fake::Special::kSocket, "DEMO.TXT: Is a socket"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake::resetFiles();
    if (c.special == fake::Special::kNone) {
      fake::files().addFolder("DEMO.TXT");
    } else {
      fake::files().addSpecial("DEMO.TXT", c.special);
    }
    EXPECT_EQ(endingMessage([&] { compile(run, "DEMO"); }),
              "Errore fatale (75)");
    EXPECT_EQ(run.notices, std::vector<std::string>{c.cause});
    // Looks through the frames sent, not just the final screen, since the error screen could have
    // covered a compile screen drawn earlier.
    for (const fake::SentFrame& frame : fake::terminal().frames) {
      EXPECT_FALSE(frame.shows("LINEA")) << "the compile screen was drawn";
    }
    EXPECT_EQ(fake::files().callsOf(fake::Op::kRead), 0);
    EXPECT_EQ(fake::files().callsOf(fake::Op::kCreateExclusive), 0);
  }
}

TEST_F(CompileTest, FailedImageWriteLeavesTheEarlierImage) {
  fake::files().addFile("DEMO.EPR", "earlier image");
  // The source is good, so the run gets as far as writing the image and fails only there, on a
  // full disk.
  fake::files().failNext(fake::Op::kWrite, ENOSPC);
  EXPECT_EQ(failingMessage("1 >x\r\n"), "Errore fatale (61)");
  EXPECT_EQ(fake::files().textOf("DEMO.EPR"), "earlier image");
  // Two names mean that the failed write left no partial file behind.
  EXPECT_EQ(fake::files().namesIn(".").size(), 2u);  // DEMO.EPR and DEMO.TXT
}

}  // namespace
