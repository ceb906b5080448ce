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
      // Options typed against the name, as on DOS.
      {"zolmar/C/1 DEMO", "/C/1 DEMO"},
      {"C:\\Tools\\ZOLMAR.EXE/c X", "/c X"},
      {"C:/Tools/zolmar.exe /C DEMO", "/C DEMO"},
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
      // A port the tool does not have starts the name: "/12" is no /1.
      {"/C /7 DEMO", true, 0, 1, "/7 DEMO"},
      {"/1 /12 DEMO", false, 1, 1, "/12 DEMO"},
      {"/C /c/12 DEMO", true, 0, 1, "/c/12 DEMO"},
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

// Blanks after the word are cmd's, kept before a ">" or a "|".
TEST(RequestOfTest, TellsUsageHelpVersionAndPortsFromARun) {
  struct Case {
    const char* tail;
    TailRequest request;
  };
  const Case cases[] = {
      {"", TailRequest::kUsage},
      {"/?", TailRequest::kUsage},
      {"/? ", TailRequest::kUsage},
      {"--help", TailRequest::kHelp},
      {"-h \t ", TailRequest::kHelp},
      {"--version", TailRequest::kVersion},
      {"--version ", TailRequest::kVersion},
      {"-V", TailRequest::kVersion},
      {"--ports", TailRequest::kPorts},
      {"--ports  ", TailRequest::kPorts},
      // Only the whole tail asks.
      {"--help DEMO", TailRequest::kRun},
      {"/C --help", TailRequest::kRun},
      {"-H", TailRequest::kRun},
      {"-v", TailRequest::kRun},
      {"/? X", TailRequest::kRun},
      {"--ports /1", TailRequest::kRun},
      {"--PORTS", TailRequest::kRun},
      {"-p", TailRequest::kRun},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(requestOf(c.tail), c.request) << "tail \"" << c.tail << "\"";
  }
}

// Where an option could stand, "/N" with N from 5 to 99 is a port the tool
// does not have; the command reaches it through /1.
TEST(UnknownPortOptionTest, FindsAPortBeyondFourWhereAnOptionCouldStand) {
  struct Case {
    const char* tail;
    const char* typed;  // nullptr for none
    int number;
    const char* command;
  };
  const Case cases[] = {
      {"/7 DEMO", "/7", 7, "zolmar /1 DEMO"},
      {"/C /7 DEMO", "/7", 7, "zolmar /C /1 DEMO"},
      {"/c/12  My Demo ", "/12", 12, "zolmar /C /1 My Demo"},
      {"/2 /7 /c DEMO", "/7", 7, "zolmar /C /1 DEMO"},
      {"/99 /5 X", "/99", 99, "zolmar /1 X"},
      {"/05 X", "/05", 5, "zolmar /1 X"},
      {"/7", "/7", 7, "zolmar /1 NAME"},
      // No such word where an option could stand.
      {"/C DEMO /7", nullptr, 0, ""},
      {"/C /4 DEMO", nullptr, 0, ""},
      {"/100 DEMO", nullptr, 0, ""},
      {"/0 DEMO", nullptr, 0, ""},
      {"/7/DEMO X", nullptr, 0, ""},
      {"/7X DEMO", nullptr, 0, ""},
      {"/C7 DEMO", nullptr, 0, ""},
      {"//7 DEMO", nullptr, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    const std::optional<UnknownPortOption> unknown = unknownPortOption(c.tail);
    ASSERT_EQ(unknown.has_value(), c.typed != nullptr);
    if (!unknown) continue;
    EXPECT_EQ(unknown->typed, c.typed);
    EXPECT_EQ(unknown->number, c.number);
    EXPECT_EQ(unknown->command, c.command);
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

}  // namespace
