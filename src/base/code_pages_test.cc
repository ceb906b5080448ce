/*
 * Checks the conversions between Unicode and the two code pages with tables of pairs, where
 * std::nullopt marks a character without a byte, and with a round trip over the upper half of code
 * page 437.
 */
#include "base/code_pages.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

// Two characters can share a byte: U+007F and U+2302 both give 0x7F.
TEST(CodePages, TypedCharactersAsCodePage437Bytes) {
  const std::pair<char32_t, std::optional<std::uint8_t>> cases[] = {
      {U'A', 0x41},      {U'\x03', 0x03},           {U'\r', 0x0D},
      {U'\x7F', 0x7F},   {U'\u00E8', 0x8A},         {U'\u00C7', 0x80},
      {U'\u2591', 0xB0}, {U'\u00A0', 0xFF},         {U'\u263A', 0x01},
      {U'\u2302', 0x7F}, {U'\u20AC', std::nullopt}, {U'\u00E3', std::nullopt},
  };
  for (const auto& [code, byte] : cases) {
    EXPECT_EQ(cp437OfUnicode(code), byte) << static_cast<unsigned>(code);
  }
  // The counter is an int, since a std::uint8_t would wrap from 0xFF to 0 and never end the loop.
  // Passing also proves that no two upper bytes show the same character.
  for (int byte = 0x80; byte < 0x100; ++byte) {
    EXPECT_EQ(cp437OfUnicode(cp437ToUnicode(static_cast<std::uint8_t>(byte))),
              byte);
  }
}

// The upper half alone: ASCII and the glyphs of the controls are not in it.
TEST(CodePages, UpperHalfByteOfACharacter) {
  const std::pair<char32_t, std::optional<std::uint8_t>> cases[] = {
      {U'\u00C7', 0x80},         {U'\u00E0', 0x85},
      {U'\u00A0', 0xFF},         {U'\u2588', 0xDB},
      {U'A', std::nullopt},      {U'\u263A', std::nullopt},
      {U'\u2302', std::nullopt}, {U'\u20AC', std::nullopt},
      {U'\0', std::nullopt},     {U'\U0010FFFF', std::nullopt},
  };
  for (const auto& [code, byte] : cases) {
    EXPECT_EQ(cp437UpperByteOf(code), byte) << static_cast<unsigned>(code);
  }
}

TEST(CodePages, Windows1252Bytes) {
  const std::pair<std::uint8_t, char32_t> cases[] = {
      {0x41, U'A'},      {0x80, U'\u20AC'}, {0x81, U'\uFFFD'},
      {0x92, U'\u2019'}, {0x9F, U'\u0178'}, {0xA0, U'\u00A0'},
      {0xB0, U'\u00B0'}, {0xE8, U'\u00E8'}, {0xFF, U'\u00FF'},
  };
  for (const auto& [byte, code] : cases) {
    // The cast makes a failure print the byte's number, not a raw character.
    EXPECT_EQ(windows1252ToUnicode(byte), code) << static_cast<int>(byte);
  }
}
