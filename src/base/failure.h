// Failures and the end of the run, as they travel through the program.
#pragma once

#include <string>
#include <utility>

/// Identifies a failure of a file, the serial port or the system (1 to 255).
using FailureCode = int;

namespace failure {
constexpr FailureCode kInvalidArgument = 5;
constexpr FailureCode kOutOfMemory = 7;
constexpr FailureCode kLineTooLong = 15;
constexpr FailureCode kDeviceTimeout = 24;
constexpr FailureCode kOtherFileFailure = 51;
constexpr FailureCode kNotOpen = 52;
constexpr FailureCode kFileNotFound = 53;
constexpr FailureCode kDeviceIoError = 57;
constexpr FailureCode kDiskFull = 61;
constexpr FailureCode kReadPastEnd = 62;
constexpr FailureCode kBadFileName = 64;
constexpr FailureCode kTooManyFiles = 67;
constexpr FailureCode kDeviceUnavailable = 68;
constexpr FailureCode kReceiveOverflow = 69;
constexpr FailureCode kWriteProtected = 70;
constexpr FailureCode kDriveNotReady = 71;
constexpr FailureCode kMediumFault = 72;
constexpr FailureCode kAccessDenied = 75;
constexpr FailureCode kPathNotFound = 76;
}  // namespace failure

/// A step that failed. Thrown by the operation that failed, caught by the
/// runStep around it, which hands the code to the failure handler. The
/// screen shows the code's class alone; the cause, when the operation knew
/// one (the file or port and what the system said), goes to standard error
/// once the failure is shown, so the user can act on it.
struct Failure {
  FailureCode code;
  std::string cause;  ///< one line, in English; empty when there is none
};

[[noreturn]] inline void fail(FailureCode code, std::string cause = {}) {
  throw Failure{code, std::move(cause)};
}

/// The end of the run. Thrown by endRun only and caught by main alone, so
/// that every file, the port and the terminal are given back by their
/// owners' destructors on the way out.
struct RunEnded {
  int exitStatus;
};
