// How the Windows platform hands a Win32 error on: as the errno of its row
// in platform/system_errors.h, remembered for this thread together with the
// Win32 error, so that systemErrorText can give the system's own message.
#pragma once

#include <windows.h>

/// The errno of a Win32 error, by the table.
int refusalOf(DWORD win32);

/// `error` for the Win32 error, where a call reads it its own way (a COM
/// port refused with ERROR_ACCESS_DENIED is one that another program has).
int refusalAs(DWORD win32, int error);

/// refusalOf(GetLastError()), right after the call that failed.
int lastRefusal();
