#include "driver/options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

TEST(CommandTailTest, JoinsArgumentsWithSingleSpacesAndDropsLeadingSpaces) {
  struct Case {
    std::vector<const char*> args;  // after the program name
    std::string tail;
  };
  const Case cases[] = {
      {{}, ""},
      {{"/C", "/1", "DEMO"}, "/C /1 DEMO"},
      {{"/C /1 DEMO"}, "/C /1 DEMO"},
      {{"   "}, ""},
      {{"", "", "/C"}, "/C"},
      {{"  /2", "demo  "}, "/2 demo  "},
      {{"\t/C", "X"}, "\t/C X"},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"zolmar"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(commandTail(static_cast<int>(argv.size()), argv.data()), c.tail)
        << "tail " << c.tail;
  }
}

TEST(CommandTailTest, ACommandLineAsTypedLosesOnlyTheProgramName) {
  struct Case {
    const char* line;
    const char* tail;
  };
  const Case cases[] = {
      {"zolmar", ""},
      {"zolmar   ", ""},
      {"zolmar /C DEMO", "/C DEMO"},
      // As typed: the runtime's splitting and unquoting never happen.
      {"zolmar  /C  \"My Demo\"  ", "/C  \"My Demo\"  "},
      {"ZOLMAR.EXE /c/1 caff\xC3\xA8", "/c/1 caff\xC3\xA8"},
      {"\"C:\\Program Files\\zolmar.exe\" /1 X", "/1 X"},
      {"C:\\\"Program Files\"\\zolmar /1 X", "/1 X"},
      {"zolmar\t/C X", "\t/C X"},
      {"\"unclosed /C X", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tailOfCommandLine(c.line), c.tail) << "line " << c.line;
  }
}

struct ScanCase {
  const char* tail;
  bool compile;
  int port;  // the port chosen, 0 for none
  int lastOptionPos;
  const char* fileName;
};

void expectScan(const ScanCase& c) {
  SCOPED_TRACE(c.tail);
  const std::optional<RunOptions> options = scanOptions(c.tail);
  ASSERT_TRUE(options.has_value());
  EXPECT_EQ(options->doCompile, c.compile);
  EXPECT_EQ(chosenPort(*options), c.port);
  EXPECT_EQ(options->lastOptionPos, c.lastOptionPos);
  EXPECT_EQ(options->fileName, c.fileName);
}

TEST(ScanOptionsTest, FindsOptionsAndCutsTheFileName) {
  const ScanCase cases[] = {
      {"/C /1 DEMO", true, 1, 4, "DEMO"},
      {"/2 demo", false, 2, 1, "demo"},
      {"/c/1/3 X", true, 1, 5, "X"},
      {"/C", true, 0, 1, ""},
      // The lowest port number wins, not the first typed.
      {"/3 /1 NAME", false, 1, 4, "NAME"},
      {"/4 /2 /3 NAME", false, 2, 7, "NAME"},
      // The name keeps its case and inner blanks; only spaces are trimmed.
      {"/c   My Demo  ", true, 0, 1, "My Demo"},
      {"/C\tDEMO\t", true, 0, 1, "\tDEMO\t"},
      {"/c caff\x82", true, 0, 1, "caff\x82"},
      {"/C ../msg/demo", true, 0, 1, "../msg/demo"},
      // Options need not be separated from the name.
      {"/CDEMO", true, 0, 1, "DEMO"},
      {"/C/1DEMO", true, 1, 3, "DEMO"},
      {"/c/2 demo.txt", true, 2, 3, "demo.txt"},
  };
  for (const ScanCase& c : cases) expectScan(c);
}

// Options stand before the name and only there: what follows the first word
// that is not made of options is the name, and a "/" inside a path is never
// an option. Each of these once gave the result in the comment.
TEST(ScanOptionsTest, TakesOptionsOnlyBeforeTheName) {
  const ScanCase cases[] = {
      // "/1 X", as only the first "/1" counted.
      {"/1 /1 X", false, 1, 4, "X"},
      // The empty name after the "/1".
      {"/C NAME /1", true, 0, 1, "NAME /1"},
      // "B", downloaded through COM2.
      {"/C A/2B", true, 0, 1, "A/2B"},
      // "arlo/DEMO", the "/c" of "/carlo" taken for the option.
      {"/1 /home/carlo/DEMO", false, 1, 1, "/home/carlo/DEMO"},
      // A download through COM2 as well.
      {"/C /srv/2024/DEMO", true, 0, 1, "/srv/2024/DEMO"},
      {"/2 /Clienti/DEMO", false, 2, 1, "/Clienti/DEMO"},
      {"/C /1/DEMO", true, 0, 1, "/1/DEMO"},
  };
  for (const ScanCase& c : cases) expectScan(c);
}

TEST(ScanOptionsTest, SetsEveryPortFlagFound) {
  const std::optional<RunOptions> options = scanOptions("/4 /2 X");
  ASSERT_TRUE(options.has_value());
  EXPECT_FALSE(options->port1);
  EXPECT_TRUE(options->port2);
  EXPECT_FALSE(options->port3);
  EXPECT_TRUE(options->port4);
}

TEST(ScanOptionsTest, ReportsATailWithoutAnyOption) {
  for (const char* tail :
       {"DEMO", "/5 DEMO", "\\C DEMO", "C/ DEMO", "/ C",
        // Once a compile of the empty name.
        "NAME /C",
        // Once a compile of "dir/DEMO".
        "/Cdir/DEMO", "/2024/DEMO",
        // Once /C with the name "X": a tab belongs to its word.
        "\t/C X"}) {
    EXPECT_FALSE(scanOptions(tail).has_value()) << tail;
  }
}

TEST(RequestOfTest, TellsUsageHelpVersionAndPortsFromARun) {
  for (const char* tail : {"", "/?"}) {
    EXPECT_EQ(requestOf(tail), TailRequest::kUsage) << tail;
  }
  for (const char* tail : {"--help", "-h"}) {
    EXPECT_EQ(requestOf(tail), TailRequest::kHelp) << tail;
  }
  for (const char* tail : {"--version", "-V"}) {
    EXPECT_EQ(requestOf(tail), TailRequest::kVersion) << tail;
  }
  EXPECT_EQ(requestOf("--ports"), TailRequest::kPorts);
  // Only the whole tail asks.
  for (const char* tail : {"--help DEMO", "/C --help", "-H", "-v", "/? X",
                           "--version ", "--ports /1", "--PORTS", "-p"}) {
    EXPECT_EQ(requestOf(tail), TailRequest::kRun) << tail;
  }
}

// Options typed after the name are part of it; the command line that puts
// them before it takes the options typed before, those after, the name.
TEST(OptionsFirstCommandTest, MovesTrailingOptionWordsBeforeTheName) {
  struct Case {
    const char* tail;
    std::optional<std::string> command;
  };
  const Case cases[] = {
      {"/C PRESSA7 /1", "zolmar /C /1 PRESSA7"},
      {"/c PRESSA7 /2 /c/3", "zolmar /c /2 /c/3 PRESSA7"},
      {"/CPRESSA7 /1", "zolmar /C /1 PRESSA7"},
      {"/1  /C  My Demo\t/c ", "zolmar /1 /C /c My Demo"},
      {"/C A/2 /1", "zolmar /C /1 A/2"},
      {"/1 PRESSA7.EPR /C", "zolmar /1 /C PRESSA7.EPR"},
      // The last word is no option, or there is no name before it.
      {"/C PRESSA7", std::nullopt},
      {"/C PRESSA7 /1X", std::nullopt},
      {"/C PRESSA7 /", std::nullopt},
      {"/C /1 PRESSA7", std::nullopt},
      {"/C", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    const std::optional<RunOptions> options = scanOptions(c.tail);
    ASSERT_TRUE(options.has_value());
    EXPECT_EQ(optionsFirstCommand(c.tail, *options), c.command);
  }
}

// Where no file name can hold a quote, one pair around the whole name is
// the shell's; where names can, the shell took its own and any left stay.
TEST(WithoutShellQuotesTest, DropsOnePairAroundTheWholeNameWhereNamesHoldNone) {
  struct Case {
    const char* name;
    const char* onWindows;  ///< names hold no quotes
  };
  const Case cases[] = {
      {"\"My D\xC3\xA9mo\"", "My D\xC3\xA9mo"},
      {"\"DEMO.TXT\"", "DEMO.TXT"},
      {"\"sub dir\\DEMO\"", "sub dir\\DEMO"},
      {"\"\"", ""},
      // Not one pair around the whole name.
      {"\"A\" \"B\"", "\"A\" \"B\""},
      {"\"\"DEMO\"\"", "\"\"DEMO\"\""},
      {"\"DEMO", "\"DEMO"},
      {"DEMO\"", "DEMO\""},
      {"sub\\\"DEMO\"", "sub\\\"DEMO\""},
      {"\"", "\""},
      {"DEMO", "DEMO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(withoutShellQuotes(c.name, false), c.onWindows);
    EXPECT_EQ(withoutShellQuotes(c.name, true), c.name);
  }
}

}  // namespace
