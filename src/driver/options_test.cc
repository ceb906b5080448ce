#include "driver/options.h"

#include <gtest/gtest.h>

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

struct ScanCase {
  const char* tail;
  bool compile;
  int port;  // the port chosen, 0 for none
  int lastOptionPos;
  const char* fileName;
};

TEST(ScanOptionsTest, FindsOptionsAndCutsTheFileName) {
  const ScanCase cases[] = {
      {"/C /1 DEMO", true, 1, 4, "DEMO"},
      {"/2 demo", false, 2, 1, "demo"},
      {"/c/1/3 X", true, 1, 5, "X"},
      {"/C", true, 0, 1, ""},
      // Only the first "/1" counts, so the name is all that follows it.
      {"/1 /1 X", false, 1, 1, "/1 X"},
      // The lowest port number wins, not the first typed.
      {"/3 /1 NAME", false, 1, 4, "NAME"},
      {"/4 /2 /3 NAME", false, 2, 7, "NAME"},
      // An option after the name leaves the name empty.
      {"/C NAME /1", true, 1, 9, ""},
      // The name keeps its case and inner blanks; only spaces are trimmed.
      {"/c   My Demo  ", true, 0, 1, "My Demo"},
      {"/C\tDEMO\t", true, 0, 1, "\tDEMO\t"},
      {"/c caff\x82", true, 0, 1, "caff\x82"},
      // An occurrence inside what was meant as the name counts as well.
      {"/C A/2B", true, 2, 5, "B"},
      {"/C ../msg/demo", true, 0, 1, "../msg/demo"},
      // Options need not be separated from the name.
      {"/CDEMO", true, 0, 1, "DEMO"},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.tail);
    const std::optional<RunOptions> options = scanOptions(c.tail);
    ASSERT_TRUE(options.has_value());
    EXPECT_EQ(options->doCompile, c.compile);
    EXPECT_EQ(chosenPort(*options), c.port);
    EXPECT_EQ(options->lastOptionPos, c.lastOptionPos);
    EXPECT_EQ(options->fileName, c.fileName);
  }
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
  for (const char* tail : {"DEMO", "/5 DEMO", "\\C DEMO", "C/ DEMO", "/ C"}) {
    EXPECT_FALSE(scanOptions(tail).has_value()) << tail;
  }
}

}  // namespace
