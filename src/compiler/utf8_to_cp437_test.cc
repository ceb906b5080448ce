#include "compiler/utf8_to_cp437.h"

#include <gtest/gtest.h>

#include <string>

#include "console/screen.h"

namespace {

struct Conversion {
  std::string utf8;
  std::string cp437;
  std::size_t unconvertible;
  char32_t first;
  std::size_t plain = 0;
  char32_t firstPlain = 0;
};

class Utf8ToCp437Test : public testing::TestWithParam<Conversion> {};

TEST_P(Utf8ToCp437Test, ConvertsEachCharacter) {
  ConvertedLine line = utf8ToCp437(GetParam().utf8);
  EXPECT_EQ(line.text, GetParam().cp437);
  EXPECT_EQ(line.unconvertible, GetParam().unconvertible);
  EXPECT_EQ(line.firstUnconvertible, GetParam().first);
  EXPECT_EQ(line.plain, GetParam().plain);
  EXPECT_EQ(line.firstPlain, GetParam().firstPlain);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Utf8ToCp437Test,
    testing::Values(
        // ASCII passes unchanged, control bytes and tabs included.
        Conversion{"12 >Hello\t'x\n\x01\x7F", "12 >Hello\t'x\n\x01\x7F", 0, 0},
        // The Italian vowels, and the letters and signs of the screens.
        Conversion{"\xC3\xA0 \xC3\xA8 \xC3\xAC \xC3\xB2 \xC3\xB9",
                   "\x85 \x8A \x8D \x95 \x97", 0, 0},
        Conversion{"\xC3\xA9\xC3\xB7\xC2\xB0\xC3\x89", "\x82\xF6\xF8\x90", 0,
                   0},
        // Box drawing, Greek and block characters: two and three bytes.
        Conversion{"\xE2\x94\x9C\xE2\x95\x90\xE2\x96\x88\xCE\xB1\xCF\x80",
                   "\xC3\xCD\xDB\xE0\xE3", 0, 0},
        // Characters that code page 437 draws only with control bytes:
        // → (0x1A, the end of the data), ♪ (0x0D, a line end), ⌂ (0x7F).
        Conversion{"a\xE2\x86\x92"
                   "b\xE2\x99\xAA\xE2\x8C\x82",
                   "a?b??", 3, 0x2192},
        // Outside code page 437: an emoji, a C1 control, a Polish letter.
        Conversion{"\xF0\x9F\x98\x80 5 \xC2\x85\xC5\x81", "? 5 ??", 3, 0x1F600},
        // The letters, quotes and signs with a plain form, each of them.
        Conversion{"\xC3\x80\xC3\x81\xC3\x88\xC3\x8C\xC3\x8D\xC3\x92"
                   "\xC3\x93\xC3\x99\xC3\x9A",
                   "A'A'E'I'I'O'O'U'U'", 0, 0, 9, 0xC0},
        Conversion{"\xE2\x80\x99\xE2\x80\x98\xE2\x80\x9C\xE2\x80\x9D"
                   "\xE2\x80\x9E\xE2\x80\x93\xE2\x80\x94\xE2\x80\xA6"
                   "\xE2\x82\xAC\xC2\xA0",
                   "''\"\"\"--...EUR ", 0, 0, 10, 0x2019},
        // The fill byte 0xFF is no text byte: a no-break space is a space.
        Conversion{"a\xC2\xA0"
                   "b",
                   "a b", 0, 0, 1, 0xA0},
        // A stray byte (never met by the reader) is one "?" per byte.
        Conversion{"x\xC3", "x?", 1, 0xFFFD}));

TEST(Utf8ToCp437, EveryByteFromTheConsoleTableComesBack) {
  for (int byte = 0x80; byte < 0xFF; ++byte) {
    std::string utf8(cp437ToUtf8(static_cast<std::uint8_t>(byte)));
    EXPECT_EQ(utf8ToCp437(utf8).text, std::string(1, static_cast<char>(byte)))
        << "byte " << byte;
  }
  for (int byte = 0x01; byte <= 0x7F; ++byte) {
    std::string glyph(cp437ToUtf8(static_cast<std::uint8_t>(byte)));
    if (glyph.size() == 1) continue;  // ASCII, which is not looked up
    EXPECT_FALSE(cp437TextByteOf(firstUtf8Character(glyph).code))
        << "byte " << byte;
  }
}

TEST(Windows1252ToCp437, ConvertsEachCharacterAsUtf8TextsAre) {
  ConvertedLine line =
      windows1252ToCp437("Citt\xE0 \xB0\xAB\xBB \x80 \x92\x81");
  EXPECT_EQ(line.text, "Citt\x85 \xF8\xAE\xAF EUR '?");
  EXPECT_EQ(line.plain, 2u);
  EXPECT_EQ(line.firstPlain, U'\u20AC');
  EXPECT_EQ(line.unconvertible, 1u);
  EXPECT_EQ(line.firstUnconvertible, U'\uFFFD');
}

TEST(EvidenceIn, CountsLettersBesideLettersAndDegreesAfterDigits) {
  struct Case {
    std::string text;
    std::int64_t windows1252;
    std::int64_t cp437;
  };
  const Case cases[] = {
      {"200\xB0"
       "C",
       1, 0},
      {"Velocit\xE0", 1, 0},
      {"per\xF2 \xE8 cos\xEC", 2, 0},
      {"PERCH\xC8", 1, 0},
      {"CITT\xC0", 1, 0},
      {"\xC8 pronta", 0, 0},  // a letter alone counts for neither
      {"200\xF8"
       "C",
       0, 1},
      {"Velocit\x85", 0, 1},
      {"per\x95 \x8A cos\x8D", 0, 2},
      {"ma\xA4"
       "ana",
       0, 1},
      // Letters in both code pages, and signs anywhere, count for neither.
      {"dell\x92"
       "acqua",
       0, 0},
      {"gr\xE1"
       "fico",
       0, 0},
      {"\xAB"
       "Avanti\xBB 5\x80 \xB0 x\xF8",
       0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    CodePageEvidence evidence = evidenceIn(c.text);
    EXPECT_EQ(evidence.windows1252, c.windows1252);
    EXPECT_EQ(evidence.cp437, c.cp437);
  }
}

}  // namespace
