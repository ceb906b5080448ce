// The image's steps, each with its number for the last-resort report
// (console/step.h): a new step takes the next number, and a number is
// never given twice.
#pragma once

#include "console/step.h"

namespace image_step {

inline constexpr StepId kFindTarget{StepRoom::kImage, 1};
inline constexpr StepId kWriteTemporary{StepRoom::kImage, 2};
inline constexpr StepId kWriteInPlace{StepRoom::kImage, 3};
inline constexpr StepId kRenameOverTarget{StepRoom::kImage, 4};
inline constexpr StepId kWaitBeforeRenaming{StepRoom::kImage, 5};
inline constexpr StepId kSyncFolder{StepRoom::kImage, 6};
inline constexpr StepId kReadImageFile{StepRoom::kImage, 7};
inline constexpr StepId kCheckImageToSend{StepRoom::kImage, 8};
inline constexpr StepId kCompareWithMessageFile{StepRoom::kImage, 9};
// Next: 10.

}  // namespace image_step
