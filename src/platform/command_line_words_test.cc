#include "platform/command_line_words.h"

#include <gtest/gtest.h>

namespace {

using Words = std::vector<std::string>;

struct LineCase {
  const char* line;
  Words words;
};

}  // namespace

TEST(CommandLineWords, SplitAsTheCRuntimeDoes) {
  const LineCase cases[] = {
      {R"(dump)", {}},
      {R"(dump  --list   DEMO )", {"--list", "DEMO"}},
      {"dump\t-t\tA B", {"-t", "A", "B"}},
      // The program name: quotes only open and close, backslashes stay.
      {R"("C:\Program Files\zolmar-dump.exe" X)", {"X"}},
      {R"(C:\a" "b\dump.exe X)", {"X"}},
      {R"("C:\x\"dump X)", {"X"}},
      // Quoted blanks, and quotes anywhere in a word.
      {"d \"C:\\Łódź dir\\DEMO.EPR\" \"a\tb\"",
       {"C:\\Łódź dir\\DEMO.EPR", "a\tb"}},
      {R"(d a"b c"d)", {"ab cd"}},
      {R"(d "" x "")", {"", "x", ""}},
      // Backslashes stand for themselves except before a quote.
      {R"(d C:\dir\ a\\b)", {R"(C:\dir\)", R"(a\\b)"}},
      {R"(d "C:\dir\\" x)", {R"(C:\dir\)", "x"}},
      {R"(d \\\\"a b" c)", {R"(\\a b)", "c"}},
      {R"(d \"a b\\\"c)", {R"("a)", R"(b\"c)"}},
      {R"(d "a\"b" \)", {R"(a"b)", R"(\)"}},
      // Two quotes inside quotes are one, and the quoting goes on; outside
      // they open and close.
      {R"(d "a""b c" "")", {R"(a"b c)", ""}},
      {R"(d a""b c)", {"ab", "c"}},
      {R"(d """")", {R"(")"}},
      // An open quote runs to the end of the line.
      {R"(d "a b)", {"a b"}},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(argumentsOfCommandLine(c.line), c.words) << "line " << c.line;
  }
}
