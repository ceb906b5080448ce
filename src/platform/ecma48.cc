// ECMA-48 frames out, keys in: see ecma48.h.
#include "platform/ecma48.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
constexpr std::string_view kLightGreyOnBlack = "\x1b[0;37;40m";
constexpr std::string_view kResetAttributes = "\x1b[0m";
constexpr std::string_view kClear = "\x1b[2J\x1b[H";
/// The Linux console's bell: 800 Hz for 247 ms, and its defaults again.
constexpr std::string_view kBellTone = "\x1b[10;800]\x1b[11;247]";
constexpr std::string_view kBellDefaults = "\x1b[10]\x1b[11]";
/// CR too, since output processing is left as the user set it.
constexpr std::string_view kLineBreak = "\r\n";

std::uint8_t cellOf(const Frame& frame, int row, int col) {
  return frame.cells[std::size_t(row - 1) * frame.cols + (col - 1)];
}

std::uint8_t cellOf(const Ecma48Screen& shown, int row, int col) {
  return shown.cells[std::size_t(row - 1) * shown.cols + (col - 1)];
}

void positionCursor(std::string& bytes, int row, int col) {
  bytes += "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

/// The cells that differ from what the terminal shows, row by row from the
/// first changed cell to the last, then the cursor where the frame has it.
void renderCells(const Frame& frame, Ecma48Screen& shown, std::string& bytes) {
  bool sizeChanged = shown.rows != frame.rows || shown.cols != frame.cols ||
                     shown.cells.size() != frame.cells.size();
  if (frame.clearFirst || sizeChanged) {
    bytes += kClear;
    shown.rows = frame.rows;
    shown.cols = frame.cols;
    shown.cells.assign(frame.cells.size(), ' ');
    shown.row = 1;
    shown.col = 1;
  }
  bool cellsWritten = false;
  for (int row = 1; row <= frame.rows; ++row) {
    int first = 0;
    int last = 0;
    for (int col = 1; col <= frame.cols; ++col) {
      if (cellOf(frame, row, col) != cellOf(shown, row, col)) {
        if (first == 0) first = col;
        last = col;
      }
    }
    if (first == 0) continue;
    cellsWritten = true;
    positionCursor(bytes, row, first);
    for (int col = first; col <= last; ++col) {
      bytes += cp437ForTerminal(frame.charset, cellOf(frame, row, col));
    }
  }
  // The terminal's cursor went wherever the cells took it: put it back
  // where the frame has it (a pending wrap shows in the last column).
  bool cursorMoved = shown.row != frame.row || shown.col != frame.col;
  if (cellsWritten || cursorMoved) {
    positionCursor(bytes, frame.row, std::min(frame.col, frame.cols));
  }
  shown.cells.assign(frame.cells.begin(), frame.cells.end());
  shown.row = frame.row;
  shown.col = frame.col;
}

void renderBell(const Frame& frame, Ecma48Screen& shown, std::string& bytes) {
  if (frame.bellTone && !shown.bellToneSet) {
    bytes += kBellTone;
    shown.bellToneSet = true;
  }
  bytes += '\a';
}

/// What puts the terminal back as the run found it, in one piece.
void renderGivingBack(const Frame& frame, Ecma48Screen& shown,
                      std::string& bytes) {
  if (frame.endLine && shown.col != 1) bytes += kLineBreak;
  if (shown.bellToneSet) bytes += kBellDefaults;
  bytes += kResetAttributes;
  bytes += kShowCursor;
  shown = Ecma48Screen{};
}

constexpr char kEsc = '\x1b';

// PC scan codes of the keys that have no character.
constexpr char kF1 = 0x3B;
constexpr char kF11 = static_cast<char>(0x85);
constexpr char kF12 = static_cast<char>(0x86);
constexpr char kHome = 0x47;
constexpr char kUp = 0x48;
constexpr char kPgUp = 0x49;
constexpr char kLeft = 0x4B;
constexpr char kRight = 0x4D;
constexpr char kEnd = 0x4F;
constexpr char kDown = 0x50;
constexpr char kPgDn = 0x51;
constexpr char kIns = 0x52;
constexpr char kDel = 0x53;
constexpr char kUnknown = 0;

Key scanKey(char scanCode) { return Key{'\0', scanCode}; }

DecodedKey keyOf(std::size_t consumed, char scanCode) {
  return DecodedKey{consumed, scanKey(scanCode)};
}

/// The key of a final letter that xterm and the Linux console use both
/// after CSI and after SS3 (cursor keys, Home, End, F1 to F4).
char letterKey(char final) {
  switch (final) {
    case 'A':
      return kUp;
    case 'B':
      return kDown;
    case 'C':
      return kRight;
    case 'D':
      return kLeft;
    case 'H':
      return kHome;
    case 'F':
      return kEnd;
    case 'P':
      return kF1;
    case 'Q':
      return kF1 + 1;
    case 'R':
      return kF1 + 2;
    case 'S':
      return kF1 + 3;
    default:
      return kUnknown;
  }
}

/// The key of "CSI n ~" (VT220 style editing and function keys).
char tildeKey(int number) {
  switch (number) {
    case 1:
    case 7:
      return kHome;
    case 2:
      return kIns;
    case 3:
      return kDel;
    case 4:
    case 8:
      return kEnd;
    case 5:
      return kPgUp;
    case 6:
      return kPgDn;
    case 23:
      return kF11;
    case 24:
      return kF12;
    default:
      break;
  }
  if (number >= 11 && number <= 15) return static_cast<char>(kF1 + number - 11);
  if (number >= 17 && number <= 21)
    return static_cast<char>(kF1 + 5 + number - 17);
  return kUnknown;
}

bool inRange(char byte, int low, int high) {
  auto value = static_cast<std::uint8_t>(byte);
  return value >= low && value <= high;
}

/// The first parameter of a CSI sequence: -1 when absent, -2 when it is
/// not a plain number (a private marker such as '?').
int firstParameter(std::string_view parameters) {
  std::string_view first = parameters.substr(0, parameters.find(';'));
  if (first.empty()) return -1;
  int number = 0;
  for (char digit : first) {
    if (digit < '0' || digit > '9' || number > 1000) return -2;
    number = number * 10 + (digit - '0');
  }
  return number;
}

/// "ESC [" followed by parameters, intermediates and a final byte. The
/// modifier parameter of forms such as "ESC [1;5A" is ignored.
DecodedKey decodeCsi(std::string_view bytes, bool quiet) {
  // The Linux console's F1 to F5: "ESC [[A" to "ESC [[E".
  if (bytes.size() >= 3 && bytes[2] == '[') {
    if (bytes.size() < 4)
      return quiet ? keyOf(bytes.size(), kUnknown) : DecodedKey{};
    char letter = bytes[3];
    bool function = letter >= 'A' && letter <= 'E';
    return keyOf(4,
                 function ? static_cast<char>(kF1 + letter - 'A') : kUnknown);
  }
  std::size_t at = 2;
  while (at < bytes.size() && inRange(bytes[at], 0x30, 0x3F)) ++at;
  std::size_t parametersEnd = at;
  while (at < bytes.size() && inRange(bytes[at], 0x20, 0x2F)) ++at;
  if (at == bytes.size()) {
    return quiet ? keyOf(bytes.size(), kUnknown) : DecodedKey{};
  }
  char final = bytes[at];
  if (!inRange(final, 0x40, 0x7E)) {
    // Not a sequence after all: what came so far is one unknown key.
    return keyOf(at, kUnknown);
  }
  std::size_t consumed = at + 1;
  if (parametersEnd != at) return keyOf(consumed, kUnknown);
  int number = firstParameter(bytes.substr(2, parametersEnd - 2));
  if (final == '~') return keyOf(consumed, tildeKey(number));
  bool plain = number == -1 || number == 1;
  return keyOf(consumed, plain ? letterKey(final) : kUnknown);
}

/// "ESC O" and one byte (the keypad's application mode and xterm's F1-F4).
DecodedKey decodeSs3(std::string_view bytes, bool quiet) {
  if (bytes.size() < 3) {
    return quiet ? keyOf(bytes.size(), kUnknown) : DecodedKey{};
  }
  return keyOf(3, letterKey(bytes[2]));
}

}  // namespace

Ecma48Screen ecma48ScreenAsFound(int rows, int cols) {
  Ecma48Screen shown;
  shown.rows = rows;
  shown.cols = cols;
  shown.cells.assign(static_cast<std::size_t>(rows) * cols, ' ');
  return shown;
}

void forgetWhatWasShown(Ecma48Screen& shown) {
  bool bellToneSet = shown.bellToneSet;
  shown = Ecma48Screen{};
  shown.bellToneSet = bellToneSet;
}

std::string renderFrame(const Frame& frame, Ecma48Screen& shown) {
  std::string bytes;
  if (!frame.cursorShown && !shown.taken) {
    bytes += kHideCursor;
    bytes += kLightGreyOnBlack;
    shown.taken = true;
  }
  renderCells(frame, shown, bytes);
  if (frame.bell) renderBell(frame, shown, bytes);
  if (frame.cursorShown && shown.taken) renderGivingBack(frame, shown, bytes);
  return bytes;
}

DecodedKey decodeKey(std::string_view bytes, bool quiet) {
  if (bytes.empty()) return {};
  if (bytes[0] != kEsc) return DecodedKey{1, Key(1, bytes[0])};
  if (bytes.size() == 1) {
    return quiet ? DecodedKey{1, kEscapeKey} : DecodedKey{};
  }
  switch (bytes[1]) {
    case kEsc:
      return DecodedKey{1, kEscapeKey};
    case '[':
      return decodeCsi(bytes, quiet);
    case 'O':
      return decodeSs3(bytes, quiet);
    default:
      return keyOf(2, kUnknown);  // Alt with a key
  }
}

bool takeKeys(KeyBytes& pending, std::int64_t nowNs, std::deque<Key>& keys) {
  bool quiet = pending.ended || nowNs - pending.lastInputNs >= kEscapeQuietNs;
  bool any = false;
  while (!pending.bytes.empty()) {
    DecodedKey decoded = decodeKey(pending.bytes, quiet);
    if (decoded.consumed == 0) break;
    pending.bytes.erase(0, decoded.consumed);
    if (decoded.key) {
      keys.push_back(*decoded.key);
      any = true;
    }
  }
  return any;
}

std::optional<std::int64_t> undecidedUntilNs(const KeyBytes& pending) {
  if (pending.bytes.empty() || pending.ended) return std::nullopt;
  return pending.lastInputNs + kEscapeQuietNs;
}

InputStatus readKeysFrom(KeyBytes& pending, std::deque<Key>& keys,
                         std::int64_t waitNs, const ByteKeyboard& keyboard) {
  const std::int64_t deadline =
      keyboard.nowNs() + std::max<std::int64_t>(waitNs, 0);
  for (;;) {
    if (takeKeys(pending, keyboard.nowNs(), keys)) return InputStatus::kSome;
    if (pending.ended) return InputStatus::kEnded;
    std::int64_t waitEnd = sleepEndNs(pending, deadline);
    switch (keyboard.read(
        pending.bytes, std::max<std::int64_t>(waitEnd - keyboard.nowNs(), 0))) {
      case InputStatus::kSome:
        pending.lastInputNs = keyboard.nowNs();
        continue;  // perhaps the start of a key only: wait for the rest
      case InputStatus::kEnded:
        pending.ended = true;
        continue;
      case InputStatus::kNone:
        break;
    }
    // The wait's end, a signal, or the silence that makes undecided bytes a
    // key of their own.
    return takeKeys(pending, keyboard.nowNs(), keys) ? InputStatus::kSome
                                                     : InputStatus::kNone;
  }
}

std::int64_t sleepEndNs(const KeyBytes& pending, std::int64_t deadlineNs) {
  std::optional<std::int64_t> decided = undecidedUntilNs(pending);
  return decided ? std::min(*decided, deadlineNs) : deadlineNs;
}
