// The console's steps, each with its number for the last-resort report
// (console/step.h): a new step takes the next number, and a number is
// never given twice.
#pragma once

#include "console/step.h"

namespace console_step {

inline constexpr StepId kClearScreen{StepRoom::kConsole, 1};
inline constexpr StepId kMoveCursor{StepRoom::kConsole, 2};
inline constexpr StepId kWriteText{StepRoom::kConsole, 3};
inline constexpr StepId kNewLine{StepRoom::kConsole, 4};
inline constexpr StepId kBeep{StepRoom::kConsole, 5};
inline constexpr StepId kPollKey{StepRoom::kConsole, 6};
inline constexpr StepId kArmTimeout{StepRoom::kConsole, 7};
inline constexpr StepId kDisarmTimeout{StepRoom::kConsole, 8};
// Next: 9.

}  // namespace console_step
