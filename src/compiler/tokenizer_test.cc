/*
 * Tests tokenize and checkNumber from tables, and numberValue with direct calls. Each table row
 * runs as a test of its own: the parameterized body makes one call with the row's input and
 * compares the result with the row's expected fields, so a new case needs only a new row.
 */
#include "compiler/tokenizer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TokenCase {
  std::string line;
  // An empty string here means the line has no such word.
  std::string word1, word2, word3;
};

class TokenizeTest : public testing::TestWithParam<TokenCase> {};

TEST_P(TokenizeTest, GivesTheFirstThreeWordsBeforeTheApostrophe) {
  const TokenCase& c = GetParam();
  LineTokens tokens = tokenize(c.line);
  EXPECT_EQ(tokens.word1, c.word1);
  EXPECT_EQ(tokens.word2, c.word2);
  EXPECT_EQ(tokens.word3, c.word3);
}

// The row with a NUL byte passes explicit lengths, because a string built from the literal alone
// would stop at the NUL. Newline and form feed stay inside a word, since only space and tab
// separate words.
INSTANTIATE_TEST_SUITE_P(
    Lines, TokenizeTest,
    testing::Values(TokenCase{"", "", "", ""}, TokenCase{" \t \t ", "", "", ""},
                    TokenCase{"'any comment", "", "", ""},
                    TokenCase{" \t'any comment", "", "", ""},
                    TokenCase{"12 >Hello world", "12", ">Hello", "world"},
                    TokenCase{"\t 12\t\t >Hello", "12", ">Hello", ""},
                    TokenCase{"12 \t ", "12", "", ""},
                    TokenCase{"SLAVE 5 ' comment", "SLAVE", "5", ""},
                    TokenCase{"12'comment", "12", "", ""},
                    TokenCase{"ab'cd ef", "ab", "", ""},
                    TokenCase{"12 >it's", "12", ">it", ""},
                    TokenCase{"a b c d e", "a", "b", "c"},
                    TokenCase{"a b c d 'e", "a", "b", "c"},
                    TokenCase{"a\nb\fc d", "a\nb\fc", "d", ""},
                    TokenCase{std::string("\0x\x80 \xFF", 5),
                              std::string("\0x\x80", 3), "\xFF", ""},
                    TokenCase{"slave 3", "slave", "3", ""}));

struct NumberCase {
  std::string text;
  std::int16_t low, high;
  bool valid;
};

class CheckNumberTest : public testing::TestWithParam<NumberCase> {};

TEST_P(CheckNumberTest, AcceptsDigitsWithinTheRangeOnly) {
  const NumberCase& c = GetParam();
  EXPECT_EQ(checkNumber(c.text, c.low, c.high), c.valid) << c.text;
}

// 65536 and 65537 would wrap to 0 and 1 in 16 bits and wrongly pass. Forty zeros and a 7 are
// accepted because digits are counted after the leading zeros. "-1" fails even with a low of -5,
// since a sign is not a digit.
INSTANTIATE_TEST_SUITE_P(
    Texts, CheckNumberTest,
    testing::Values(
        NumberCase{"", 0, 894, false}, NumberCase{"", -5, 5, false},
        NumberCase{"0", 0, 894, true}, NumberCase{"894", 0, 894, true},
        NumberCase{"0894", 0, 894, true}, NumberCase{"895", 0, 894, false},
        NumberCase{std::string(40, '0') + "7", 1, 31, true},
        NumberCase{"1", 1, 31, true}, NumberCase{"31", 1, 31, true},
        NumberCase{"0", 1, 31, false}, NumberCase{"000", 1, 31, false},
        NumberCase{"32", 1, 31, false}, NumberCase{"65536", 0, 894, false},
        NumberCase{"65537", 0, 894, false}, NumberCase{"32767", 0, 32767, true},
        NumberCase{"32768", 0, 32767, false},
        NumberCase{std::string(20, '9'), 0, 894, false},
        NumberCase{"-1", -5, 894, false}, NumberCase{"+5", 0, 894, false},
        NumberCase{"5.", 0, 894, false}, NumberCase{"1E2", 0, 894, false},
        NumberCase{"0x1F", 0, 894, false},
        NumberCase{"12>Hello", 0, 894, false},
        NumberCase{"SLAVE", 0, 894, false},
        NumberCase{"1\xB2", 0, 894, false}));

// numberValue does no checking itself, so these texts are all digits with values that fit 16 bits.
TEST(NumberValueTest, SkipsLeadingZeros) {
  EXPECT_EQ(numberValue("007"), 7);
  EXPECT_EQ(numberValue("000"), 0);
  EXPECT_EQ(numberValue("0894"), 894);
  EXPECT_EQ(numberValue(std::string(40, '0') + "7"), 7);
  EXPECT_EQ(numberValue("31"), 31);
}

}  // namespace
