// Plays a virus scanner that holds the old image file when the compile
// reaches it: opens the file with no sharing at all, says so on standard
// output, and lets it go 300 ms after the new image's temporary (a
// ".zolmar-*.tmp" in the same folder) has appeared. Exit status 0 when it
// saw the temporary, 1 when it gave up after 20 s, 2 when it could not
// hold the file.
//
//   image_holder.exe FOLDER\DEMO.EPR FOLDER
#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  HANDLE held = CreateFileW(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) return 2;
  std::printf("held\n");
  std::fflush(stdout);
  const std::wstring pattern = std::wstring(argv[2]) + L"\\.zolmar-*.tmp";
  int status = 1;
  for (int waited = 0; waited < 20000; ++waited) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      FindClose(search);
      status = 0;
      break;
    }
    Sleep(1);
  }
  Sleep(300);
  CloseHandle(held);
  return status;
}
