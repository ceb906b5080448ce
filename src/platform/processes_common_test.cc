/*
 * Expects this process to be running, id 0 not to be, and the user to have a name.
 */
#include <gtest/gtest.h>

#include "platform/processes.h"

namespace {

TEST(ProcessesTest, ThisProcessRunsAndHasAUser) {
  EXPECT_TRUE(processRunning(currentProcessId()));
  EXPECT_FALSE(processRunning(0));
  EXPECT_FALSE(processUserName().empty());
}

}  // namespace
