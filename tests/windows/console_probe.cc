// A console program for tests/windows/console-check: it writes into the
// console window through the classic Console API, hides the cursor and
// waits for a key, whose scan code it shows, and ends at the next key.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

void writeAt(HANDLE console, SHORT column, SHORT row,
             const std::wstring& text) {
  DWORD written = 0;
  WriteConsoleOutputCharacterW(console, text.data(),
                               static_cast<DWORD>(text.size()),
                               COORD{column, row}, &written);
}

// The scan code of the first key pressed, or -1 when input fails.
int scanCodeOfNextKey(HANDLE input) {
  INPUT_RECORD record;
  DWORD count = 0;
  while (ReadConsoleInputW(input, &record, 1, &count) && count == 1) {
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) {
      return record.Event.KeyEvent.wVirtualScanCode;
    }
  }
  return -1;
}

}  // namespace

int main() {
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO screen;
  if (!GetConsoleScreenBufferInfo(output, &screen)) {
    std::fputs("not a console\n", stderr);
    return 2;
  }
  const SMALL_RECT window = screen.srWindow;
  const CONSOLE_CURSOR_INFO hidden{25, FALSE};
  SetConsoleCursorInfo(output, &hidden);

  writeAt(output, 10, window.Top + 5, L"Console \u00e8 pronta");
  writeAt(output, 10, window.Top + 6,
          L"window " + std::to_wstring(window.Right - window.Left + 1) + L"x" +
              std::to_wstring(window.Bottom - window.Top + 1));
  const int scanCode = scanCodeOfNextKey(input);
  writeAt(output, 10, window.Top + 7, L"scan " + std::to_wstring(scanCode));
  return scanCode < 0 || scanCodeOfNextKey(input) < 0 ? 1 : 0;
}
