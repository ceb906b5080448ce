// What a refusal of the file system means to the user: the one table from
// errno values to failure codes.
#pragma once

#include <string>

#include "base/failure.h"

/// The failure code of an errno of a file operation. A missing file (53)
/// and a missing folder on its path (76) both come as ENOENT; the caller
/// says which it was.
FailureCode fileFailureCode(int error, bool folderMissing = false);

/// fileFailureCode for a refusal of an operation on `path`; for ENOENT it
/// looks whether the folder of the path is there.
FailureCode fileFailureAt(int error, const std::string& path);

/// The cause of a refusal for standard error: the path and what the system
/// said ("DEMO.EPR: Permission denied").
std::string fileCause(const std::string& path, int error);

/// Raises the failure code of a refusal of an operation on `path`, with its
/// cause.
[[noreturn]] void failFile(int error, const std::string& path);
