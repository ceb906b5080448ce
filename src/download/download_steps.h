// The download's steps, each with its number for the last-resort report
// (console/step.h): a new step takes the next number, and a number is
// never given twice.
#pragma once

#include "console/step.h"

namespace download_step {

inline constexpr StepId kOpenPort{StepRoom::kDownload, 1};
inline constexpr StepId kTakeReply{StepRoom::kDownload, 2};
inline constexpr StepId kSend{StepRoom::kDownload, 3};
inline constexpr StepId kWaitForInput{StepRoom::kDownload, 4};
inline constexpr StepId kDropComeDuringStream{StepRoom::kDownload, 5};
// Next: 6.

}  // namespace download_step
