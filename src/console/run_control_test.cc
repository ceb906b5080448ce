#include "console/run_control.h"

#include <gtest/gtest.h>

namespace {

// A step's number is its room's offset, as the manual gives them, plus the
// step's own number in the room's table, whatever the rest of the source.
TEST(StepIdTest, IsTheRoomsOffsetPlusTheStepsOwnNumber) {
  struct Case {
    StepId step;
    int number;
  };
  const Case cases[] = {
      {StepId{StepRoom::kDriver, 1}, 10001},
      {StepId{StepRoom::kConsole, 2}, 20002},
      {StepId{StepRoom::kCompiler, 30}, 30030},
      {StepId{StepRoom::kImage, 400}, 40400},
      {StepId{StepRoom::kDownload, 9999}, 59999},
      {StepId{StepRoom::kFiles, 7}, 70007},
      {StepId{StepRoom::kDump, 8}, 80008},
      {StepId{StepRoom::kTests, 9}, 90009},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.step.number, c.number);
  }
}

}  // namespace
