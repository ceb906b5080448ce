/*
 * Runs a table of run ends through waitsForKeyBeforeClosing and compares each answer with the
 * expected one.
 */
#include "platform/console_window.h"

#include <gtest/gtest.h>

namespace {

struct WindowCase {
  const char* what;
  // Values go in field order; a row with four leaves linesAfterLastKey at its default, false.
  ConsoleWindowEnd end;
  bool waits;
};

}  // namespace

TEST(ConsoleWindow, WaitsOnlyInAWindowOfItsOwnWithSomethingUnread) {
  // The last three rows count as unread on both tests, so each is false through its one failing
  // window condition alone.
  const WindowCase cases[] = {
      {"from Explorer, usage screen or success", {1, true, true, false}, true},
      {"from Explorer, error screen answered, nothing written after",
       {1, true, true, true, false},
       false},
      {"from Explorer, error screen answered, then its cause line",
       {1, true, true, true, true},
       true},
      {"from cmd", {2, true, true, false}, false},
      {"from cmd, a cause line after the key",
       {2, true, true, true, true},
       false},
      {"from PowerShell through a script", {3, true, true, false}, false},
      {"count unknown", {0, true, true, false, true}, false},
      {"output in a file", {1, false, true, false, true}, false},
      {"input from a file", {1, true, false, false, true}, false},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(waitsForKeyBeforeClosing(c.end), c.waits);
  }
}
