#include "platform/console_keys.h"

#include <gtest/gtest.h>

namespace {

Key scan(int code) { return Key{'\0', static_cast<char>(code)}; }

struct EventCase {
  ConsoleKeyEvent event;
  std::optional<Key> key;
};

}  // namespace

TEST(ConsoleKeys, Table) {
  const EventCase cases[] = {
      // Characters, Ctrl+C and Enter among them, as code page 437 bytes.
      {{true, 0x41, 0x1E, u'a'}, "a"},
      {{true, 0x43, 0x2E, u'\x03'}, "\x03"},
      {{true, 0x0D, 0x1C, u'\r'}, "\r"},
      {{true, 0xBA, 0x1A, u'\u00E8'}, "\x8A"},
      {{true, 0x45, 0x12, u'\u20AC'}, "?"},
      // Escape by its virtual key, whatever the character.
      {{true, 0x1B, 0x01, u'\x1b'}, kEscapeKey},
      {{true, 0x1B, 0x01, 0}, kEscapeKey},
      // Keys without a character: 0 and the PC scan code.
      {{true, 0x70, 0x3B, 0}, scan(0x3B)},  // F1
      {{true, 0x79, 0x44, 0}, scan(0x44)},  // F10
      {{true, 0x7A, 0x57, 0}, scan(0x85)},  // F11
      {{true, 0x7B, 0x58, 0}, scan(0x86)},  // F12
      {{true, 0x26, 0x48, 0}, scan(0x48)},  // Up
      {{true, 0x24, 0x47, 0}, scan(0x47)},  // Home
      {{true, 0x00, 0x4F, 0}, scan(0x4F)},  // End, as Wine gives it
      {{true, 0x2E, 0x53, 0}, scan(0x53)},  // Del
      // No key at all.
      {{false, 0x41, 0x1E, u'a'}, std::nullopt},
      {{false, 0x1B, 0x01, 0}, std::nullopt},
      {{true, 0x10, 0x2A, 0}, std::nullopt},  // Shift
      {{true, 0x11, 0x1D, 0}, std::nullopt},  // Ctrl
      {{true, 0x12, 0x38, 0}, std::nullopt},  // Alt
      {{true, 0xA5, 0x38, 0}, std::nullopt},  // right Alt
      {{true, 0x14, 0x3A, 0}, std::nullopt},  // Caps Lock
      {{true, 0x03, 0x46, 0}, std::nullopt},  // Ctrl+Break
  };
  for (const EventCase& c : cases) {
    EXPECT_EQ(keyOfConsoleEvent(c.event), c.key)
        << "virtual key " << c.event.virtualKey << " scan " << c.event.scanCode;
  }
}
