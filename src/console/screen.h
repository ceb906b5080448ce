// The tool's own model of the text screen, and its text as plain lines.
//
// Every console operation changes only this model. The terminal is sent
// frames of it (platform/terminal.h), the whole model each time, and brings
// itself up to date with what changed; so the cursor is always known, a
// redraw after the terminal was lent away is the same code as an update,
// and a counter that changes a thousand times between two frames costs one
// update. Output that is not a terminal gets the model's rows as plain
// lines instead, the same on every system.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// The cells and the cursor of an addressable text screen. Rows and columns
/// are counted from 1. A cursor in column cols + 1 is a pending wrap: the
/// text ended in the last cell of the row, and the line break (and, on the
/// last row, the scroll) comes only with the next character written.
struct Screen {
  int rows = 25;
  int cols = 80;
  std::vector<std::uint8_t> cells;  ///< rows * cols code page 437 bytes
  int row = 1;
  int col = 1;
};

/// A blank screen of that size, cursor home. A size of 0 or less means 80x25.
Screen blankScreen(int rows, int cols);

std::uint8_t cellAt(const Screen& screen, int row, int col);

/// The row's text, trailing blanks removed.
std::string rowText(const Screen& screen, int row);

// The model operations; the console's operations run them as steps.
void clearModel(Screen& screen);
/// False when the position lies outside the screen; nothing moves then.
bool moveModelCursor(Screen& screen, int row, int col);
void writeModel(Screen& screen, std::string_view text);
void newLineModel(Screen& screen);

/// The code page 437 byte as UTF-8 (control range bytes as their glyphs).
std::string_view cp437ToUtf8(std::uint8_t byte);

/// The rows that hold text, in order, trailing blanks trimmed, each as a
/// UTF-8 line ending in '\n': the screen as a script sees it.
std::string plainTextOf(const Screen& screen);

/// The lines of plainTextOf for the rows whose text differs from the same
/// row of `loggedScreen` (a row now blank gives no line); `loggedScreen`
/// becomes a copy of `screen`. What a log is sent while the run goes on.
std::string changedLinesOf(const Screen& screen, Screen& loggedScreen);
