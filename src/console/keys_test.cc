#include "console/keys.h"

#include <gtest/gtest.h>

namespace {

Key scan(int code) { return Key{'\0', static_cast<char>(code)}; }

struct KeyCase {
  std::string bytes;
  bool quiet;
  std::size_t consumed;
  std::optional<Key> key;
};

}  // namespace

TEST(DecodeKey, Table) {
  const Key unknown = scan(0);
  const KeyCase cases[] = {
      // Ordinary bytes are one-character keys.
      {"a", false, 1, "a"},
      {"\x03", false, 1, "\x03"},  // Ctrl+C is the key 3
      {"\r", false, 1, "\r"},
      {"\x7f", false, 1, "\x7f"},
      {"\x94x", false, 1, "\x94"},
      {"", true, 0, std::nullopt},
      // Escape: only after silence, or when another ESC follows.
      {"\x1b", false, 0, std::nullopt},
      {"\x1b", true, 1, kEscapeKey},
      {"\x1b\x1b[A", false, 1, kEscapeKey},
      // Function keys in their xterm, VT220 and Linux console forms.
      {"\x1bOP", false, 3, scan(0x3B)},
      {"\x1bOS", false, 3, scan(0x3E)},
      {"\x1b[11~", false, 5, scan(0x3B)},
      {"\x1b[15~", false, 5, scan(0x3F)},
      {"\x1b[17~", false, 5, scan(0x40)},
      {"\x1b[21~", false, 5, scan(0x44)},
      {"\x1b[23~", false, 5, scan(0x85)},
      {"\x1b[24~", false, 5, scan(0x86)},
      {"\x1b[[A", false, 4, scan(0x3B)},
      {"\x1b[[E", false, 4, scan(0x3F)},
      {"\x1b[1;2P", false, 6, scan(0x3B)},
      // Cursor and editing keys.
      {"\x1b[A", false, 3, scan(0x48)},
      {"\x1b[B", false, 3, scan(0x50)},
      {"\x1b[D", false, 3, scan(0x4B)},
      {"\x1bOC", false, 3, scan(0x4D)},
      {"\x1b[1;5A", false, 6, scan(0x48)},
      {"\x1b[H", false, 3, scan(0x47)},
      {"\x1bOH", false, 3, scan(0x47)},
      {"\x1b[1~", false, 4, scan(0x47)},
      {"\x1b[7~", false, 4, scan(0x47)},
      {"\x1b[F", false, 3, scan(0x4F)},
      {"\x1b[4~", false, 4, scan(0x4F)},
      {"\x1b[8~", false, 4, scan(0x4F)},
      {"\x1b[5~", false, 4, scan(0x49)},
      {"\x1b[6;3~", false, 6, scan(0x51)},
      {"\x1b[2~", false, 4, scan(0x52)},
      {"\x1b[3~x", false, 4, scan(0x53)},
      // Complete but unknown sequences are one key 0 + 0.
      {"\x1b[99~", false, 5, unknown},
      {"\x1b[?1;2c", false, 7, unknown},
      {"\x1b[2;5Z", false, 6, unknown},
      {"\x1b[[Z", false, 4, unknown},
      {"\x1bOx", false, 3, unknown},
      {"\x1bx", false, 2, unknown},       // Alt+x
      {"\x1b[1\x03", false, 3, unknown},  // cut short by a control byte
      // Unfinished sequences wait for the silence, then are one key 0 + 0.
      {"\x1b[", false, 0, std::nullopt},
      {"\x1b[1;5", false, 0, std::nullopt},
      {"\x1bO", false, 0, std::nullopt},
      {"\x1b[[", false, 0, std::nullopt},
      {"\x1b[1;5", true, 5, unknown},
      {"\x1bO", true, 2, unknown},
  };
  for (const KeyCase& c : cases) {
    DecodedKey decoded = decodeKey(c.bytes, c.quiet);
    EXPECT_EQ(decoded.consumed, c.consumed) << testing::PrintToString(c.bytes);
    EXPECT_EQ(decoded.key, c.key) << testing::PrintToString(c.bytes);
  }
}
