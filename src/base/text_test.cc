#include "base/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

TEST(NumberText, BlankOrMinusThenDigits) {
  struct Case {
    std::int64_t value;
    const char* text;
  };
  for (auto [value, text] :
       {Case{5, " 5"}, Case{0, " 0"}, Case{-3, "-3"}, Case{40000, " 40000"},
        Case{-32768, "-32768"}, Case{INT64_MIN, "-9223372036854775808"}}) {
    EXPECT_EQ(numberText(value), text) << value;
  }
}

TEST(FoldUpper, LettersAndTheCodePage437Twins) {
  EXPECT_EQ(foldUpper("slave Az/c"), "SLAVE AZ/C");
  EXPECT_EQ(foldUpper("\x84\x94\x81\x82\xA4\x86\x87"),
            "\x8E\x99\x9A\x90\xA5\x8F\x80");
  // Bytes without a twin stay, the upper-case ones included.
  EXPECT_EQ(foldUpper("\x85\x8E\xE1{}`"), "\x85\x8E\xE1{}`");
}

TEST(TrimSpaces, SpacesOnlyNeverTabs) {
  EXPECT_EQ(trimSpaces("  DEMO  "), "DEMO");
  EXPECT_EQ(trimSpaces("\tDEMO \t "), "\tDEMO \t");
  EXPECT_EQ(trimSpaces("    "), "");
  EXPECT_EQ(trimSpaces(""), "");
}

namespace {

struct Decoding {
  std::string bytes;
  Utf8Status status;
  char32_t code;
};

class FirstUtf8CharacterTest : public testing::TestWithParam<Decoding> {};

TEST_P(FirstUtf8CharacterTest, FollowsTheUtf8Rules) {
  Utf8Character character = firstUtf8Character(GetParam().bytes);
  EXPECT_EQ(character.status, GetParam().status);
  if (character.status == Utf8Status::kCharacter) {
    EXPECT_EQ(character.code, GetParam().code);
    EXPECT_EQ(utf8Of(character.code), GetParam().bytes);  // and back
  }
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, FirstUtf8CharacterTest,
    testing::Values(
        Decoding{"A", Utf8Status::kCharacter, 'A'},
        Decoding{"\xC2\x80", Utf8Status::kCharacter, 0x80},
        Decoding{"\xDF\xBF", Utf8Status::kCharacter, 0x7FF},
        Decoding{"\xE0\xA0\x80", Utf8Status::kCharacter, 0x800},
        Decoding{"\xEF\xBB\xBF", Utf8Status::kCharacter, 0xFEFF},
        Decoding{"\xF4\x8F\xBF\xBF", Utf8Status::kCharacter, 0x10FFFF},
        // Cut off by the end of what was read so far.
        Decoding{"\xE2\x94", Utf8Status::kIncomplete, 0},
        Decoding{"\xF0\x9F\x98", Utf8Status::kIncomplete, 0},
        // Code page 437 letters alone are no UTF-8: continuation bytes, and
        // lead bytes followed by anything but a continuation byte.
        Decoding{"\x85", Utf8Status::kInvalid, 0},
        Decoding{"\x8A", Utf8Status::kInvalid, 0},
        Decoding{"\xC3 ", Utf8Status::kInvalid, 0},
        Decoding{"\xE2\x94z", Utf8Status::kInvalid, 0},
        // Overlong forms, surrogates, beyond U+10FFFF, bytes never used.
        Decoding{"\xC0\xAF", Utf8Status::kInvalid, 0},
        Decoding{"\xC1\xBF", Utf8Status::kInvalid, 0},
        Decoding{"\xE0\x9F\xBF", Utf8Status::kInvalid, 0},
        Decoding{"\xF0\x8F\xBF\xBF", Utf8Status::kInvalid, 0},
        Decoding{"\xED\xA0\x80", Utf8Status::kInvalid, 0},
        Decoding{"\xF4\x90\x80\x80", Utf8Status::kInvalid, 0},
        Decoding{"\xF5\x80\x80\x80", Utf8Status::kInvalid, 0},
        Decoding{"\xFF", Utf8Status::kInvalid, 0}));

// Every byte value, alone and inside a name: a name is written as it is
// unless it holds one that could break the line or act on a terminal.
TEST(OutsideText, EscapesOnlyWhatCouldBreakTheLine) {
  for (int value = 0; value <= 0xFF; ++value) {
    const char byte = static_cast<char>(value);
    const std::string name = std::string("C:\\liste\\A") + byte + "B.TXT";
    const bool breaks = value < 0x20 || value >= 0x7F;  // alone, no UTF-8
    SCOPED_TRACE(value);
    if (!breaks) {
      EXPECT_EQ(outsideText(name), name);
      continue;
    }
    const std::string escaped = outsideText(name);
    EXPECT_TRUE(escaped.starts_with("C:\\\\liste\\\\A\\")) << escaped;
    EXPECT_TRUE(escaped.ends_with("B.TXT")) << escaped;
    for (char c : escaped) {
      EXPECT_TRUE(c >= 0x20 && c < 0x7F) << escaped;
    }
  }
  struct Case {
    std::string text;
    std::string written;
  };
  for (const Case& c : {
           Case{"a\nb", "a\\nb"},
           Case{"\x1b[2J", "\\x1b[2J"},
           Case{"tab\tcr\rbel\a", "tab\\tcr\\rbel\\a"},
           Case{"del\x7F", "del\\x7f"},
           Case{"\xFF\xFE", "\\xff\\xfe"},
           // UTF-8 letters stay, beside an escape too; a C1 control, two
           // bytes in UTF-8, is escaped byte by byte.
           Case{"Citt\u00E0 \u2550", "Citt\u00E0 \u2550"},
           Case{"Citt\u00E0\n", "Citt\u00E0\\n"},
           Case{"next\u0085line", "next\\xc2\\x85line"},
           Case{"\u00A0nbsp", "\u00A0nbsp"},
           // Not UTF-8: a code page 437 letter, a cut character, an
           // overlong form.
           Case{"Velocit\x85", "Velocit\\x85"},
           Case{"cut\xE2\x94", "cut\\xe2\\x94"},
           Case{"\xC0\xAF", "\\xc0\\xaf"},
           Case{"C:\\a\\b\x01", "C:\\\\a\\\\b\\x01"},
           Case{"", ""},
       }) {
    EXPECT_EQ(outsideText(c.text), c.written) << c.text;
  }
}

}  // namespace
