// Console key events as keys: see console_keys.h.
#include "platform/console_keys.h"

#include "base/code_pages.h"

#include <algorithm>
#include <array>

namespace {

// The virtual keys of winuser.h that matter here.
constexpr std::uint16_t kVkCancel = 0x03;  // Ctrl+Break: the break request
constexpr std::uint16_t kVkShift = 0x10;
constexpr std::uint16_t kVkControl = 0x11;
constexpr std::uint16_t kVkMenu = 0x12;  // Alt
constexpr std::uint16_t kVkPause = 0x13;
constexpr std::uint16_t kVkCapital = 0x14;
constexpr std::uint16_t kVkEscape = 0x1B;
constexpr std::uint16_t kVkLeftWindows = 0x5B;
constexpr std::uint16_t kVkRightWindows = 0x5C;
constexpr std::uint16_t kVkApps = 0x5D;
constexpr std::uint16_t kVkNumLock = 0x90;
constexpr std::uint16_t kVkScroll = 0x91;
constexpr std::uint16_t kVkLeftShift = 0xA0;  // to 0xA5, right Alt
constexpr std::uint16_t kVkRightMenu = 0xA5;

/// Keys that only change what other keys do, or that the console keeps.
bool makesNoKey(std::uint16_t virtualKey) {
  constexpr std::array<std::uint16_t, 11> kNone = {
      kVkCancel, kVkShift,   kVkControl,     kVkMenu,
      kVkPause,  kVkCapital, kVkLeftWindows, kVkRightWindows,
      kVkApps,   kVkNumLock, kVkScroll};
  if (virtualKey >= kVkLeftShift && virtualKey <= kVkRightMenu) return true;
  return std::find(kNone.begin(), kNone.end(), virtualKey) != kNone.end();
}

/// F11 and F12 have scan codes of their own on the AT keyboard (0x57,
/// 0x58); the PC's keyboard service gives them as 0x85 and 0x86, as the
/// POSIX terminal's decoder does.
std::uint8_t pcScanCode(std::uint16_t scanCode) {
  switch (scanCode) {
    case 0x57:
      return 0x85;
    case 0x58:
      return 0x86;
    default:
      return static_cast<std::uint8_t>(scanCode);
  }
}

}  // namespace

std::optional<Key> keyOfConsoleEvent(const ConsoleKeyEvent& event) {
  if (!event.down) return std::nullopt;
  if (event.virtualKey == kVkEscape) return kEscapeKey;
  if (event.character != 0) {
    // A character code page 437 lacks is a key all the same.
    std::uint8_t byte = cp437OfUnicode(event.character).value_or('?');
    return Key(1, static_cast<char>(byte));
  }
  if (makesNoKey(event.virtualKey)) return std::nullopt;
  return Key{'\0', static_cast<char>(pcScanCode(event.scanCode))};
}
