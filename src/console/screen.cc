#include "console/screen.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "platform/charset.h"

namespace {

std::uint8_t& cell(Screen& screen, int row, int col) {
  return screen.cells[(row - 1) * screen.cols + (col - 1)];
}

/// The top row is lost, the others move up one, the bottom row is blank.
void scrollUp(Screen& screen) {
  auto cols = static_cast<std::ptrdiff_t>(screen.cols);
  std::copy(screen.cells.begin() + cols, screen.cells.end(),
            screen.cells.begin());
  std::fill(screen.cells.end() - cols, screen.cells.end(), ' ');
}

/// The line break proper: next row, or a scroll on the last one.
void breakLine(Screen& screen) {
  if (screen.row < screen.rows) {
    ++screen.row;
  } else {
    scrollUp(screen);
  }
  screen.col = 1;
}

/// A text that ended in the last cell of the last row left the cursor
/// beyond it; the next output makes the scroll first.
void resolvePendingWrap(Screen& screen) {
  if (screen.col > screen.cols) breakLine(screen);
}

/// A row's text as a UTF-8 line ending in '\n'; nothing for a blank row.
std::string plainLineOf(std::string_view text) {
  if (text.empty()) return {};
  std::string line;
  for (char byte : text) line += cp437ToUtf8(static_cast<std::uint8_t>(byte));
  line += '\n';
  return line;
}

}  // namespace

Screen blankScreen(int rows, int cols) {
  Screen screen;
  if (rows > 0 && cols > 0) {
    screen.rows = rows;
    screen.cols = cols;
  }
  screen.cells.assign(static_cast<std::size_t>(screen.rows) * screen.cols, ' ');
  return screen;
}

std::uint8_t cellAt(const Screen& screen, int row, int col) {
  return screen.cells[(row - 1) * screen.cols + (col - 1)];
}

std::string rowText(const Screen& screen, int row) {
  auto start = screen.cells.begin() + std::ptrdiff_t{row - 1} * screen.cols;
  std::string text(start, start + screen.cols);
  auto last = text.find_last_not_of(' ');
  text.erase(last == std::string::npos ? 0 : last + 1);
  return text;
}

void clearModel(Screen& screen) {
  // One memset, which a sanitized build checks once rather than per cell.
  std::memset(screen.cells.data(), ' ', screen.cells.size());
  screen.row = 1;
  screen.col = 1;
}

bool moveModelCursor(Screen& screen, int row, int col) {
  if (row < 1 || row > screen.rows || col < 1 || col > screen.cols) {
    return false;
  }
  screen.row = row;
  screen.col = col;
  return true;
}

void writeModel(Screen& screen, std::string_view text) {
  if (text.empty()) return;
  resolvePendingWrap(screen);
  int rest = screen.cols - screen.col + 1;
  if (text.size() > std::size_t(rest) &&
      text.size() <= std::size_t(screen.cols)) {
    breakLine(screen);
  }
  for (char byte : text) {
    resolvePendingWrap(screen);
    cell(screen, screen.row, screen.col) = static_cast<std::uint8_t>(byte);
    ++screen.col;
    // Only the last row keeps a pending wrap; the others break at once.
    if (screen.col > screen.cols && screen.row < screen.rows) {
      breakLine(screen);
    }
  }
}

void newLineModel(Screen& screen) {
  resolvePendingWrap(screen);
  breakLine(screen);
}

std::string_view cp437ToUtf8(std::uint8_t byte) {
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> encoded;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
      encoded[i] = cp437InCharset(Charset::kUtf8, static_cast<std::uint8_t>(i));
    }
    return encoded;
  }();
  return table[byte];
}

std::string plainTextOf(const Screen& screen) {
  std::string text;
  for (int row = 1; row <= screen.rows; ++row) {
    text += plainLineOf(rowText(screen, row));
  }
  return text;
}

std::string changedLinesOf(const Screen& screen, Screen& loggedScreen) {
  bool sameSize = loggedScreen.rows == screen.rows &&
                  loggedScreen.cols == screen.cols &&
                  loggedScreen.cells.size() == screen.cells.size();
  if (sameSize && screen.cells == loggedScreen.cells) {
    loggedScreen.row = screen.row;
    loggedScreen.col = screen.col;
    return {};
  }
  std::string text;
  for (int row = 1; row <= screen.rows; ++row) {
    // Equal cells give equal texts, and the other way round: a trimmed
    // blank is a blank in both. Most waits change no row or one.
    std::ptrdiff_t start = std::ptrdiff_t{row - 1} * screen.cols;
    if (sameSize && std::equal(screen.cells.begin() + start,
                               screen.cells.begin() + start + screen.cols,
                               loggedScreen.cells.begin() + start)) {
      continue;
    }
    text += plainLineOf(rowText(screen, row));
  }
  loggedScreen = screen;
  return text;
}
