#include "base/text.h"

#include <gtest/gtest.h>

#include <cstdint>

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
