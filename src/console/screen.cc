#include "console/screen.h"

#include <array>
#include <string>

namespace {

/// Unicode of every code page 437 byte; the control range shows its glyphs
/// (0x00 a blank), so no control byte can reach the terminal from a text.
constexpr std::array<char32_t, 256> kCp437 = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

std::string utf8Of(char32_t code) {
  std::string bytes;
  if (code < 0x80) {
    bytes += static_cast<char>(code);
  } else if (code < 0x800) {
    bytes += static_cast<char>(0xC0 | (code >> 6));
    bytes += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    bytes += static_cast<char>(0xE0 | (code >> 12));
    bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    bytes += static_cast<char>(0x80 | (code & 0x3F));
  }
  return bytes;
}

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

void positionCursor(std::string& frame, int row, int col) {
  frame += "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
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
  auto start = screen.cells.begin() + (row - 1) * screen.cols;
  std::string text(start, start + screen.cols);
  auto last = text.find_last_not_of(' ');
  text.erase(last == std::string::npos ? 0 : last + 1);
  return text;
}

void clearModel(Screen& screen) {
  std::fill(screen.cells.begin(), screen.cells.end(), ' ');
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
  auto rest = static_cast<std::size_t>(screen.cols - screen.col + 1);
  if (text.size() > rest && text.size() <= std::size_t(screen.cols)) {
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
      encoded[i] = utf8Of(kCp437[i]);
    }
    return encoded;
  }();
  return table[byte];
}

std::string renderFrame(const Screen& model, Screen& shown, bool cleared,
                        bool utf8) {
  std::string frame;
  bool sizeChanged = shown.rows != model.rows || shown.cols != model.cols ||
                     shown.cells.size() != model.cells.size();
  if (cleared || sizeChanged) {
    frame += "\x1b[2J\x1b[H";
    shown = blankScreen(model.rows, model.cols);
  }
  bool cellsWritten = false;
  for (int row = 1; row <= model.rows; ++row) {
    int first = 0;
    int last = 0;
    for (int col = 1; col <= model.cols; ++col) {
      if (cellAt(model, row, col) != cellAt(shown, row, col)) {
        if (first == 0) first = col;
        last = col;
      }
    }
    if (first == 0) continue;
    cellsWritten = true;
    positionCursor(frame, row, first);
    for (int col = first; col <= last; ++col) {
      std::uint8_t byte = cellAt(model, row, col);
      if (utf8) {
        frame += cp437ToUtf8(byte);
      } else {
        frame += static_cast<char>(byte);
      }
    }
  }
  // The terminal's cursor went wherever the cells took it: put it back
  // where the model has it (a pending wrap shows in the last column).
  bool cursorMoved = shown.row != model.row || shown.col != model.col;
  if (cellsWritten || cursorMoved) {
    positionCursor(frame, model.row, std::min(model.col, model.cols));
  }
  shown = model;
  return frame;
}

std::string plainTextOf(const Screen& screen) {
  std::string text;
  for (int row = 1; row <= screen.rows; ++row) {
    std::string line = rowText(screen, row);
    if (line.empty()) continue;
    for (char byte : line) text += cp437ToUtf8(static_cast<std::uint8_t>(byte));
    text += '\n';
  }
  return text;
}
