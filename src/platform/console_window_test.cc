#include "platform/console_window.h"

#include <gtest/gtest.h>

namespace {

struct WindowCase {
  const char* what;
  ConsoleWindowEnd end;
  bool waits;
};

}  // namespace

TEST(ConsoleWindow, WaitsOnlyInAWindowOfItsOwnWithAnUnansweredScreen) {
  const WindowCase cases[] = {
      {"from Explorer, usage screen or success", {1, true, true, false}, true},
      {"from Explorer, error screen answered", {1, true, true, true}, false},
      {"from cmd", {2, true, true, false}, false},
      {"from PowerShell through a script", {3, true, true, false}, false},
      {"count unknown", {0, true, true, false}, false},
      {"output in a file", {1, false, true, false}, false},
      {"input from a file", {1, true, false, false}, false},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(waitsForKeyBeforeClosing(c.end), c.waits);
  }
}
