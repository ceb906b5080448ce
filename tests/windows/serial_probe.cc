// A serial program for tests/windows/serial-check: it opens COM1 as the
// tool does, sets 4800 bit/s 8N1 and writes every byte value once.
#include <windows.h>

#include <cstdio>

// Sends the bytes 0 to 255 in ascending order, one blocking write each, once the port has taken
// its line settings. The first step that fails ends the run with status 1 and the Windows error
// code on standard error.
int main() {
  HANDLE port = CreateFileW(L"\\\\.\\COM1", GENERIC_READ | GENERIC_WRITE, 0,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (port == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "COM1 does not open: error %lu\n", GetLastError());
    return 1;
  }
  // Reading the current state first keeps the driver's values in the fields not set below;
  // DCBlength must be filled in before the call.
  DCB line{};
  line.DCBlength = sizeof(line);
  if (!GetCommState(port, &line)) {
    std::fprintf(stderr, "COM1 is not a port: error %lu\n", GetLastError());
    return 1;
  }
  line.BaudRate = CBR_4800;
  line.ByteSize = 8;
  line.Parity = NOPARITY;
  line.StopBits = ONESTOPBIT;
  line.fBinary = TRUE;
  // With CTS or DSR flow control on, output would wait for a signal from the other end.
  line.fOutxCtsFlow = line.fOutxDsrFlow = FALSE;
  line.fOutX = line.fInX = FALSE;
  if (!SetCommState(port, &line)) {
    std::fprintf(stderr, "COM1 refuses 4800 8N1: error %lu\n", GetLastError());
    return 1;
  }
  // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
  // never end.
  for (int value = 0; value < 256; ++value) {
    const unsigned char byte = static_cast<unsigned char>(value);
    DWORD written = 0;
    // A write that times out can succeed with a count of 0, so the count is checked too.
    if (!WriteFile(port, &byte, 1, &written, nullptr) || written != 1) {
      std::fprintf(stderr, "COM1 write failed: error %lu\n", GetLastError());
      return 1;
    }
  }
  CloseHandle(port);
  return 0;
}
