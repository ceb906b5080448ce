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
// console's event, the break request of signals-win32.cc), and so are
// QuickEdit and Insert mode, whose selection would hold the frames and with
// them the download (console_input_mode.h); keys come from
// ReadConsoleInputW after a wait on the input handle together with the
// wake event; otherwise the bytes of standard input, which a thread of its
// own reads from the start, are the keys, as on Linux. Output that is not a
// console gets plain lines in UTF-8 with CR LF line ends. What was taken is
// given back by the frame that shows the cursor and by giveTerminalBack,
// whichever comes first; both may come again.
#include <windows.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "base/code_pages.h"
#include "platform/clock.h"
#include "platform/console_input_mode.h"
#include "platform/console_keys.h"
#include "platform/console_window.h"
#include "platform/ecma48.h"
#include "platform/standard_streams-win32.h"
#include "platform/standard_streams.h"
#include "platform/terminal.h"
#include "platform/timer-win32.h"
#include "platform/wake-win32.h"

namespace {

constexpr std::int64_t kMsNs = 1'000'000;
/// Light grey on black, the PC's own colours.
constexpr WORD kLightGreyOnBlack =
    FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
/// The PC's bell: 800 Hz for 247 ms (Beep blocks for as long).
constexpr DWORD kBellHz = 800;
constexpr DWORD kBellMs = 247;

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

  /// A key was taken after the cells last changed (console_window.h).
  bool keyAfterLastScreen = false;
  /// Standard error got lines after the last key (console_window.h).
  bool linesAfterLastKey = false;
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

// The mode's arithmetic is pure code with the flags' values of its own.
static_assert(console_mode::kProcessedInput == ENABLE_PROCESSED_INPUT);
static_assert(console_mode::kLineInput == ENABLE_LINE_INPUT);
static_assert(console_mode::kEchoInput == ENABLE_ECHO_INPUT);
static_assert(console_mode::kWindowInput == ENABLE_WINDOW_INPUT);
static_assert(console_mode::kMouseInput == ENABLE_MOUSE_INPUT);
static_assert(console_mode::kInsertMode == ENABLE_INSERT_MODE);
static_assert(console_mode::kQuickEditMode == ENABLE_QUICK_EDIT_MODE);
static_assert(console_mode::kExtendedFlags == ENABLE_EXTENDED_FLAGS);
static_assert(console_mode::kAutoPosition == ENABLE_AUTO_POSITION);
static_assert(console_mode::kVirtualTerminalInput ==
              ENABLE_VIRTUAL_TERMINAL_INPUT);

void setRawInputMode() {
  SetConsoleMode(console.input, heldInputMode(console.inputModeFound));
  // Given back even where the console refused it: a console may take part
  // of a mode and still report the call as failed.
  console.inputModeSet = true;
}

void giveInputModeBack() {
  for (std::uint32_t mode : givingBackInputMode(console.inputModeFound)) {
    SetConsoleMode(console.input, mode);
  }
  console.inputModeSet = false;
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

/// Standard input that is no console, read by a thread of its own: nothing
/// tells when a pipe has bytes (PeekNamedPipe fails under Wine, and a wait
/// on its handle does not wait), so the thread's blocking reads do, and an
/// event says that bytes came or the input ended. Made once and never
/// destroyed: the thread may still be in a read when the process ends.
struct InputReader {
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE arrived = nullptr;  ///< manual reset: set while bytes or the end wait
  std::mutex mutex;
  std::string bytes;
  bool ended = false;
};

DWORD WINAPI readStandardInput(void* argument) {
  auto* reader = static_cast<InputReader*>(argument);
  for (;;) {
    char buffer[256];
    DWORD got = 0;
    bool read = ReadFile(reader->input, buffer, sizeof buffer, &got, nullptr);
    std::lock_guard lock(reader->mutex);
    if (read && got > 0) {
      reader->bytes.append(buffer, got);
    } else {
      reader->ended = true;  // the end of the pipe or file, or an error
    }
    SetEvent(reader->arrived);
    if (reader->ended) return 0;
  }
}

/// The reader of standard input, started when the terminal is taken;
/// nothing when no thread can be started (the input then counts as ended).
InputReader* inputReader() {
  static InputReader* const reader = [] {
    auto* made = new InputReader;
    made->input = console.input;
    made->arrived = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (made->arrived == nullptr) return static_cast<InputReader*>(nullptr);
    HANDLE thread =
        CreateThread(nullptr, 0, readStandardInput, made, 0, nullptr);
    if (thread == nullptr) return static_cast<InputReader*>(nullptr);
    CloseHandle(thread);
    return made;
  }();
  return reader;
}

/// Moves what the reader holds into `bytes`: kSome, kEnded, or kNone when
/// it has nothing yet.
InputStatus takeReadBytes(InputReader& reader, std::string& bytes) {
  std::lock_guard lock(reader.mutex);
  if (!reader.bytes.empty()) {
    bytes += reader.bytes;
    reader.bytes.clear();
    if (!reader.ended) ResetEvent(reader.arrived);
    return InputStatus::kSome;
  }
  return reader.ended ? InputStatus::kEnded : InputStatus::kNone;
}

/// The byte keyboard's read (ecma48.h).
InputStatus readInputBytes(std::string& bytes, std::int64_t waitNs) {
  InputReader* reader = inputReader();
  if (reader == nullptr) return InputStatus::kEnded;
  InputStatus status = takeReadBytes(*reader, bytes);
  if (status != InputStatus::kNone || waitNs <= 0) return status;
  HANDLE handles[] = {reader->arrived, wakeEvent()};
  if (WaitForMultipleObjects(2, handles, FALSE, waitMs(waitNs)) !=
      WAIT_OBJECT_0) {
    return InputStatus::kNone;  // the wait's end or a signal
  }
  return takeReadBytes(*reader, bytes);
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
  facts.outputShown = console.outputIsConsole;
  // A process has one console: standard error that is a console's screen
  // buffer is the console the screens are drawn in, when they are.
  CONSOLE_SCREEN_BUFFER_INFO errorInfo;
  facts.errorIsTerminal =
      isConsoleOutput(GetStdHandle(STD_ERROR_HANDLE), errorInfo);
  facts.errorOnOutput = facts.errorIsTerminal && console.outputIsConsole;
  if (isConsoleInput(console.input, console.inputModeFound)) {
    console.inputIsConsole = true;
    setRawInputMode();
  } else {
    // Started now, so that bytes already in a pipe or file have been read
    // by the time a key wait asks for the keys already there.
    inputReader();
  }
  facts.inputIsTerminal = console.inputIsConsole;
  return facts;
}

void giveTerminalBack() {
  if (console.inputModeSet) giveInputModeBack();
  // A run that ended without its last frame still gets its cursor back.
  if (console.outputIsConsole && console.cursorHidden) setCursorShown(true);
}

void takeTerminalAgain() {
  if (console.inputIsConsole) setRawInputMode();
  // Lines written meanwhile may have scrolled the window: the frames go
  // where its top left corner is now (only that places them).
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (isConsoleOutput(console.output, info)) {
    console.window.Top = info.srWindow.Top;
    console.window.Left = info.srWindow.Left;
  }
  console.shownCells.clear();
  console.shownCursor = COORD{-1, -1};
}

void showFrame(const Frame& frame) {
  if (!console.outputIsConsole) return;
  if (!frame.cursorShown && !console.cursorHidden) setCursorShown(false);
  std::vector<CHAR_INFO> cells = cellsOf(frame);
  bool cellsChanged = frame.clearFirst || !sameCells(cells, console.shownCells);
  if (cellsChanged) {
    drawCells(frame, std::move(cells));
    console.keyAfterLastScreen = false;
  }
  COORD cursor = cursorOf(frame);
  if (cellsChanged || cursor.X != console.shownCursor.X ||
      cursor.Y != console.shownCursor.Y) {
    SetConsoleCursorPosition(console.output, cursor);
    console.shownCursor = cursor;
  }
  if (frame.bell) Beep(kBellHz, kBellMs);
  if (frame.cursorShown && console.cursorHidden) giveOutputBack(frame);
}

// To a console as UTF-16, whatever its code page, elsewhere as UTF-8, with
// CR LF line ends; errors are ignored.
void writeLines(std::string_view lines) {
  writeTextTo(GetStdHandle(STD_OUTPUT_HANDLE), withCrLf(lines));
}

void writeDiagnostics(std::string_view bytes) {
  if (!bytes.empty()) console.linesAfterLastKey = true;
  writeErrorLines(bytes);
}

InputStatus readKeys(std::deque<Key>& keys, std::int64_t waitNs) {
  InputStatus status =
      console.inputIsConsole
          ? readConsoleKeys(keys, waitNs)
          : readKeysFrom(console.keyBytes, keys, waitNs, inputBytes);
  if (status == InputStatus::kSome) {
    console.keyAfterLastScreen = true;
    console.linesAfterLastKey = false;
  }
  return status;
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
  // Bytes of a pipe or file: a sleep to the deadline, or to where bytes
  // read earlier make a key of their own, unless the reader has bytes.
  InputReader* reader = inputReader();
  if (reader == nullptr) return SleepEnd::kInput;
  std::int64_t endNs = sleepEndNs(console.keyBytes, deadlineNs);
  switch (inputSleepTimer().waitForAny(endNs, {reader->arrived, wakeEvent()})) {
    case 0:
      return SleepEnd::kInput;
    case 1:
      return SleepEnd::kSignal;
    default:
      break;
  }
  return endNs < deadlineNs ? SleepEnd::kInput : SleepEnd::kDeadline;
}

// A console window of its own can be dragged larger; its Properties set
// the size it opens with (Windows Terminal has no such page).
std::string_view largerWindowAdvice() {
  return "make the window larger (drag its border, or set Window Size in its "
         "Properties, Layout), or send the output to a file, which needs no "
         "size";
}

// Keys typed ahead during the run do not count: the wait is for a key
// pressed once the prompt is there.
void holdWindowForReader() {
  DWORD processes[2];
  const ConsoleWindowEnd end{.processes = GetConsoleProcessList(processes, 2),
                             .outputIsConsole = console.outputIsConsole,
                             .inputIsConsole = console.inputIsConsole,
                             .keyAfterLastScreen = console.keyAfterLastScreen,
                             .linesAfterLastKey = console.linesAfterLastKey};
  if (!waitsForKeyBeforeClosing(end)) return;
  writeDiagnostics("zolmar: press a key to close this window\n");
  FlushConsoleInputBuffer(console.input);
  std::deque<Key> keys;
  while (!takeConsoleKeys(keys)) {
    if (WaitForSingleObject(console.input, INFINITE) != WAIT_OBJECT_0) return;
  }
}
