// The compiler's steps, each with its number for the last-resort report
// (console/step.h): a new step takes the next number, and a number is
// never given twice.
#pragma once

#include "console/step.h"

namespace compiler_step {

inline constexpr StepId kOpenMessageFile{StepRoom::kCompiler, 1};
inline constexpr StepId kLookForEndOfFile{StepRoom::kCompiler, 2};
inline constexpr StepId kReadLine{StepRoom::kCompiler, 3};
// Next: 4.

}  // namespace compiler_step
