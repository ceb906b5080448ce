// The tool's own model of the text screen, and the frames that bring a real
// terminal up to date with it.
//
// Every console operation changes only this model. Output to the terminal is
// a frame: the difference between the model and what the terminal was last
// sent, built in one buffer and written in one go. So the cursor is always
// known, a redraw after the terminal was lent away is the same code as an
// update, and a counter that changes a thousand times between two frames
// costs one update.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/charset.h"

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

/// The ECMA-48 bytes that turn `shown` into `model`: a clear when `cleared`
/// (or when shown is of another size), cursor positioning and the changed
/// cells, then the cursor put where the model has it. `shown` becomes a copy
/// of `model`. Each cell goes out as cp437ForTerminal gives it in `set`.
std::string renderFrame(const Screen& model, Screen& shown, bool cleared,
                        Charset set);

/// The rows that hold text, in order, trailing blanks trimmed, each as a
/// UTF-8 line ending in '\n': the screen as a script sees it.
std::string plainTextOf(const Screen& screen);

/// The lines of plainTextOf for the rows whose text differs from the same
/// row of `logged` (a row now blank gives no line); `logged` becomes a copy
/// of `screen`. What a log is sent while the run goes on.
std::string changedLinesOf(const Screen& screen, Screen& logged);
