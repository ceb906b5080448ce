// The built zolmar as a user meets it: in a terminal of 80x25, or in a
// script with its output in a pipe.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "terminal_session.h"

namespace {

/// Lines of a message file, each ended by CR LF.
std::string messageFile(const std::vector<std::string>& lines) {
  // The last line gets its CR LF too, so the number of CR bytes equals the number of lines.
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

TEST(ZolmarEndToEnd, EmptyCommandLineShowsTheUsageScreen) {
  ScratchFolder folder;
  TerminalSession session(kZolmar, {}, folder.path);
  EXPECT_EQ(session.waitForExit(), 0);
  const std::vector<std::string> usage = {
      "",
      "ZOLMAR [/C] [/n] NomeFile",
      "",
      "Lista comandi:",
      "/C          Compila il file NomeFile.TXT generando il file NomeFile.EPR",
      "/n          Trasferisce NomeFile.EPR sulla FLASH-EPROM tramite COMn "
      "(n=1/2)",
      "NomeFile    Nome del file senza estensione .TXT",
      "",
      "Esempio:",
      "ZOLMAR /C /1 DEMO",
      "Compila DEMO.TXT e trasferisce DEMO.EPR tramite la COM1",
  };
  // waitForExit() has already pumped the final output, so this normally holds at once. Being an
  // ASSERT, it ends the test when the last usage line is missing, before the loop below can report
  // a mismatch for row after row.
  ASSERT_TRUE(session.waitForRow(11, usage.back())) << session.row(11);
  // The whole window is compared, not just the text: rows 1 to 11 must match the list, whose first
  // entry is the blank top row, and rows 12 to 25 must be empty. Rows count from 1 and the vector
  // from 0, hence row - 1.
  for (int row = 1; row <= 25; ++row) {
    const std::string expected =
        row <= static_cast<int>(usage.size()) ? usage[row - 1] : "";
    EXPECT_EQ(session.row(row), expected) << "row " << row;
  }
  expectTerminalGivenBack(session);
}

TEST(ZolmarEndToEnd, TailWithoutOptionsWaitsForAKeyAndFails) {
  ScratchFolder folder;
  TerminalSession session(kZolmar, {"DEMO"}, folder.path);
  expectErrorScreenAndKey(
      session, "Errore: /opzioni non trovate prima del nome del file.");
  EXPECT_EQ(session.standardError(),
            "zolmar: no option (/C, /1 to /4) before the name: the command "
            "line is \"zolmar [/C] [/n] NAME\", as in \"zolmar /C /1 "
            "DEMO\"\n");
}

TEST(ZolmarEndToEnd, CompilesTheDemoFile) {
  ScratchFolder folder;
  const std::string source = demoSource();
  ASSERT_FALSE(source.empty());
  folder.write("DEMO.TXT", source);
  // The expected counter comes from the source itself, one CR for each line, so editing the demo
  // text does not break the test.
  const long lines = std::count(source.begin(), source.end(), '\r');

  // Arguments split or in one piece are alike, and options fold case.
  TerminalSession session(kZolmar, {"/c", "DEMO"}, folder.path);
  EXPECT_EQ(session.waitForExit(), 0);
  const std::string counterRow = "LINEA = " + std::to_string(lines) + "...OK";
  EXPECT_TRUE(session.waitForRow(24, counterRow)) << session.row(24);
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(session.row(row), "") << row;

  const std::optional<std::string> image = folder.read("DEMO.EPR");
  ASSERT_TRUE(image.has_value());
  ASSERT_EQ(image->size(), 28672u);
  // The cast keeps a byte above 127 from comparing as a negative number where char is signed.
  EXPECT_EQ(static_cast<unsigned char>((*image)[1]), 3u) << "slave number";
  // The header fills bytes 0 to 31, so the first message text starts at offset 32; the expected
  // text is 15 characters long.
  EXPECT_EQ(image->substr(32, 15), "MACCHINA PRONTA");
  expectTerminalGivenBack(session);
}

TEST(ZolmarEndToEnd, WrongLineShowsTheLineErrorAndWritesNoImage) {
  struct Case {
    std::vector<std::string> lines;
    std::string message;
    std::string cause;  ///< on standard error
  };
  const Case cases[] = {
      {{"' pressa 2", "SLAVE 3", "12>CICLO"},
       "Errore: (LINEA = 3): Istruzione non valida.",
       "BAD.TXT line 3: not a statement: a line is \"N >TEXT\", \"SLAVE "
       "N\", a comment or blank"},
      // The division sign is the code page 437 byte 0xF6, shown as UTF-8.
      {{"", "SLAVE 3 4"},
       "Errore: (LINEA = 2): Usare sintassi:   SLAVE 1 ÷ 31",
       "BAD.TXT line 2: more after the slave number: a slave line is "
       "\"SLAVE N\", N from 1 to 31"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // A new folder for each case, so that an image found below could only come from this run.
    ScratchFolder folder;
    folder.write("BAD.TXT", messageFile(c.lines));
    // Option and name go in as a single argument here, while other tests pass them as two.
    TerminalSession session(kZolmar, {"/C BAD"}, folder.path);
    expectErrorScreenAndKey(session, c.message, "\r");
    EXPECT_EQ(session.standardError(), "zolmar: " + c.cause + "\n");
    EXPECT_FALSE(folder.read("BAD.EPR").has_value());
  }
}

// The expected cause names the folder in canonical form: where the temporary directory is reached
// through a symbolic link, the path as created would not match.
TEST(ZolmarEndToEnd, MissingMessageFileIsNotFound) {
  ScratchFolder folder;
  TerminalSession session(kZolmar, {"/C", "NOPE"}, folder.path);
  expectErrorScreenAndKey(session, "File non trovato.", "\x1b");
  // The cause, after the screen, on standard error.
  EXPECT_EQ(session.standardError(),
            "zolmar: NOPE.TXT: No such file or directory in " +
                std::filesystem::canonical(folder.path).string() + "\n");
}

TEST(ZolmarEndToEnd, InAScriptPrintsOnlyTheFinalScreenText) {
  struct Case {
    std::vector<std::string> args;
    std::string output;
    int exitStatus;
  };
  ScratchFolder folder;
  const std::string source = demoSource();
  folder.write("DEMO.TXT", source);
  const std::string lines =
      std::to_string(std::count(source.begin(), source.end(), '\r'));
  const Case cases[] = {
      // Standard input is /dev/null: the key wait ends at once.
      {{"DEMO"},
       "Errore: /opzioni non trovate prima del nome del file.\n"
       "Premere un tasto...\n",
       1},
      {{"/C", "DEMO"}, "LINEA = " + lines + "...OK\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    const PipedRun run = runPiped(kZolmar, c.args, folder.path);
    EXPECT_EQ(run.output, c.output);
    // No escape sequence and no bell may reach a pipe. The comparison above implies it for these
    // texts, but this check still states the rule if an expected output is edited.
    EXPECT_EQ(run.output.find_first_of("\x1b\a"), std::string::npos);
    EXPECT_EQ(run.exitStatus, c.exitStatus);
  }
}

}  // namespace
