// The input mode of a Windows console while the tool holds it, and how the
// mode found is given back.
//
// Principles of operation. The tool draws its frames on the thread that
// sends the bytes to the terminal, so nothing may hold the console's
// output: with QuickEdit on, one click in the window starts a selection
// that does. So the mode held has QuickEdit and Insert mode off, and
// ENABLE_EXTENDED_FLAGS set, without which the console leaves those two as
// they are. Keys come one by one as typed, Ctrl+C among them, without mouse
// or window events to wake the key waits and without virtual-terminal
// sequences for the cursor keys.
//
// The console keeps QuickEdit, Insert mode and auto position apart from
// the mode, and GetConsoleMode shows them, with ENABLE_EXTENDED_FLAGS, only
// when the last mode set held any of them: otherwise nothing tells what
// they are. A mode found without ENABLE_EXTENDED_FLAGS is therefore given
// back in two calls: the first puts the three back as a console window has
// them by default (all on), the second sets the mode found, which hides
// them again, so that the mode reads as it was found.
//
// Pure functions, no system calls, so that terminal-win32.cc's arithmetic
// is tested on every system; the flags' values are wincon.h's, which
// terminal-win32.cc checks against the system's names.
#pragma once

#include <cstdint>
#include <vector>

/// The console input mode flags (wincon.h).
namespace console_mode {
inline constexpr std::uint32_t kProcessedInput = 0x0001;
inline constexpr std::uint32_t kLineInput = 0x0002;
inline constexpr std::uint32_t kEchoInput = 0x0004;
inline constexpr std::uint32_t kWindowInput = 0x0008;
inline constexpr std::uint32_t kMouseInput = 0x0010;
inline constexpr std::uint32_t kInsertMode = 0x0020;
inline constexpr std::uint32_t kQuickEditMode = 0x0040;
inline constexpr std::uint32_t kExtendedFlags = 0x0080;
inline constexpr std::uint32_t kAutoPosition = 0x0100;
inline constexpr std::uint32_t kVirtualTerminalInput = 0x0200;
}  // namespace console_mode

/// The mode the tool sets while it holds the console, from the mode found.
std::uint32_t heldInputMode(std::uint32_t found);

/// The modes to set, in order, to give the console back the mode found:
/// that mode alone, or first the console's defaults where it hid them.
std::vector<std::uint32_t> givingBackInputMode(std::uint32_t found);
