// A console's input mode held and given back: see console_input_mode.h.
#include "platform/console_input_mode.h"

using namespace console_mode;

namespace {

/// What the console keeps apart from the mode and shows only with
/// kExtendedFlags.
constexpr std::uint32_t kKeptApart =
    kInsertMode | kQuickEditMode | kAutoPosition;

/// The mode found with what the console hid as a console window has it by
/// default, which is all on.
std::uint32_t shownInputMode(std::uint32_t found) {
  if ((found & kExtendedFlags) != 0) return found;
  return found | kExtendedFlags | kKeptApart;
}

}  // namespace

std::uint32_t heldInputMode(std::uint32_t found) {
  constexpr std::uint32_t kOff =
      kProcessedInput | kLineInput | kEchoInput | kWindowInput | kMouseInput |
      kVirtualTerminalInput | kInsertMode | kQuickEditMode;
  return (shownInputMode(found) & ~kOff) | kExtendedFlags;
}

std::vector<std::uint32_t> givingBackInputMode(std::uint32_t found) {
  if (shownInputMode(found) == found) return {found};
  return {shownInputMode(found), found};
}
