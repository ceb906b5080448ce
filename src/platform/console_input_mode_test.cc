#include "platform/console_input_mode.h"

#include <gtest/gtest.h>

namespace {

struct ModeCase {
  std::uint32_t found;
  std::uint32_t held;
  std::vector<std::uint32_t> givingBack;
};

}  // namespace

TEST(ConsoleInputMode, HeldWithoutQuickEditAndGivenBackAsFound) {
  const ModeCase cases[] = {
      // A console window's default, as cmd leaves it: all shown, all on.
      {0x01F7, 0x0180, {0x01F7}},
      // Shown, with QuickEdit already off, Insert on, auto position off.
      {0x00A7, 0x0080, {0x00A7}},
      {0x0087, 0x0080, {0x0087}},
      // Virtual-terminal input and window events off as well.
      {0x03FF, 0x0180, {0x03FF}},
      // Hidden: taken as the default, and hidden again on the way out.
      {0x0007, 0x0180, {0x01E7, 0x0007}},
      {0x0000, 0x0180, {0x01E0, 0x0000}},
      {0x0218, 0x0180, {0x03F8, 0x0218}},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "found 0x" << std::hex << c.found);
    EXPECT_EQ(heldInputMode(c.found), c.held);
    EXPECT_EQ(givingBackInputMode(c.found), c.givingBack);
  }
}
