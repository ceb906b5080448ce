// Standard output and error on Windows: text for people to a console as
// UTF-16, so that it shows whatever the console's code page; everything
// else as its bytes, through the handles themselves (no C runtime stream,
// whose text mode would turn each LF of a file's bytes into CR LF).
#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/standard_streams-win32.h"
#include "platform/standard_streams.h"
#include "platform/system_errors-win32.h"
#include "platform/utf16-win32.h"

namespace {

/// UTF-16 units given to one WriteConsoleW: consoles of older Windows
/// refuse a large write for want of a buffer.
constexpr std::size_t kConsoleChunk = 8192;

bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

int writeWideTo(HANDLE handle, std::wstring_view wide) {
  while (!wide.empty()) {
    std::size_t chunk = std::min(wide.size(), kConsoleChunk);
    // A surrogate pair stays whole.
    if (chunk < wide.size() && IS_HIGH_SURROGATE(wide[chunk - 1])) --chunk;
    DWORD written = 0;
    if (!WriteConsoleW(handle, wide.data(), static_cast<DWORD>(chunk), &written,
                       nullptr)) {
      return lastRefusal();
    }
    if (written == 0) return refusalOf(ERROR_WRITE_FAULT);
    wide.remove_prefix(written);
  }
  return 0;
}

int writeBytesTo(HANDLE handle, std::string_view bytes) {
  if (bytes.empty()) return 0;
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr)
    return refusalOf(ERROR_INVALID_HANDLE);
  while (!bytes.empty()) {
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()),
                   &written, nullptr)) {
      return lastRefusal();  // a closed pipe, a full disk
    }
    if (written == 0) return refusalOf(ERROR_WRITE_FAULT);
    bytes.remove_prefix(written);
  }
  return 0;
}

}  // namespace

int writeTextTo(HANDLE handle, std::string_view utf8) {
  std::wstring wide;
  if (handle != INVALID_HANDLE_VALUE && handle != nullptr && !utf8.empty() &&
      isConsole(handle) && toUtf16(utf8, wide)) {
    return writeWideTo(handle, wide);
  }
  return writeBytesTo(handle, utf8);
}

std::string withCrLf(std::string_view text) {
  std::string lines;
  for (char c : text) {
    if (c == '\n') lines += '\r';
    lines += c;
  }
  return lines;
}

bool outputIsTerminal() { return isConsole(GetStdHandle(STD_OUTPUT_HANDLE)); }

int writeOutputText(std::string_view utf8) {
  return writeTextTo(GetStdHandle(STD_OUTPUT_HANDLE), utf8);
}

int writeOutputBytes(std::string_view bytes) {
  return writeBytesTo(GetStdHandle(STD_OUTPUT_HANDLE), bytes);
}

void writeErrorLines(std::string_view utf8) {
  writeTextTo(GetStdHandle(STD_ERROR_HANDLE), withCrLf(utf8));
}
