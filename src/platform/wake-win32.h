// The one event that cuts every wait of the Windows platform short: set by
// the console control handler when Ctrl+Break or a close comes, reset when
// the console takes the pending signals. It plays the part that a signal's
// EINTR plays on Linux.
#pragma once

#include <windows.h>

/// The wake event (manual reset), made on first use.
HANDLE wakeEvent();
