/*
 * Holds each code page 437 byte to its expected form in the four sets, then checks the names that
 * select a set. The expected bytes come from two literal tables indexed by the code page 437 byte;
 * those for Latin-9 and ASCII are computed from the Latin-1 one at compile time, so a change to a
 * Latin-1 entry reaches three of the four sets. The first test compares cp437InCharset with the
 * tables, and the second holds asciiStandIn to rules of its own. The third can then use both
 * functions as the measure for cp437ForTerminal, which joins them.
 */
#include "platform/charset.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace {

// What each code page 437 byte is in UTF-8 and ISO-8859-1, made once with
// iconv from its CP437 table (the control range and 0x7F, which iconv
// takes as controls, from their glyphs); "" where iconv found no such
// character in the set. ISO-8859-15 and ASCII follow from ISO-8859-1 by
// what the standards change and keep of it.
constexpr std::array<std::string_view, 256> kUtf8Expected = {
    "\x20",         "\xE2\x98\xBA", "\xE2\x98\xBB", "\xE2\x99\xA5",
    "\xE2\x99\xA6", "\xE2\x99\xA3", "\xE2\x99\xA0", "\xE2\x80\xA2",  // 00
    "\xE2\x97\x98", "\xE2\x97\x8B", "\xE2\x97\x99", "\xE2\x99\x82",
    "\xE2\x99\x80", "\xE2\x99\xAA", "\xE2\x99\xAB", "\xE2\x98\xBC",  // 08
    "\xE2\x96\xBA", "\xE2\x97\x84", "\xE2\x86\x95", "\xE2\x80\xBC",
    "\xC2\xB6",     "\xC2\xA7",     "\xE2\x96\xAC", "\xE2\x86\xA8",  // 10
    "\xE2\x86\x91", "\xE2\x86\x93", "\xE2\x86\x92", "\xE2\x86\x90",
    "\xE2\x88\x9F", "\xE2\x86\x94", "\xE2\x96\xB2", "\xE2\x96\xBC",  // 18
    "\x20",         "\x21",         "\x22",         "\x23",
    "\x24",         "\x25",         "\x26",         "\x27",  // 20
    "\x28",         "\x29",         "\x2A",         "\x2B",
    "\x2C",         "\x2D",         "\x2E",         "\x2F",  // 28
    "\x30",         "\x31",         "\x32",         "\x33",
    "\x34",         "\x35",         "\x36",         "\x37",  // 30
    "\x38",         "\x39",         "\x3A",         "\x3B",
    "\x3C",         "\x3D",         "\x3E",         "\x3F",  // 38
    "\x40",         "\x41",         "\x42",         "\x43",
    "\x44",         "\x45",         "\x46",         "\x47",  // 40
    "\x48",         "\x49",         "\x4A",         "\x4B",
    "\x4C",         "\x4D",         "\x4E",         "\x4F",  // 48
    "\x50",         "\x51",         "\x52",         "\x53",
    "\x54",         "\x55",         "\x56",         "\x57",  // 50
    "\x58",         "\x59",         "\x5A",         "\x5B",
    "\x5C",         "\x5D",         "\x5E",         "\x5F",  // 58
    "\x60",         "\x61",         "\x62",         "\x63",
    "\x64",         "\x65",         "\x66",         "\x67",  // 60
    "\x68",         "\x69",         "\x6A",         "\x6B",
    "\x6C",         "\x6D",         "\x6E",         "\x6F",  // 68
    "\x70",         "\x71",         "\x72",         "\x73",
    "\x74",         "\x75",         "\x76",         "\x77",  // 70
    "\x78",         "\x79",         "\x7A",         "\x7B",
    "\x7C",         "\x7D",         "\x7E",         "\xE2\x8C\x82",  // 78
    "\xC3\x87",     "\xC3\xBC",     "\xC3\xA9",     "\xC3\xA2",
    "\xC3\xA4",     "\xC3\xA0",     "\xC3\xA5",     "\xC3\xA7",  // 80
    "\xC3\xAA",     "\xC3\xAB",     "\xC3\xA8",     "\xC3\xAF",
    "\xC3\xAE",     "\xC3\xAC",     "\xC3\x84",     "\xC3\x85",  // 88
    "\xC3\x89",     "\xC3\xA6",     "\xC3\x86",     "\xC3\xB4",
    "\xC3\xB6",     "\xC3\xB2",     "\xC3\xBB",     "\xC3\xB9",  // 90
    "\xC3\xBF",     "\xC3\x96",     "\xC3\x9C",     "\xC2\xA2",
    "\xC2\xA3",     "\xC2\xA5",     "\xE2\x82\xA7", "\xC6\x92",  // 98
    "\xC3\xA1",     "\xC3\xAD",     "\xC3\xB3",     "\xC3\xBA",
    "\xC3\xB1",     "\xC3\x91",     "\xC2\xAA",     "\xC2\xBA",  // A0
    "\xC2\xBF",     "\xE2\x8C\x90", "\xC2\xAC",     "\xC2\xBD",
    "\xC2\xBC",     "\xC2\xA1",     "\xC2\xAB",     "\xC2\xBB",  // A8
    "\xE2\x96\x91", "\xE2\x96\x92", "\xE2\x96\x93", "\xE2\x94\x82",
    "\xE2\x94\xA4", "\xE2\x95\xA1", "\xE2\x95\xA2", "\xE2\x95\x96",  // B0
    "\xE2\x95\x95", "\xE2\x95\xA3", "\xE2\x95\x91", "\xE2\x95\x97",
    "\xE2\x95\x9D", "\xE2\x95\x9C", "\xE2\x95\x9B", "\xE2\x94\x90",  // B8
    "\xE2\x94\x94", "\xE2\x94\xB4", "\xE2\x94\xAC", "\xE2\x94\x9C",
    "\xE2\x94\x80", "\xE2\x94\xBC", "\xE2\x95\x9E", "\xE2\x95\x9F",  // C0
    "\xE2\x95\x9A", "\xE2\x95\x94", "\xE2\x95\xA9", "\xE2\x95\xA6",
    "\xE2\x95\xA0", "\xE2\x95\x90", "\xE2\x95\xAC", "\xE2\x95\xA7",  // C8
    "\xE2\x95\xA8", "\xE2\x95\xA4", "\xE2\x95\xA5", "\xE2\x95\x99",
    "\xE2\x95\x98", "\xE2\x95\x92", "\xE2\x95\x93", "\xE2\x95\xAB",  // D0
    "\xE2\x95\xAA", "\xE2\x94\x98", "\xE2\x94\x8C", "\xE2\x96\x88",
    "\xE2\x96\x84", "\xE2\x96\x8C", "\xE2\x96\x90", "\xE2\x96\x80",  // D8
    "\xCE\xB1",     "\xC3\x9F",     "\xCE\x93",     "\xCF\x80",
    "\xCE\xA3",     "\xCF\x83",     "\xC2\xB5",     "\xCF\x84",  // E0
    "\xCE\xA6",     "\xCE\x98",     "\xCE\xA9",     "\xCE\xB4",
    "\xE2\x88\x9E", "\xCF\x86",     "\xCE\xB5",     "\xE2\x88\xA9",  // E8
    "\xE2\x89\xA1", "\xC2\xB1",     "\xE2\x89\xA5", "\xE2\x89\xA4",
    "\xE2\x8C\xA0", "\xE2\x8C\xA1", "\xC3\xB7",     "\xE2\x89\x88",  // F0
    "\xC2\xB0",     "\xE2\x88\x99", "\xC2\xB7",     "\xE2\x88\x9A",
    "\xE2\x81\xBF", "\xC2\xB2",     "\xE2\x96\xA0", "\xC2\xA0",  // F8
};

// An entry is one Latin-1 byte, equal to the character's code point, or empty where the set lacks
// the character. It is filled just where the UTF-8 entry is a single byte or begins with C2 or C3,
// the lead bytes of U+0080 to U+00FF: at 0xF6 the UTF-8 bytes C3 B7 stand for U+00F7, and the
// entry here is F7. A change to one table has to keep this agreement with the other.
constexpr std::array<std::string_view, 256> kLatin1Expected = {
    "\x20", "",     "",     "",     "",     "",     "",     "",      // 00
    "",     "",     "",     "",     "",     "",     "",     "",      // 08
    "",     "",     "",     "",     "\xB6", "\xA7", "",     "",      // 10
    "",     "",     "",     "",     "",     "",     "",     "",      // 18
    "\x20", "\x21", "\x22", "\x23", "\x24", "\x25", "\x26", "\x27",  // 20
    "\x28", "\x29", "\x2A", "\x2B", "\x2C", "\x2D", "\x2E", "\x2F",  // 28
    "\x30", "\x31", "\x32", "\x33", "\x34", "\x35", "\x36", "\x37",  // 30
    "\x38", "\x39", "\x3A", "\x3B", "\x3C", "\x3D", "\x3E", "\x3F",  // 38
    "\x40", "\x41", "\x42", "\x43", "\x44", "\x45", "\x46", "\x47",  // 40
    "\x48", "\x49", "\x4A", "\x4B", "\x4C", "\x4D", "\x4E", "\x4F",  // 48
    "\x50", "\x51", "\x52", "\x53", "\x54", "\x55", "\x56", "\x57",  // 50
    "\x58", "\x59", "\x5A", "\x5B", "\x5C", "\x5D", "\x5E", "\x5F",  // 58
    "\x60", "\x61", "\x62", "\x63", "\x64", "\x65", "\x66", "\x67",  // 60
    "\x68", "\x69", "\x6A", "\x6B", "\x6C", "\x6D", "\x6E", "\x6F",  // 68
    "\x70", "\x71", "\x72", "\x73", "\x74", "\x75", "\x76", "\x77",  // 70
    "\x78", "\x79", "\x7A", "\x7B", "\x7C", "\x7D", "\x7E", "",      // 78
    "\xC7", "\xFC", "\xE9", "\xE2", "\xE4", "\xE0", "\xE5", "\xE7",  // 80
    "\xEA", "\xEB", "\xE8", "\xEF", "\xEE", "\xEC", "\xC4", "\xC5",  // 88
    "\xC9", "\xE6", "\xC6", "\xF4", "\xF6", "\xF2", "\xFB", "\xF9",  // 90
    "\xFF", "\xD6", "\xDC", "\xA2", "\xA3", "\xA5", "",     "",      // 98
    "\xE1", "\xED", "\xF3", "\xFA", "\xF1", "\xD1", "\xAA", "\xBA",  // A0
    "\xBF", "",     "\xAC", "\xBD", "\xBC", "\xA1", "\xAB", "\xBB",  // A8
    "",     "",     "",     "",     "",     "",     "",     "",      // B0
    "",     "",     "",     "",     "",     "",     "",     "",      // B8
    "",     "",     "",     "",     "",     "",     "",     "",      // C0
    "",     "",     "",     "",     "",     "",     "",     "",      // C8
    "",     "",     "",     "",     "",     "",     "",     "",      // D0
    "",     "",     "",     "",     "",     "",     "",     "",      // D8
    "",     "\xDF", "",     "",     "",     "",     "\xB5", "",      // E0
    "",     "",     "",     "",     "",     "",     "",     "",      // E8
    "",     "\xB1", "",     "",     "",     "",     "\xF7", "",      // F0
    "\xB0", "",     "\xB7", "",     "",     "\xB2", "",     "\xA0",  // F8
};

using Expected = std::array<std::string_view, 256>;

/// ISO-8859-15 is ISO-8859-1 with eight code points given to other
/// characters (the euro sign, Š, š, Ž, ž, Œ, œ, Ÿ), none of them in code
/// page 437: what Latin-1 shows at those eight, Latin-9 cannot (of code
/// page 437's characters, ½ and ¼).
constexpr Expected kLatin9Expected = [] {
  // The positions as Latin-1 bytes. Of these only BD and BC occur in the Latin-1 table, at 0xAB
  // and 0xAC, so the loop empties just those two entries.
  constexpr std::string_view kReplaced = "\xA4\xA6\xA8\xB4\xB8\xBC\xBD\xBE";
  // A copy of the views, so emptying one leaves the Latin-1 table as it is.
  Expected expected = kLatin1Expected;
  for (std::string_view& bytes : expected) {
    // The size test must come first, as indexing an empty view is undefined. Both sides of the
    // search are plain char, so bytes above 7F match whether char is signed or not.
    if (bytes.size() == 1 && kReplaced.find(bytes[0]) != kReplaced.npos) {
      bytes = "";
    }
  }
  return expected;
}();

/// ASCII is the lower half of Latin-1.
constexpr Expected kAsciiExpected = [] {
  Expected expected = kLatin1Expected;
  for (std::string_view& bytes : expected) {
    // Without the cast, a platform with signed char would read B6 as -74, below 0x80, and keep it
    // in the ASCII table. What stays is the blank at 0x00 and the bytes 0x20 to 0x7E, 96 entries
    // in all; 0x7F is already empty in the Latin-1 table.
    if (!bytes.empty() && static_cast<unsigned char>(bytes[0]) >= 0x80) {
      bytes = "";
    }
  }
  return expected;
}();

// Holds the table by address, so that looping over the cases by value copies a pointer and not 256
// views. The tables have static storage and outlive the cases.
struct SetCase {
  Charset set;
  const Expected* expected;
};

/// Accented letters of code page 437 and their base letter, by Unicode
/// decomposition.
constexpr std::array<std::pair<std::uint8_t, char>, 31> kBaseLetters = {{
    {0x80, 'C'}, {0x81, 'u'}, {0x82, 'e'}, {0x83, 'a'}, {0x84, 'a'},
    {0x85, 'a'}, {0x86, 'a'}, {0x87, 'c'}, {0x88, 'e'}, {0x89, 'e'},
    {0x8A, 'e'}, {0x8B, 'i'}, {0x8C, 'i'}, {0x8D, 'i'}, {0x8E, 'A'},
    {0x8F, 'A'}, {0x90, 'E'}, {0x93, 'o'}, {0x94, 'o'}, {0x95, 'o'},
    {0x96, 'u'}, {0x97, 'u'}, {0x98, 'y'}, {0x99, 'O'}, {0x9A, 'U'},
    {0xA0, 'a'}, {0xA1, 'i'}, {0xA2, 'o'}, {0xA3, 'u'}, {0xA4, 'n'},
    {0xA5, 'N'},
}};

}  // namespace

TEST(Charset, EveryCp437ByteInEverySetIsWhatIconvSays) {
  for (SetCase each : {SetCase{Charset::kUtf8, &kUtf8Expected},
                       SetCase{Charset::kLatin1, &kLatin1Expected},
                       SetCase{Charset::kLatin9, &kLatin9Expected},
                       SetCase{Charset::kAscii, &kAsciiExpected}}) {
    // The counter is an int because a std::uint8_t wraps from 255 to 0 and would never end the
    // loop.
    for (int byte = 0; byte < 256; ++byte) {
      // EXPECT rather than ASSERT lets one run list each wrong byte among the 1024 pairs. The set
      // is cast for the message, as a scoped enum has no stream output of its own.
      EXPECT_EQ(cp437InCharset(each.set, static_cast<std::uint8_t>(byte)),
                (*each.expected)[byte])
          << "set " << static_cast<int>(each.set) << " byte " << byte;
    }
  }
}

TEST(Charset, StandInsAreOnePrintableAsciiCharacterAndAsciiIsItself) {
  for (int byte = 0; byte < 256; ++byte) {
    std::string_view standIn = asciiStandIn(static_cast<std::uint8_t>(byte));
    // Ends the test on a wrong length, because the lines below read the first character.
    ASSERT_EQ(standIn.size(), 1u) << byte;
    // 0x7F is shut out because it is the control DEL. Bytes of 0x80 and up fail too: as signed
    // char they are negative, as unsigned char too large.
    EXPECT_TRUE(standIn[0] >= 0x20 && standIn[0] < 0x7F) << byte;
    if (byte >= 0x20 && byte < 0x7F) {
      EXPECT_EQ(standIn[0], byte);
    }
  }
  // The ligatures æ and Æ (0x91, 0x92) are not in the list, as they have no decomposition. The
  // byte is cast for the message because a std::uint8_t prints as a character.
  for (auto [byte, base] : kBaseLetters) {
    EXPECT_EQ(asciiStandIn(byte), std::string(1, base)) << int(byte);
  }
  EXPECT_EQ(asciiStandIn(0xF6), "/");  // ÷
  EXPECT_EQ(asciiStandIn(0xC9), "+");  // ╔
  EXPECT_EQ(asciiStandIn(0xC4), "-");  // ─
  EXPECT_EQ(asciiStandIn(0xBA), "|");  // ║
}

TEST(Charset, TerminalGetsTheSetsCharacterElseTheStandIn) {
  EXPECT_EQ(cp437ForTerminal(Charset::kLatin1, 0xF6), "\xF7");
  EXPECT_EQ(cp437ForTerminal(Charset::kLatin9, 0xF6), "\xF7");
  EXPECT_EQ(cp437ForTerminal(Charset::kAscii, 0xF6), "/");
  EXPECT_EQ(cp437ForTerminal(Charset::kLatin1, 0xAB), "\xBD");  // ½
  EXPECT_EQ(cp437ForTerminal(Charset::kLatin9, 0xAB), "/");     // œ there
  EXPECT_EQ(cp437ForTerminal(Charset::kLatin1, 0xC9), "+");
  EXPECT_EQ(cp437ForTerminal(Charset::kUtf8, 0xC9), "\xE2\x95\x94");
  for (Charset set :
       {Charset::kUtf8, Charset::kLatin1, Charset::kLatin9, Charset::kAscii}) {
    for (int byte = 0; byte < 256; ++byte) {
      auto cp437 = static_cast<std::uint8_t>(byte);
      std::string own = cp437InCharset(set, cp437);
      EXPECT_EQ(cp437ForTerminal(set, cp437),
                own.empty() ? std::string(asciiStandIn(cp437)) : own);
    }
  }
}

TEST(Charset, CodesetNames) {
  struct Case {
    std::string_view codeset;
    Charset set;
  };
  // Names must match whole once case, "-" and "_" are dropped: a match by prefix would take
  // "ISO-8859-15" and "ISO-8859-150" for Latin-1. "ANSI_X3.4-1968", glibc's codeset for the C
  // locale, and the empty name match nothing and end at the kAscii default.
  for (Case each :
       {Case{"UTF-8", Charset::kUtf8}, Case{"utf8", Charset::kUtf8},
        Case{"Utf-8", Charset::kUtf8}, Case{"ISO-8859-1", Charset::kLatin1},
        Case{"ISO8859-1", Charset::kLatin1},
        Case{"ISO-8859-15", Charset::kLatin9},
        Case{"iso885915", Charset::kLatin9},
        Case{"ANSI_X3.4-1968", Charset::kAscii},
        Case{"KOI8-R", Charset::kAscii}, Case{"ISO-8859-2", Charset::kAscii},
        Case{"ISO-8859-150", Charset::kAscii}, Case{"", Charset::kAscii}}) {
    EXPECT_EQ(charsetOfCodeset(each.codeset), each.set) << each.codeset;
  }
}
