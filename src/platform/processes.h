// The processes of this machine, as far as the image file's temporaries
// need them: whose a temporary is, and whether that process still runs.
//
// Implemented by processes-posix.cc on Linux, processes-win32.cc on
// Windows and processes-fake.cc (driven by fake_processes.h) for the tests.
#pragma once

#include <string>

/// This process's id, as the system numbers its processes.
unsigned currentProcessId();

/// False when the system says that no process of this id runs now; true
/// when one does, and when the system will not say (a process of another
/// user that this one may not look at still runs).
bool processRunning(unsigned id);

/// The name of the user this process runs as ("tecnico"), or its number
/// where the system knows no name for it.
std::string processUserName();
