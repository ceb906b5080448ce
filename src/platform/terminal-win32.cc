// The terminal and keyboard on Windows: the console, through the classic
// Console API.
//
// Principles of operation. takeTerminal looks at standard output and input
// once. Where standard output is a console, its size is the visible window
// (srWindow), not the buffer, and a frame is drawn into the window's rows
// with WriteConsoleOutputW, from a block of cells built in memory: each
// code page 437 byte as the character it shows (cp437ToUnicode), light grey
// on black; the cursor is placed with SetConsoleCursorPosition and hidden
// with SetConsoleCursorInfo. No virtual-terminal sequences: older consoles
// lack them, and where they are accepted without being carried out nobody
// could tell. The console's own text attribute and output code page are
// never changed, so only the cursor and the input mode are given back.
// Where standard input is a console, processed input, line input and echo
// are turned off, so that Ctrl+C is the key 3 (Ctrl+Break stays the
// console's event, the break request of signals-win32.cc), and keys come
// from ReadConsoleInputW after a wait on the input handle together with the
// wake event; otherwise the bytes of standard input are the keys, as on
// Linux. Output that is not a console gets plain lines in UTF-8 with CR LF
// line ends. What was taken is given back by the frame that shows the
// cursor and by giveTerminalBack, whichever comes first; both may come
// again.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/charset.h"
#include "platform/clock.h"
#include "platform/console_keys.h"
#include "platform/ecma48.h"
#include "platform/terminal.h"
#include "platform/timer-win32.h"
#include "platform/utf16-win32.h"
#include "platform/wake-win32.h"

namespace {

constexpr std::int64_t kMsNs = 1'000'000;
/// Light grey on black, the PC's own colours.
constexpr WORD kLightGreyOnBlack =
    FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
/// The PC's bell: 800 Hz for 247 ms (Beep blocks for as long).
constexpr DWORD kBellHz = 800;
constexpr DWORD kBellMs = 247;
/// How often a wait on a pipe looks whether bytes came: a pipe has no
/// handle to wait on for that.
constexpr DWORD kPipePollMs = 10;

/// What standard output and input are, what was found of them and what
/// the console was last given.
struct Console {
  HANDLE output = INVALID_HANDLE_VALUE;
  HANDLE input = INVALID_HANDLE_VALUE;
  bool outputIsConsole = false;
  bool inputIsConsole = false;

  // Standard output as a console.
  SMALL_RECT window{};  ///< the visible window at take, where frames go
  CONSOLE_CURSOR_INFO cursorFound{};
  bool cursorHidden = false;          ///< the run holds the cursor
  std::vector<CHAR_INFO> shownCells;  ///< empty: unknown, draw it whole
  COORD shownCursor{-1, -1};

  // Standard input as a console, or its bytes.
  DWORD inputModeFound = 0;
  bool inputModeSet = false;
  KeyBytes keyBytes;
};

Console console;

bool isConsoleOutput(HANDLE handle, CONSOLE_SCREEN_BUFFER_INFO& info) {
  return handle != INVALID_HANDLE_VALUE && handle != nullptr &&
         GetConsoleScreenBufferInfo(handle, &info) != 0;
}

bool isConsoleInput(HANDLE handle, DWORD& mode) {
  return handle != INVALID_HANDLE_VALUE && handle != nullptr &&
         GetConsoleMode(handle, &mode) != 0;
}

void setRawInputMode() {
  // Keys one by one as typed, Ctrl+C among them; no mouse or window events
  // to wake the key waits; no virtual-terminal sequences for the cursor
  // keys. Quick edit and insert mode stay as the user has them.
  DWORD raw =
      console.inputModeFound &
      ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT |
                          ENABLE_ECHO_INPUT | ENABLE_WINDOW_INPUT |
                          ENABLE_MOUSE_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT);
  console.inputModeSet = SetConsoleMode(console.input, raw) != 0;
}

// --- Frames ---------------------------------------------------------------

void setCursorShown(bool shown) {
  CONSOLE_CURSOR_INFO info = console.cursorFound;
  if (!shown) info.bVisible = FALSE;
  SetConsoleCursorInfo(console.output, &info);
  console.cursorHidden = !shown;
}

std::vector<CHAR_INFO> cellsOf(const Frame& frame) {
  std::vector<CHAR_INFO> cells(frame.cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // Every character of code page 437 lies in the Basic Multilingual
    // Plane: one UTF-16 unit each.
    cells[i].Char.UnicodeChar =
        static_cast<WCHAR>(cp437ToUnicode(frame.cells[i]));
    cells[i].Attributes = kLightGreyOnBlack;
  }
  return cells;
}

bool sameCells(const std::vector<CHAR_INFO>& a,
               const std::vector<CHAR_INFO>& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](const CHAR_INFO& x, const CHAR_INFO& y) {
                      return x.Char.UnicodeChar == y.Char.UnicodeChar &&
                             x.Attributes == y.Attributes;
                    });
}

/// The whole frame into the window's rows, in one call: a frame is the
/// whole screen, so a clear is drawing it.
void drawCells(const Frame& frame, std::vector<CHAR_INFO> cells) {
  const COORD size{static_cast<SHORT>(frame.cols),
                   static_cast<SHORT>(frame.rows)};
  SMALL_RECT region{console.window.Left, console.window.Top,
                    static_cast<SHORT>(console.window.Left + frame.cols - 1),
                    static_cast<SHORT>(console.window.Top + frame.rows - 1)};
  WriteConsoleOutputW(console.output, cells.data(), size, COORD{0, 0}, &region);
  console.shownCells = std::move(cells);
}

/// Where the cursor goes: a pending wrap shows in the last column.
COORD cursorOf(const Frame& frame) {
  return COORD{static_cast<SHORT>(console.window.Left +
                                  std::min(frame.col, frame.cols) - 1),
               static_cast<SHORT>(console.window.Top + frame.row - 1)};
}

/// The frame's last part when it gives the console back: the cursor as it
/// was found, and a line of its own for the prompt where the run ended
/// inside one.
void giveOutputBack(const Frame& frame) {
  setCursorShown(true);
  if (frame.endLine && frame.col != 1) {
    DWORD written = 0;
    WriteConsoleW(console.output, L"\r\n", 2, &written, nullptr);
  }
  console.shownCells.clear();
  console.shownCursor = COORD{-1, -1};
}

// --- Plain text -----------------------------------------------------------

/// Writes UTF-8 text to a handle: to a console as UTF-16, whatever its code
/// page, elsewhere as UTF-8 with CR LF line ends. Errors are ignored.
void writeText(HANDLE handle, std::string_view text) {
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr || text.empty())
    return;
  std::string lines;
  for (char c : text) {
    if (c == '\n') lines += '\r';
    lines += c;
  }
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) {
    std::wstring wide;
    toUtf16(lines, wide);
    DWORD written = 0;
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()),
                  &written, nullptr);
    return;
  }
  std::string_view rest = lines;
  while (!rest.empty()) {
    DWORD written = 0;
    if (!WriteFile(handle, rest.data(), static_cast<DWORD>(rest.size()),
                   &written, nullptr) ||
        written == 0) {
      return;  // a closed pipe, a full disk: drop the rest
    }
    rest.remove_prefix(written);
  }
}

// --- Keys from a console --------------------------------------------------

/// Takes every event waiting in the console's input buffer and appends the
/// keys among them; true when there was one. Other events (keys let go,
/// focus, menus) are dropped, so that the input handle signals keys only.
bool takeConsoleKeys(std::deque<Key>& keys) {
  bool any = false;
  for (;;) {
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(console.input, &waiting) ||
        waiting == 0) {
      return any;
    }
    INPUT_RECORD records[64];
    DWORD count = 0;
    if (!ReadConsoleInputW(console.input, records, std::min<DWORD>(waiting, 64),
                           &count)) {
      return any;
    }
    for (DWORD i = 0; i < count; ++i) {
      if (records[i].EventType != KEY_EVENT) continue;
      const KEY_EVENT_RECORD& event = records[i].Event.KeyEvent;
      std::optional<Key> key = keyOfConsoleEvent(
          ConsoleKeyEvent{.down = event.bKeyDown != 0,
                          .virtualKey = event.wVirtualKeyCode,
                          .scanCode = event.wVirtualScanCode,
                          .character = event.uChar.UnicodeChar});
      if (!key) continue;
      for (WORD n = 0; n < std::max<WORD>(event.wRepeatCount, 1); ++n) {
        keys.push_back(*key);
      }
      any = true;
    }
  }
}

/// The milliseconds a wait of the system takes to cover `ns`, rounded up.
DWORD waitMs(std::int64_t ns) {
  if (ns <= 0) return 0;
  return static_cast<DWORD>(
      std::min<std::int64_t>((ns + kMsNs - 1) / kMsNs, INFINITE - 1));
}

InputStatus readConsoleKeys(std::deque<Key>& keys, std::int64_t waitNs) {
  const std::int64_t deadline =
      monotonicNs() + std::max<std::int64_t>(waitNs, 0);
  for (;;) {
    if (takeConsoleKeys(keys)) return InputStatus::kSome;
    std::int64_t left = deadline - monotonicNs();
    if (left <= 0) return InputStatus::kNone;
    // Key waits need no more than the system's own timeout: the line's
    // pace sleeps through sleepUntilInput.
    HANDLE handles[] = {console.input, wakeEvent()};
    switch (WaitForMultipleObjects(2, handles, FALSE, waitMs(left))) {
      case WAIT_OBJECT_0:
        continue;
      case WAIT_OBJECT_0 + 1:
      case WAIT_TIMEOUT:
        return takeConsoleKeys(keys) ? InputStatus::kSome : InputStatus::kNone;
      default:
        return InputStatus::kEnded;  // the console has gone
    }
  }
}

// --- Keys from the bytes of a pipe or file --------------------------------

/// Bytes a pipe holds, or -1 when its writer has gone.
long pipeBytes() {
  DWORD available = 0;
  if (!PeekNamedPipe(console.input, nullptr, 0, nullptr, &available, nullptr))
    return -1;
  return static_cast<long>(available);
}

/// Reads at most `limit` bytes: kEnded at the end of a file or pipe.
InputStatus readSome(std::string& bytes, DWORD limit) {
  char buffer[256];
  DWORD got = 0;
  if (!ReadFile(console.input, buffer, std::min<DWORD>(limit, sizeof buffer),
                &got, nullptr) ||
      got == 0) {
    return InputStatus::kEnded;
  }
  bytes.append(buffer, got);
  return InputStatus::kSome;
}

/// The byte keyboard's read (ecma48.h): a pipe is looked at every 10 ms,
/// since nothing signals its bytes; a file or device is read at once.
InputStatus readInputBytes(std::string& bytes, std::int64_t waitNs) {
  if (console.input == INVALID_HANDLE_VALUE || console.input == nullptr)
    return InputStatus::kEnded;
  if (GetFileType(console.input) != FILE_TYPE_PIPE) return readSome(bytes, 256);
  const std::int64_t deadline = monotonicNs() + waitNs;
  for (;;) {
    long available = pipeBytes();
    if (available < 0) return InputStatus::kEnded;
    if (available > 0) return readSome(bytes, static_cast<DWORD>(available));
    std::int64_t left = deadline - monotonicNs();
    if (left <= 0) return InputStatus::kNone;
    DWORD ms = std::min(waitMs(left), kPipePollMs);
    if (WaitForSingleObject(wakeEvent(), ms) == WAIT_OBJECT_0)
      return InputStatus::kNone;
  }
}

const ByteKeyboard inputBytes{readInputBytes, monotonicNs};

/// The main thread's timer for sleepUntilInput.
DeadlineTimer& inputSleepTimer() {
  static DeadlineTimer timer;
  return timer;
}

}  // namespace

TerminalFacts takeTerminal() {
  console = Console{};
  console.output = GetStdHandle(STD_OUTPUT_HANDLE);
  console.input = GetStdHandle(STD_INPUT_HANDLE);
  TerminalFacts facts;
  // The console takes the cells as Unicode: the set is what the console
  // chooses of UTF-8, and the bell needs no tone set.
  facts.codeset = "UTF-8";
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (isConsoleOutput(console.output, info)) {
    console.outputIsConsole = true;
    console.window = info.srWindow;
    facts.rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    facts.cols = info.srWindow.Right - info.srWindow.Left + 1;
    if (!GetConsoleCursorInfo(console.output, &console.cursorFound)) {
      console.cursorFound = CONSOLE_CURSOR_INFO{25, TRUE};
    }
  }
  facts.outputIsTerminal = console.outputIsConsole;
  if (isConsoleInput(console.input, console.inputModeFound)) {
    console.inputIsConsole = true;
    setRawInputMode();
  }
  facts.inputIsTerminal = console.inputIsConsole;
  return facts;
}

void giveTerminalBack() {
  if (console.inputModeSet) {
    SetConsoleMode(console.input, console.inputModeFound);
    console.inputModeSet = false;
  }
  // A run that ended without its last frame still gets its cursor back.
  if (console.outputIsConsole && console.cursorHidden) setCursorShown(true);
}

void takeTerminalAgain() {
  if (console.inputIsConsole) setRawInputMode();
  console.shownCells.clear();
  console.shownCursor = COORD{-1, -1};
}

void showFrame(const Frame& frame) {
  if (!console.outputIsConsole) return;
  if (!frame.cursorShown && !console.cursorHidden) setCursorShown(false);
  std::vector<CHAR_INFO> cells = cellsOf(frame);
  bool cellsChanged = frame.clearFirst || !sameCells(cells, console.shownCells);
  if (cellsChanged) drawCells(frame, std::move(cells));
  COORD cursor = cursorOf(frame);
  if (cellsChanged || cursor.X != console.shownCursor.X ||
      cursor.Y != console.shownCursor.Y) {
    SetConsoleCursorPosition(console.output, cursor);
    console.shownCursor = cursor;
  }
  if (frame.bell) Beep(kBellHz, kBellMs);
  if (frame.cursorShown && console.cursorHidden) giveOutputBack(frame);
}

void writeLines(std::string_view lines) {
  writeText(GetStdHandle(STD_OUTPUT_HANDLE), lines);
}

void writeDiagnostics(std::string_view bytes) {
  writeText(GetStdHandle(STD_ERROR_HANDLE), bytes);
}

InputStatus readKeys(std::deque<Key>& keys, std::int64_t waitNs) {
  if (console.inputIsConsole) return readConsoleKeys(keys, waitNs);
  return readKeysFrom(console.keyBytes, keys, waitNs, inputBytes);
}

SleepEnd sleepUntilInput(std::int64_t deadlineNs) {
  if (console.inputIsConsole) {
    switch (inputSleepTimer().waitForAny(deadlineNs,
                                         {console.input, wakeEvent()})) {
      case 0:
        return SleepEnd::kInput;
      case 1:
        return SleepEnd::kSignal;
      default:
        return SleepEnd::kDeadline;
    }
  }
  // Bytes of a pipe or file: what is there now, else a sleep to the
  // deadline (or to where bytes read earlier make a key of their own).
  if (console.input == INVALID_HANDLE_VALUE || console.input == nullptr ||
      GetFileType(console.input) != FILE_TYPE_PIPE || pipeBytes() != 0) {
    return SleepEnd::kInput;
  }
  std::int64_t endNs = sleepEndNs(console.keyBytes, deadlineNs);
  if (inputSleepTimer().waitForAny(endNs, {wakeEvent()}) == 0)
    return SleepEnd::kSignal;
  return endNs < deadlineNs ? SleepEnd::kInput : SleepEnd::kDeadline;
}
