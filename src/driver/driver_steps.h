// The driver's steps, each with its number for the last-resort report
// (console/step.h): a new step takes the next number, and a number is
// never given twice.
#pragma once

#include "console/step.h"

namespace driver_step {

inline constexpr StepId kReadOptions{StepRoom::kDriver, 1};
inline constexpr StepId kFindBaseName{StepRoom::kDriver, 2};
inline constexpr StepId kLookForOptionsAfterName{StepRoom::kDriver, 3};
// Next: 4.

}  // namespace driver_step
