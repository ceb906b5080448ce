// The keys of a Windows console's key events, as the tool's keys.
//
// A key event (ReadConsoleInputW's KEY_EVENT_RECORD) gives the virtual key,
// the scan code and the character. A key with a character is that
// character, as its code page 437 byte; a key without one (F1 to F12,
// cursor and editing keys) is 0 followed by its PC scan code, as the
// keyboard of the PC gives it; Escape is decided by its virtual key, since
// some consoles give it with character 0. Shift, Ctrl, Alt and the lock
// keys on their own make no key, nor does a key that is let go. Pure
// functions, no system calls, so that terminal-win32.cc's mapping is tested
// on every system.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/terminal.h"

/// What one console key event says.
struct ConsoleKeyEvent {
  bool down = true;
  std::uint16_t virtualKey = 0;
  std::uint16_t scanCode = 0;
  char16_t character = 0;  ///< 0 for a key without one
};

/// The key the event makes, if any.
std::optional<Key> keyOfConsoleEvent(const ConsoleKeyEvent& event);
