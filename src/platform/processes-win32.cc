// The processes of this machine on Windows: a process is looked at through
// a handle that may only ask about it, which any user may get of a process
// that runs (or has ended and is still held by someone).
#include <windows.h>

#include <string>

#include "platform/processes.h"
#include "platform/utf16-win32.h"

unsigned currentProcessId() {
  return static_cast<unsigned>(GetCurrentProcessId());
}

bool processRunning(unsigned id) {
  if (id == 0) return false;  // the idle process, which makes no file
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                               static_cast<DWORD>(id));
  // ERROR_INVALID_PARAMETER: no process of that id; any other refusal
  // (access denied) is of one that is there.
  if (process == nullptr) return GetLastError() != ERROR_INVALID_PARAMETER;
  DWORD status = 0;
  bool running =
      !GetExitCodeProcess(process, &status) || status == STILL_ACTIVE;
  CloseHandle(process);
  return running;
}

std::string processUserName() {
  wchar_t name[257];  // UNLEN + 1
  DWORD size = sizeof name / sizeof name[0];
  if (!GetUserNameW(name, &size)) return "?";
  return toUtf8(std::wstring_view(name, size > 0 ? size - 1 : 0));
}
