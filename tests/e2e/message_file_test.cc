// Message files as editors and scripts write them: any of the three line
// ends, a byte-order mark, UTF-8 texts; and the compile's notices on
// standard error, after the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "e2e_support.h"
#include "terminal_session.h"

namespace {

// Message n has its 32-byte slot at offset 32 + 32 * n, so message 23 starts at byte 768 and
// message 70 at byte 2272. The 32 bytes before slot 0 are not message text; byte 1 there takes the
// SLAVE number.
constexpr std::size_t kSlotsStart = 32;
constexpr std::size_t kSlotSize = 32;

// `from` must not be empty: an empty string is found at every position, and the loop would never
// end.
std::string replaceAll(std::string text, const std::string& from,
                       const std::string& to) {
  // The search resumes behind the inserted text, so a `to` that contains `from` is not replaced
  // again.
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The tests check `image` before they dereference it, as reading an empty optional is undefined. A
// test that only compares images can compare the optionals themselves.
struct Compiled {
  std::string counter;  ///< row 24 at the end
  std::string errors;   ///< standard error
  std::optional<std::string> image;
};

/// Compiles DEMO.TXT holding `source` in a terminal; the run must succeed.
Compiled compileInTerminal(const std::string& source) {
  // Each call has its own folder, so no image from an earlier call can pass for the result of this
  // one.
  ScratchFolder folder;
  folder.write("DEMO.TXT", source);
  TerminalSession session(kZolmar, {"/C", "DEMO"}, folder.path);
  Compiled compiled;
  // EXPECT rather than ASSERT, here and below: ASSERT macros return without a value and do not
  // compile in a function that returns one. After a failure the struct is still filled in and
  // returned.
  EXPECT_TRUE(session.waitFor([&] {
    return session.row(24).ends_with("...OK");
  })) << session.row(24);
  compiled.counter = session.row(24);
  EXPECT_EQ(session.waitForExit(), 0);
  expectTerminalGivenBack(session);
  // Standard error and the image are read only after the exit, when the run can add nothing more
  // to them.
  compiled.errors = session.standardError();
  compiled.image = folder.read("DEMO.EPR");
  return compiled;
}

// A text shorter than its slot is followed by 0xFF, so callers compare a prefix and often include
// that byte to prove where the text ends. An image that ends before the slot makes substr throw
// std::out_of_range.
std::string slot(const std::string& image, int message) {
  return image.substr(kSlotsStart + kSlotSize * message, kSlotSize);
}

TEST(MessageFileEndToEnd, CrLfCrAndLfGiveOneImageAndOneLineCount) {
  const std::string crLf = demoSource();
  const Compiled dos = compileInTerminal(crLf);
  ASSERT_TRUE(dos.image.has_value());
  EXPECT_EQ(dos.errors, "");
  for (const std::string& lineEnd : {std::string("\r"), std::string("\n")}) {
    SCOPED_TRACE(lineEnd == "\r" ? "CR" : "LF");
    // The pair is replaced as a unit, so each line keeps exactly one line end and the line count
    // has to stay the same.
    const Compiled other = compileInTerminal(replaceAll(crLf, "\r\n", lineEnd));
    EXPECT_EQ(other.counter, dos.counter);
    // `dos.image` is known to hold a value, so equality also proves that this run wrote an image.
    EXPECT_EQ(other.image, dos.image);
    EXPECT_EQ(other.errors, "");
  }
}

TEST(MessageFileEndToEnd, AnLfFileCompilesInAPipeToTheSameImage) {
  ScratchFolder folder;
  // The piped run needs its own folder and call, as compileInTerminal always runs in a terminal.
  // The image it is compared with comes from the CR LF source.
  folder.write("DEMO.TXT", replaceAll(demoSource(), "\r\n", "\n"));
  const PipedRun piped = runPiped(kZolmar, {"/C", "DEMO"}, folder.path);
  EXPECT_EQ(piped.exitStatus, 0);
  EXPECT_TRUE(piped.output.ends_with("...OK\n")) << piped.output;
  const Compiled dos = compileInTerminal(demoSource());
  EXPECT_EQ(folder.read("DEMO.EPR"), dos.image);
}

TEST(MessageFileEndToEnd, Utf8AccentsReachTheImageAsCodePage437) {
  const Compiled compiled = compileInTerminal(
      "SLAVE 2\n0 >\xC3\xA0 \xC3\xA8 \xC3\xAC \xC3\xB2 "
      "\xC3\xB9\n");
  ASSERT_TRUE(compiled.image.has_value());
  // Ten bytes: five letters, each two bytes in UTF-8 and one in the image, four spaces and the
  // closing 0xFF.
  EXPECT_EQ(slot(*compiled.image, 0).substr(0, 10),
            "\x85 \x8A \x8D \x95 \x97\xFF");
  EXPECT_EQ(compiled.errors, "");  // every character has its byte
}

TEST(MessageFileEndToEnd, MixedLineEndsGiveTheImageOfTheFileSavedWithCrLf) {
  // The literal is split before "C" because a hex escape takes in every hex digit that follows:
  // "\xB0C" would be read as one escape. The same split recurs wherever a C follows the degree
  // sign.
  const std::string crLf =
      "SLAVE 4\r\n22 >PRESSIONE BASSA\r\n23 >TEMPERATURA 80\xC2\xB0"
      "C\r\n24 >PULIRE IL FILTRO\r\n25 >FINE CICLO\r\n";
  const Compiled dos = compileInTerminal(crLf);
  ASSERT_TRUE(dos.image.has_value());
  EXPECT_EQ(slot(*dos.image, 23).substr(0, 15), "TEMPERATURA 80\xF8");
  const std::string mixed[] = {
      // A Linux file with one line pasted from a customer's file.
      "SLAVE 4\n22 >PRESSIONE BASSA\n23 >TEMPERATURA 80\xC2\xB0"
      "C\r\n24 >PULIRE IL FILTRO\n25 >FINE CICLO\n",
      // A CR LF file with a line added by echo ... >>.
      "SLAVE 4\r\n22 >PRESSIONE BASSA\r\n23 >TEMPERATURA 80\xC2\xB0"
      "C\r\n24 >PULIRE IL FILTRO\r\n25 >FINE CICLO\n",
      // A CR LF file without a last line end, then sed -i '$a ...'.
      "SLAVE 4\r\n22 >PRESSIONE BASSA\r\n23 >TEMPERATURA 80\xC2\xB0"
      "C\n24 >PULIRE IL FILTRO\n25 >FINE CICLO\n"};
  for (const std::string& file : mixed) {
    SCOPED_TRACE(file);
    const Compiled compiled = compileInTerminal(file);
    // Equal counters show that each line end counted once, whichever kind it was.
    EXPECT_EQ(compiled.counter, dos.counter);
    EXPECT_EQ(compiled.image, dos.image);
    EXPECT_EQ(compiled.errors, "");
  }
}

TEST(MessageFileEndToEnd, ACodePage437FileAsTheDosToolReadItKeepsItsBytes) {
  // Accented letters, the degree sign and box drawing, with CR LF and the
  // end-of-data mark as DOS editors wrote them.
  const std::string texts[] = {"Velocit\x85 ridotta",
                               "Temperatura 80\xF8"
                               "C",
                               "\xC9\xCD\xCD\xBB PRONTA \xC8\xCD\xCD\xBC",
                               "Qualit\x85 per\x95 cos\x8D"};
  std::string file = "' elenco della pressa 2\r\nSLAVE 2\r\n";
  for (int n = 0; n < 4; ++n) {
    file += std::to_string(n) + " >" + texts[n] + "\r\n";
  }
  // The 0x1A goes after the last line end, on no numbered line, and must leave no trace in the
  // four slots.
  const Compiled compiled = compileInTerminal(file + "\x1A");
  ASSERT_TRUE(compiled.image.has_value());
  for (int n = 0; n < 4; ++n) {
    // One byte more than the text takes in the closing 0xFF: "Velocit\x85 ridotta" is 16 bytes, so
    // 17 are compared.
    EXPECT_EQ(slot(*compiled.image, n).substr(0, texts[n].size() + 1),
              texts[n] + "\xFF");
  }
  EXPECT_EQ(compiled.errors, "");
}

TEST(MessageFileEndToEnd, AWindows1252FileIsReadAsItWasWritten) {
  const Compiled compiled = compileInTerminal(
      "1 >Velocit\xE0 ridotta\r\n2 >Temperatura 80\xB0"
      "C\r\n"
      "3 >\xABPorta aperta\xBB\r\n4 >Costo 5\x80\r\n");
  ASSERT_TRUE(compiled.image.has_value());
  EXPECT_EQ(slot(*compiled.image, 1).substr(0, 17), "Velocit\x85 ridotta\xFF");
  EXPECT_EQ(slot(*compiled.image, 2).substr(0, 16),
            "Temperatura 80\xF8"
            "C");
  EXPECT_EQ(slot(*compiled.image, 3).substr(0, 14), "\xAEPorta aperta\xAF");
  // One input byte, 0x80, becomes three in the slot, so a text can grow in conversion.
  EXPECT_EQ(slot(*compiled.image, 4).substr(0, 10), "Costo 5EUR");
  // The whole text is compared, which fixes the order too: the notice on the reading first, then
  // the one on the single character.
  EXPECT_EQ(compiled.errors,
            "zolmar: DEMO.TXT line 1: read as Windows-1252 (ANSI), as its "
            "accented letters stand: 4 texts not in UTF-8, from this line on; "
            "to say so, make the first line \"' coding: windows-1252\"\n"
            "zolmar: DEMO.TXT line 4: U+20AC has no code page 437 form for a "
            "text, written as \"EUR\"\n");
}

TEST(MessageFileEndToEnd, ALineAddedOnAnOldPcIsReadItsOwnWayAndNoted) {
  const Compiled compiled = compileInTerminal(
      "SLAVE 7\n1 >Velocit\xC3\xA0 ridotta\n2 >Perch\xC3\xA9 fermo\n"
      "70 >Temperatura 200\xB0"
      "C\n");
  ASSERT_TRUE(compiled.image.has_value());
  EXPECT_EQ(slot(*compiled.image, 1).substr(0, 8), "Velocit\x85");
  EXPECT_EQ(slot(*compiled.image, 70).substr(0, 18),
            "Temperatura 200\xF8"
            "C\xFF");
  EXPECT_TRUE(contains(compiled.errors,
                       "zolmar: DEMO.TXT: texts read in two ways: 2 as UTF-8 "
                       "(the first on line 2), 1 as Windows-1252 (the first on "
                       "line 4)"))
      << compiled.errors;
}

TEST(MessageFileEndToEnd, ADeclarationFixesTheReadingOfTheWholeFile) {
  // A box-drawing sign before an accented letter happens to be UTF-8.
  const std::string boxAndLetter = "\xC3\xA0 PRONTO";
  const Compiled guessed = compileInTerminal("1 >" + boxAndLetter + "\r\n");
  ASSERT_TRUE(guessed.image.has_value());
  EXPECT_EQ(slot(*guessed.image, 1).substr(0, 9), "\x85 PRONTO\xFF");
  const Compiled declared =
      compileInTerminal("' coding: cp437\r\n1 >" + boxAndLetter + "\r\n");
  ASSERT_TRUE(declared.image.has_value());
  EXPECT_EQ(slot(*declared.image, 1).substr(0, 10), boxAndLetter + "\xFF");
  EXPECT_EQ(declared.errors, "");
}

TEST(MessageFileEndToEnd, Utf16WithEitherMarkGivesTheImageOfItsUtf8) {
  const std::u16string text = u"SLAVE 4\r\n1 >Velocit\u00E0 80\u00B0C\r\n";
  std::string little = "\xFF\xFE";
  std::string big = "\xFE\xFF";
  // Every unit goes into both strings with its bytes swapped: U+00E0 is E0 00 in `little` and 00
  // E0 in `big`. The marks set above are U+FEFF in the same two orders.
  for (char16_t unit : text) {
    little += static_cast<char>(unit & 0xFF);
    little += static_cast<char>(unit >> 8);
    big += static_cast<char>(unit >> 8);
    big += static_cast<char>(unit & 0xFF);
  }
  const Compiled utf8 = compileInTerminal(
      "SLAVE 4\r\n1 >Velocit\xC3\xA0 80\xC2\xB0"
      "C\r\n");
  ASSERT_TRUE(utf8.image.has_value());
  for (const std::string& file : {little, big}) {
    SCOPED_TRACE(file.substr(0, 2) == "\xFF\xFE" ? "little" : "big");
    const Compiled compiled = compileInTerminal(file);
    EXPECT_EQ(compiled.image, utf8.image);
    EXPECT_EQ(compiled.counter, utf8.counter);
    EXPECT_EQ(compiled.errors, "");
  }
}

TEST(MessageFileEndToEnd, Utf16WithoutAMarkFailsOnItsLineAndSaysWhy) {
  ScratchFolder folder;
  const std::u16string text = u"SLAVE 4\r\n1 >PRONTA\r\n";
  std::string little;
  for (char16_t unit : text) {
    little += static_cast<char>(unit & 0xFF);
    little += static_cast<char>(unit >> 8);
  }
  folder.write("DEMO.TXT", little);
  // The session is run directly because compileInTerminal expects a successful compile, and this
  // one must stop with an error screen.
  TerminalSession session(kZolmar, {"/C", "DEMO"}, folder.path);
  expectErrorScreenAndKey(session,
                          "Errore: (LINEA = 1): Istruzione non valida.");
  EXPECT_EQ(session.standardError(),
            "zolmar: DEMO.TXT looks like UTF-16 without a byte-order mark: "
            "save it as UTF-8\n");
}

TEST(MessageFileEndToEnd, AByteOrderMarkAtTheStartIsSkipped) {
  const Compiled compiled =
      compileInTerminal("\xEF\xBB\xBFSLAVE 3\r\n1 >PRONTA\r\n");
  ASSERT_TRUE(compiled.image.has_value());
  // Byte 1 holds the 3 of "SLAVE 3", so the first line was understood despite the mark before it.
  EXPECT_EQ(compiled.image->at(1), '\x03');
  EXPECT_EQ(slot(*compiled.image, 1).substr(0, 7), "PRONTA\xFF");
}

TEST(MessageFileEndToEnd, ATextCutTo32CharactersIsNotedOnStandardError) {
  const Compiled compiled =
      compileInTerminal("SLAVE 1\r\n5 >" + std::string(40, 'A') + "\r\n");
  ASSERT_TRUE(compiled.image.has_value());
  // A text of 32 characters or more fills the slot, leaving no room for a closing 0xFF.
  EXPECT_EQ(slot(*compiled.image, 5), std::string(32, 'A'));
  EXPECT_TRUE(compiled.errors.starts_with("zolmar: ")) << compiled.errors;
  // Each notice ends in a line feed, so one line feed means the cut was noted once and nothing
  // else was.
  EXPECT_EQ(std::count(compiled.errors.begin(), compiled.errors.end(), '\n'), 1)
      << compiled.errors;
}

}  // namespace
