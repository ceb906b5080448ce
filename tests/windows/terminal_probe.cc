// The Windows terminal of the platform (terminal-win32.cc) driven as the
// console drives it, for tests/windows/terminal-check, which reads the
// pane back through tmux:
//   - a frame with code page 437 text, box drawing and the window's size,
//     the cursor hidden at row 6, column 12, on row 10 "input raw" when
//     the console's processed input, line input and echo are off, and on
//     row 11 "quick edit off" when QuickEdit and Insert mode are off and
//     ENABLE_EXTENDED_FLAGS is set (otherwise the mode held), and on row 12
//     the mode found;
//   - a sleep that watches the keyboard: "sleep: input" on row 8 once a key
//     cut it short;
//   - each key on row 7 ("key 0 59" for F1, "key 97" for a), the frame
//     redrawn from a cleared screen for the first;
//   - at "q" the frame that gives the console back, with the cursor shown,
//     "given back" on row 9; the next key ends the probe, with status 4
//     when the input mode was not given back. Then, with no frame, the
//     console taken and given back once more from a mode that shows none
//     of QuickEdit, Insert mode and ENABLE_EXTENDED_FLAGS, as a console
//     that no program has given them leaves it on Windows: status 5 when
//     the mode held then has QuickEdit or Insert mode, or lacks
//     ENABLE_EXTENDED_FLAGS, 6 when the mode is not given back as it was.
#include <windows.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/terminal.h"

namespace {

constexpr std::int64_t kSecond = 1'000'000'000;

struct Screen {
  int rows = 25;
  int cols = 80;
  std::vector<std::uint8_t> cells;
  int row = 1;
  int col = 1;

  void put(int atRow, int atCol, const std::string& text) {
    for (std::size_t i = 0; i < text.size() && atCol + int(i) <= cols; ++i) {
      cells[(atRow - 1) * cols + atCol - 1 + i] =
          static_cast<std::uint8_t>(text[i]);
    }
  }
  void clearRow(int atRow) { put(atRow, 1, std::string(cols, ' ')); }

  Frame frame() const {
    return Frame{.rows = rows,
                 .cols = cols,
                 .cells = cells,
                 .row = row,
                 .col = col,
                 .charset = Charset::kUtf8};
  }
};

std::string keyText(const Key& key) {
  std::string text = "key";
  for (char byte : key) {
    text += " " + std::to_string(static_cast<unsigned char>(byte));
  }
  return text;
}

/// Waits for the next key; nothing when the input ended.
std::optional<Key> nextKey(std::deque<Key>& keys) {
  while (keys.empty()) {
    if (readKeys(keys, kSecond) == InputStatus::kEnded) return std::nullopt;
  }
  Key key = keys.front();
  keys.pop_front();
  return key;
}

}  // namespace

/// The console input's mode, 0 when there is none.
DWORD inputMode() {
  DWORD mode = 0;
  GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode);
  return mode;
}

/// Whether a mode keeps a click in the window from starting a selection.
bool quickEditOff(DWORD mode) {
  return (mode & (ENABLE_QUICK_EDIT_MODE | ENABLE_INSERT_MODE)) == 0 &&
         (mode & ENABLE_EXTENDED_FLAGS) != 0;
}

std::string hex(DWORD mode) {
  std::ostringstream text;
  text << "0x" << std::hex << mode;
  return text.str();
}

/// The console taken and given back from a mode without the flags that
/// the console keeps apart: 0, or the probe's status.
int takeFromHiddenFlags() {
  constexpr DWORD kHidden =
      ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;
  SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), kHidden);
  takeTerminal();
  bool held = quickEditOff(inputMode());
  giveTerminalBack();
  if (!held) return 5;
  return inputMode() == kHidden ? 0 : 6;
}

int main() {
  const DWORD modeFound = inputMode();
  TerminalFacts facts = takeTerminal();
  if (!facts.outputIsTerminal || !facts.inputIsTerminal) return 2;
  Screen screen;
  screen.rows = facts.rows;
  screen.cols = facts.cols;
  screen.cells.assign(std::size_t(screen.rows) * screen.cols, ' ');
  // "Frame è pronto", then ╔═╗.
  screen.put(3, 10, "Frame \x8A pronto");
  screen.put(4, 10, "\xC9\xCD\xBB");
  screen.put(5, 10,
             "window " + std::to_string(facts.cols) + "x" +
                 std::to_string(facts.rows));
  constexpr DWORD kCooked =
      ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;
  screen.put(10, 10,
             (inputMode() & kCooked) == 0 ? "input raw" : "input cooked");
  screen.put(11, 10,
             quickEditOff(inputMode()) ? "quick edit off"
                                       : "mode " + hex(inputMode()));
  screen.put(12, 10, "found " + hex(modeFound));
  screen.row = 6;
  screen.col = 12;
  Frame first = screen.frame();
  first.clearFirst = true;
  showFrame(first);

  SleepEnd end = sleepUntilInput(monotonicNs() + 60 * kSecond);
  screen.put(8, 10, end == SleepEnd::kInput ? "sleep: input" : "sleep: other");
  showFrame(screen.frame());

  std::deque<Key> keys;
  bool cleared = false;
  for (;;) {
    std::optional<Key> key = nextKey(keys);
    if (!key) return 3;
    if (*key == "q") break;
    screen.clearRow(7);
    screen.put(7, 10, keyText(*key));
    Frame frame = screen.frame();
    frame.clearFirst = !cleared;
    cleared = true;
    showFrame(frame);
  }
  screen.put(9, 10, "given back");
  Frame last = screen.frame();
  last.cursorShown = true;
  last.endLine = true;
  showFrame(last);
  nextKey(keys);
  giveTerminalBack();
  if (inputMode() != modeFound) return 4;
  return takeFromHiddenFlags();
}
