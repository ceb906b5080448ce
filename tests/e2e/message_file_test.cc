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

constexpr std::size_t kSlotsStart = 32;
constexpr std::size_t kSlotSize = 32;

std::string replaceAll(std::string text, const std::string& from,
                       const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

struct Compiled {
  std::string counter;  ///< row 24 at the end
  std::string errors;   ///< standard error
  std::optional<std::string> image;
};

/// Compiles DEMO.TXT holding `source` in a terminal; the run must succeed.
Compiled compileInTerminal(const std::string& source) {
  ScratchFolder folder;
  folder.write("DEMO.TXT", source);
  TerminalSession session(kZolmar, {"/C", "DEMO"}, folder.path);
  Compiled compiled;
  EXPECT_TRUE(session.waitFor([&] {
    return session.row(24).ends_with("...OK");
  })) << session.row(24);
  compiled.counter = session.row(24);
  EXPECT_EQ(session.waitForExit(), 0);
  expectTerminalGivenBack(session);
  compiled.errors = session.standardError();
  compiled.image = folder.read("DEMO.EPR");
  return compiled;
}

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
    const Compiled other = compileInTerminal(replaceAll(crLf, "\r\n", lineEnd));
    EXPECT_EQ(other.counter, dos.counter);
    EXPECT_EQ(other.image, dos.image);
    EXPECT_EQ(other.errors, "");
  }
}

TEST(MessageFileEndToEnd, AnLfFileCompilesInAPipeToTheSameImage) {
  ScratchFolder folder;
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
  EXPECT_EQ(slot(*compiled.image, 0).substr(0, 10),
            "\x85 \x8A \x8D \x95 \x97\xFF");
  EXPECT_EQ(compiled.errors, "");  // every character has its byte
}

TEST(MessageFileEndToEnd, MixedLineEndsGiveTheImageOfTheFileSavedWithCrLf) {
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
    EXPECT_EQ(compiled.counter, dos.counter);
    EXPECT_EQ(compiled.image, dos.image);
    EXPECT_EQ(compiled.errors, "");
  }
}

TEST(MessageFileEndToEnd, ALatin1FileIsNotedOnceAndKeptAsItStands) {
  const Compiled compiled = compileInTerminal(
      "1 >PRONTA\r\n2 >Velocit\xE0 alta\r\n3 >Qualit\xE0\r\n");
  ASSERT_TRUE(compiled.image.has_value());
  EXPECT_EQ(slot(*compiled.image, 3).substr(0, 8), "Qualit\xE0\xFF");
  EXPECT_EQ(compiled.errors,
            "zolmar: DEMO.TXT line 2: byte 0xE0 after a letter shows on the "
            "terminal as U+03B1 (in Windows-1252 and Latin-1 it is U+00E0); 2 "
            "lines hold such bytes: if this file was saved as ANSI or "
            "Latin-1, save it as UTF-8\n");
}

TEST(MessageFileEndToEnd, AByteOrderMarkAtTheStartIsSkipped) {
  const Compiled compiled =
      compileInTerminal("\xEF\xBB\xBFSLAVE 3\r\n1 >PRONTA\r\n");
  ASSERT_TRUE(compiled.image.has_value());
  EXPECT_EQ(compiled.image->at(1), '\x03');
  EXPECT_EQ(slot(*compiled.image, 1).substr(0, 7), "PRONTA\xFF");
}

TEST(MessageFileEndToEnd, ATextCutTo32CharactersIsNotedOnStandardError) {
  const Compiled compiled =
      compileInTerminal("SLAVE 1\r\n5 >" + std::string(40, 'A') + "\r\n");
  ASSERT_TRUE(compiled.image.has_value());
  EXPECT_EQ(slot(*compiled.image, 5), std::string(32, 'A'));
  EXPECT_TRUE(compiled.errors.starts_with("zolmar: ")) << compiled.errors;
  EXPECT_EQ(std::count(compiled.errors.begin(), compiled.errors.end(), '\n'), 1)
      << compiled.errors;
}

}  // namespace
