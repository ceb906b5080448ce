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

// The DOS habit of options against the program's name: the name ends right
// after "zolmar" or "zolmar.exe" before a "/"; otherwise at the first blank
// outside quotes, folders of the same name and other programs included.
TEST(CommandLineWords, TheProgramNameEndsAsOnDos) {
  struct Case {
    const char* line;
    const char* name;
  };
  const Case cases[] = {
      {"zolmar/C/1 DEMO", "zolmar"},
      {"ZOLMAR/c DEMO", "ZOLMAR"},
      {"Zolmar.EXE/1 X", "Zolmar.EXE"},
      {R"(C:\Tools\zolmar/C DEMO)", R"(C:\Tools\zolmar)"},
      {"C:/zolmar/zolmar/C/1 DEMO", "C:/zolmar/zolmar"},
      {"\"C:\\My Tools\\\"zolmar.exe/C X", "\"C:\\My Tools\\\"zolmar.exe"},
      // The first blank outside quotes, as Windows reads it.
      {"C:/Tools/zolmar.exe /C DEMO", "C:/Tools/zolmar.exe"},
      {"C:/zolmar/zolmar.exe /1 X", "C:/zolmar/zolmar.exe"},
      {"C:/zolmar/tools/x.exe /1 X", "C:/zolmar/tools/x.exe"},
      {R"(C:\zolmar/tools\x /1 X)", R"(C:\zolmar/tools\x)"},
      {"\"C:\\x\\zolmar.exe\"/C X", "\"C:\\x\\zolmar.exe\"/C"},
      {"\"zolmar/C\" X", "\"zolmar/C\""},
      {"myzolmar/C X", "myzolmar/C"},
      {"zolmar.txt/C X", "zolmar.txt/C"},
      {"zolmar /C/1 X", "zolmar"},
      {"zolmar", "zolmar"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(
        std::string(c.line).substr(0, dosProgramNameLength(c.line, "zolmar")),
        c.name);
  }
}

// Where no file name can hold a quote, one pair around the whole name is
// the shell's; where names can, the shell took its own and any left stay.
TEST(CommandLineWords, DropsOnePairAroundTheWholeNameWhereNamesHoldNone) {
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
