/*
 * Follows a forked child through its exit and reaping to see when its id stops counting as
 * running.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/processes.h"

namespace {

TEST(ProcessesTest, AProcessThatEndedAndWasReapedIsGone) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(0);
  // Until waitpid collects it the child keeps its id, so this holds whether or not it has exited
  // yet.
  EXPECT_TRUE(processRunning(static_cast<unsigned>(child)));  // a zombie yet
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  EXPECT_FALSE(processRunning(static_cast<unsigned>(child)));
  EXPECT_TRUE(processRunning(1));  // init, another user's for most
}

}  // namespace
