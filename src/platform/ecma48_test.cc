/*
 * Checks, byte for byte, what renderFrame sends for one frame after another, and which keys
 * decodeKey and takeKeys make of keyboard bytes. Cells builds the console's picture, frame() turns
 * it into a Frame, and cleared, givingBack and ringing add the requests a frame can carry. The
 * Ecma48Screen passed along is the state that links the calls: renderFrame updates it, so each
 * expected string depends on the frames rendered before it. Time is passed in as plain numbers, so
 * the 50 ms silence is tested without waiting.
 */
#include "platform/ecma48.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace {

// Nanoseconds in a millisecond: the key functions count in nanoseconds, the tests in milliseconds.
constexpr std::int64_t kMs = 1'000'000;

/// Cells and a cursor to make frames of, as the console's screen has them.
struct Cells {
  int rows = 25;
  int cols = 80;
  std::vector<std::uint8_t> cells;
  // Rows and columns count from 1, as in the cursor positioning sequence.
  int row = 1;
  int col = 1;

  // Starts as all spaces with the cursor home, the same picture ecma48ScreenAsFound assumes, so an
  // untouched Cells differs from it in nothing.
  Cells(int rowCount, int colCount)
      : rows(rowCount),
        cols(colCount),
        cells(static_cast<std::size_t>(rowCount) * colCount, ' ') {}

  /// Puts the text at the position and the cursor right after it.
  Cells& put(int atRow, int atCol, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      // Rows lie one after another: at 20 columns, put(2, 5, "9") writes index 1 * 20 + 4 = 24.
      // Nothing is checked, so the text must fit; past the end of a row it would run into the
      // next.
      cells[(atRow - 1) * cols + (atCol - 1) + i] =
          static_cast<std::uint8_t>(text[i]);
    }
    row = atRow;
    // May end one past the last column: "x" at column 10 of 10 leaves 11, the pending wrap.
    col = atCol + static_cast<int>(text.size());
    // Allows chains of puts, where the last one decides the cursor.
    return *this;
  }
  Cells& cursor(int atRow, int atCol) {
    row = atRow;
    col = atCol;
    return *this;
  }

  // Requests such as clearing or ringing stay at Frame's defaults; the helpers below set them.
  Frame frame(Charset set = Charset::kUtf8) const {
    return Frame{.rows = rows,
                 .cols = cols,
                 .cells = cells,
                 .row = row,
                 .col = col,
                 .charset = set};
  }
};

/// "row N" on every row, cursor home.
Cells numbered(int rows, int cols) {
  Cells cells(rows, cols);
  for (int row = 1; row <= rows; ++row) {
    cells.put(row, 1, "row " + std::to_string(row));
  }
  // The puts left the cursor behind the last row's text, so it is sent home here.
  return cells.cursor(1, 1);
}

/// A terminal the run has taken, showing `cells`.
Ecma48Screen takenShowing(const Cells& cells) {
  // Cells, cursor and size must all agree with `cells`, or the next frame would carry extra bytes;
  // `taken` keeps the hiding of the cursor and the colour out of it.
  Ecma48Screen shown = ecma48ScreenAsFound(cells.rows, cells.cols);
  shown.cells = cells.cells;
  shown.row = cells.row;
  shown.col = cells.col;
  shown.taken = true;
  return shown;
}

// Takes and returns the frame by value, so that these helpers nest, as in ringing(cleared(...),
// false).
Frame cleared(Frame frame) {
  frame.clearFirst = true;
  return frame;
}

// Showing the cursor again is what gives the terminal back; endLine asks for a line break, sent
// only if the cursor is not in column 1.
Frame givingBack(Frame frame, bool endLine) {
  frame.cursorShown = true;
  frame.endLine = endLine;
  return frame;
}

Frame ringing(Frame frame, bool bellTone) {
  frame.bell = true;
  frame.bellTone = bellTone;
  return frame;
}

// A key without a character is two chars, a NUL and then the code; scan(0) is the key 0 + 0 of an
// unknown sequence.
Key scan(int code) { return Key{'\0', static_cast<char>(code)}; }

struct KeyCase {
  std::string bytes;
  bool quiet;
  std::size_t consumed;
  std::optional<Key> key;
};

}  // namespace

TEST(RenderFrame, TakingHidesTheCursorAndSetsTheColourButDrawsNothing) {
  Ecma48Screen shown = ecma48ScreenAsFound(25, 80);
  Cells blank(25, 80);
  EXPECT_EQ(renderFrame(blank.frame(), shown), "\x1b[?25l\x1b[0;37;40m");
  EXPECT_TRUE(shown.taken);
  // The first call recorded the terminal as taken, so the same frame now costs nothing.
  EXPECT_EQ(renderFrame(blank.frame(), shown), "");
}

TEST(RenderFrame, AClearThenTheTextThenTheCursor) {
  Ecma48Screen shown = takenShowing(numbered(25, 80));
  Cells model(25, 80);
  model.put(22, 1, "Ciao");
  // The clear wipes the old "row N" texts, so no spaces are sent over them. The final position is
  // sent even though writing "Ciao" from column 1 already leaves the cursor in column 5.
  EXPECT_EQ(renderFrame(cleared(model.frame()), shown),
            "\x1b[2J\x1b[H\x1b[22;1HCiao\x1b[22;5H");
  EXPECT_EQ(shown.cells, model.cells);
  // Nothing changed: nothing to send.
  EXPECT_EQ(renderFrame(model.frame(), shown), "");
}

TEST(RenderFrame, OnlyTheChangedCellsOfEachRow) {
  Cells model = numbered(5, 20);
  Ecma48Screen shown = takenShowing(model);
  model.put(2, 2, "O").put(2, 5, "9").put(4, 10, "z");
  // Row 2 goes from "row 2" to "rOw 9": one run from the first changed column to the last, with
  // the unchanged "w " between them sent again. Rows 1, 3 and 5 send nothing.
  EXPECT_EQ(renderFrame(model.frame(Charset::kAscii), shown),
            "\x1b[2;2HOw 9\x1b[4;10Hz\x1b[4;11H");
}

TEST(RenderFrame, MovingTheCursorAloneSendsOnlyThePosition) {
  Cells model(25, 80);
  Ecma48Screen shown = takenShowing(model);
  model.cursor(24, 19);
  EXPECT_EQ(renderFrame(model.frame(), shown), "\x1b[24;19H");
}

TEST(RenderFrame, APendingWrapShowsInTheLastColumn) {
  Cells model(3, 10);
  Ecma48Screen shown = takenShowing(model);
  model.put(3, 10, "x");  // the cursor in column 11
  // The model's cursor is in column 11 of 10, a place the terminal can't be sent to, so the
  // position is held at 10.
  EXPECT_EQ(renderFrame(model.frame(Charset::kAscii), shown),
            "\x1b[3;10Hx\x1b[3;10H");
}

TEST(RenderFrame, CodePage437GoesOutInTheTerminalsSetOrAsStandIns) {
  Cells model(25, 80);
  // The byte 0x1b is a cell showing an arrow here; sent raw it would start a control sequence.
  model.put(1, 1, "\xF6\xC9\x1b\x80");  // ÷ ╔ ← Ç
  struct Case {
    Charset set;
    std::string cells;
  };
  for (const Case& each : {
           Case{Charset::kUtf8, "\xC3\xB7\xE2\x95\x94\xE2\x86\x90\xC3\x87"},
           Case{Charset::kLatin1, "\xF7+<\xC7"},
           Case{Charset::kLatin9, "\xF7+<\xC7"},
           Case{Charset::kAscii, "/+<C"},
       }) {
    // A fresh screen for each set: renderFrame records the cells, so a reused one would have
    // nothing left to send.
    Ecma48Screen shown = takenShowing(Cells(25, 80));
    // The cursor counts cells, not bytes: column 5 after four cells, though in UTF-8 they take ten
    // bytes.
    EXPECT_EQ(renderFrame(model.frame(each.set), shown),
              "\x1b[1;1H" + each.cells + "\x1b[1;5H")
        << static_cast<int>(each.set);
  }
}

TEST(RenderFrame, AScreenOfAnotherSizeIsRedrawnWhole) {
  Cells model(3, 10);
  model.put(1, 1, "hi");
  Ecma48Screen shown = takenShowing(Cells(25, 80));
  // The frame did not ask for a clear; the change from 25 x 80 to 3 x 10 alone brings it.
  EXPECT_EQ(renderFrame(model.frame(), shown),
            "\x1b[2J\x1b[H\x1b[1;1Hhi\x1b[1;3H");
}

TEST(RenderFrame, TheBellRingsAfterTheCells) {
  Ecma48Screen shown = takenShowing(Cells(25, 80));
  Cells model(25, 80);
  model.put(1, 1, "x");
  EXPECT_EQ(renderFrame(ringing(cleared(model.frame()), false), shown),
            "\x1b[2J\x1b[H\x1b[1;1Hx\x1b[1;2H\a");
  // A bell is an event, not part of the picture compared, so it goes out even when no cell
  // changed.
  EXPECT_EQ(renderFrame(ringing(model.frame(), false), shown), "\a");
}

TEST(RenderFrame, GivingBackSendsTheLastCellsAndTheResetInOnePiece) {
  struct Case {
    Cells cells;
    std::string bytes;
  };
  const Case cases[] = {
      // The cursor ended inside row 1: a line break before the reset.
      {Cells(25, 80).put(1, 1, "...OK"),
       "\x1b[2J\x1b[H\x1b[1;1H...OK\x1b[1;6H\r\n\x1b[0m\x1b[?25h"},
      // At column 1 already: none.
      {Cells(25, 80).put(1, 1, "Kbyte").cursor(2, 1),
       "\x1b[2J\x1b[H\x1b[1;1HKbyte\x1b[2;1H\x1b[0m\x1b[?25h"},
  };
  for (const Case& c : cases) {
    Ecma48Screen shown = takenShowing(Cells(25, 80));
    // The line break must come after the cursor is placed, since it starts from there, and the
    // cursor is shown last.
    EXPECT_EQ(renderFrame(givingBack(cleared(c.cells.frame()), true), shown),
              c.bytes);
    EXPECT_FALSE(shown.taken);
    // Given back already: nothing more to put back.
    EXPECT_EQ(
        renderFrame(givingBack(c.cells.frame(), true), shown).find("\x1b[?25h"),
        std::string::npos);
  }
}

TEST(RenderFrame, TheLinuxConsoleBellToneIsSetOnceAndPutBackWhenGivenBack) {
  Cells model(25, 80);
  Ecma48Screen shown = takenShowing(model);
  std::string bytes = renderFrame(ringing(model.frame(), true), shown);
  bytes += renderFrame(ringing(model.frame(), true), shown);
  bytes += renderFrame(givingBack(model.frame(), true), shown);
  // Two bells, but the tone is set before the first only. The line break asked for is missing
  // because the cursor is in column 1.
  EXPECT_EQ(bytes,
            "\x1b[10;800]\x1b[11;247]\a\a\x1b[10]\x1b[11]\x1b[0m\x1b[?25h");
}

TEST(RenderFrame, AStopGivesTheTerminalBackAndTheContinueRedrawsItWhole) {
  Cells model = Cells(25, 80).put(1, 1, "Kbyte");
  Ecma48Screen shown = takenShowing(model);
  // Rendered only for its effect on `shown`: the tone now counts as set.
  renderFrame(ringing(model.frame(), true), shown);
  // Stopped: no line break, the tone and the rest put back.
  EXPECT_EQ(renderFrame(givingBack(model.frame(), false), shown),
            "\x1b[10]\x1b[11]\x1b[0m\x1b[?25h");
  // Whatever the shell wrote is unknown, so the next frame must take the terminal again and draw
  // every row that has text.
  forgetWhatWasShown(shown);
  EXPECT_EQ(renderFrame(cleared(model.frame()), shown),
            "\x1b[?25l\x1b[0;37;40m"                  // taken again
            "\x1b[2J\x1b[H\x1b[1;1HKbyte\x1b[1;6H");  // redrawn
  // Continued without a stop: the shell may have had the terminal all the
  // same, and the tone set before is put back at the end.
  Ecma48Screen tone = takenShowing(model);
  renderFrame(ringing(model.frame(), true), tone);
  forgetWhatWasShown(tone);
  // No clear was asked for; forgetting the screen is enough to cause one.
  EXPECT_EQ(renderFrame(model.frame(), tone),
            "\x1b[?25l\x1b[0;37;40m\x1b[2J\x1b[H\x1b[1;1HKbyte\x1b[1;6H");
  // Shows that forgetWhatWasShown keeps the record of the tone; losing it would leave the terminal
  // with the changed bell.
  EXPECT_EQ(renderFrame(givingBack(model.frame(), false), tone),
            "\x1b[10]\x1b[11]\x1b[0m\x1b[?25h");
}

TEST(DecodeKey, Table) {
  const Key unknown = scan(0);
  // Bytes after the first key, as in "\x1b[3~x", must not be counted as consumed. Modifiers are
  // dropped: "\x1b[1;5A" is the same key as "\x1b[A". A sequence cut short by a control byte
  // consumes 3 of its 4 bytes, so that Ctrl+C is left to be the next key.
  const KeyCase cases[] = {
      // Ordinary bytes are one-character keys.
      {"a", false, 1, "a"},
      {"\x03", false, 1, "\x03"},  // Ctrl+C is the key 3
      {"\r", false, 1, "\r"},
      {"\x7f", false, 1, "\x7f"},
      {"\x94x", false, 1, "\x94"},
      {"", true, 0, std::nullopt},
      // Escape: only after silence, or when another ESC follows.
      {"\x1b", false, 0, std::nullopt},
      {"\x1b", true, 1, kEscapeKey},
      {"\x1b\x1b[A", false, 1, kEscapeKey},
      // Function keys in their xterm, VT220 and Linux console forms.
      {"\x1bOP", false, 3, scan(0x3B)},
      {"\x1bOS", false, 3, scan(0x3E)},
      {"\x1b[11~", false, 5, scan(0x3B)},
      {"\x1b[15~", false, 5, scan(0x3F)},
      {"\x1b[17~", false, 5, scan(0x40)},
      {"\x1b[21~", false, 5, scan(0x44)},
      {"\x1b[23~", false, 5, scan(0x85)},
      {"\x1b[24~", false, 5, scan(0x86)},
      {"\x1b[[A", false, 4, scan(0x3B)},
      {"\x1b[[E", false, 4, scan(0x3F)},
      {"\x1b[1;2P", false, 6, scan(0x3B)},
      // Cursor and editing keys.
      {"\x1b[A", false, 3, scan(0x48)},
      {"\x1b[B", false, 3, scan(0x50)},
      {"\x1b[D", false, 3, scan(0x4B)},
      {"\x1bOC", false, 3, scan(0x4D)},
      {"\x1b[1;5A", false, 6, scan(0x48)},
      {"\x1b[H", false, 3, scan(0x47)},
      {"\x1bOH", false, 3, scan(0x47)},
      {"\x1b[1~", false, 4, scan(0x47)},
      {"\x1b[7~", false, 4, scan(0x47)},
      {"\x1b[F", false, 3, scan(0x4F)},
      {"\x1b[4~", false, 4, scan(0x4F)},
      {"\x1b[8~", false, 4, scan(0x4F)},
      {"\x1b[5~", false, 4, scan(0x49)},
      {"\x1b[6;3~", false, 6, scan(0x51)},
      {"\x1b[2~", false, 4, scan(0x52)},
      {"\x1b[3~x", false, 4, scan(0x53)},
      // Complete but unknown sequences are one key 0 + 0.
      {"\x1b[99~", false, 5, unknown},
      {"\x1b[?1;2c", false, 7, unknown},
      {"\x1b[2;5Z", false, 6, unknown},
      {"\x1b[[Z", false, 4, unknown},
      {"\x1bOx", false, 3, unknown},
      {"\x1bx", false, 2, unknown},       // Alt+x
      {"\x1b[1\x03", false, 3, unknown},  // cut short by a control byte
      // Unfinished sequences wait for the silence, then are one key 0 + 0.
      {"\x1b[", false, 0, std::nullopt},
      {"\x1b[1;5", false, 0, std::nullopt},
      {"\x1bO", false, 0, std::nullopt},
      {"\x1b[[", false, 0, std::nullopt},
      {"\x1b[1;5", true, 5, unknown},
      {"\x1bO", true, 2, unknown},
  };
  for (const KeyCase& c : cases) {
    DecodedKey decoded = decodeKey(c.bytes, c.quiet);
    // PrintToString writes the control bytes as escapes, so a failure message can be read and does
    // not act on the terminal.
    EXPECT_EQ(decoded.consumed, c.consumed) << testing::PrintToString(c.bytes);
    EXPECT_EQ(decoded.key, c.key) << testing::PrintToString(c.bytes);
  }
}

TEST(TakeKeys, AllTheKeysThatAreDecidedAndAnEscapeOnlyAfterTheSilence) {
  KeyBytes pending{.bytes = "\x1bOPa\x03\x1b", .lastInputNs = 1000 * kMs};
  std::deque<Key> keys;
  EXPECT_TRUE(takeKeys(pending, 1000 * kMs, keys));
  EXPECT_EQ(keys, (std::deque<Key>{scan(0x3B), "a", "\x03"}));
  // The three decided keys took 3 + 1 + 1 bytes; the last ESC waits until 1000 + 50 = 1050 ms.
  EXPECT_EQ(pending.bytes, "\x1b");  // it may start a sequence
  EXPECT_EQ(undecidedUntilNs(pending), 1050 * kMs);
  // takeKeys appends, so the earlier keys would still be in the queue.
  keys.clear();
  // One millisecond short of the silence gives nothing; exactly 50 ms is enough.
  EXPECT_FALSE(takeKeys(pending, 1049 * kMs, keys));
  EXPECT_TRUE(takeKeys(pending, 1050 * kMs, keys));
  EXPECT_EQ(keys, std::deque<Key>{kEscapeKey});
  EXPECT_EQ(undecidedUntilNs(pending), std::nullopt);
}

TEST(TakeKeys, TheRestOfASequenceWithinTheSilenceMakesItsKey) {
  KeyBytes pending{.bytes = "\x1b", .lastInputNs = 0};
  std::deque<Key> keys;
  EXPECT_FALSE(takeKeys(pending, 10 * kMs, keys));
  pending.bytes += "[A";
  // Each arrival of bytes restarts the silence, so the time moves along with them.
  pending.lastInputNs = 10 * kMs;
  EXPECT_TRUE(takeKeys(pending, 10 * kMs, keys));
  EXPECT_EQ(keys, std::deque<Key>{scan(0x48)});
}

TEST(TakeKeys, AnUnfinishedSequenceStandsAsItIsOnceTheInputHasEnded) {
  KeyBytes pending{.bytes = "\x1b[", .lastInputNs = 0, .ended = true};
  std::deque<Key> keys;
  // No time has passed since the last byte, so it is `ended` alone that decides the sequence.
  EXPECT_TRUE(takeKeys(pending, 0, keys));
  EXPECT_EQ(keys, std::deque<Key>{scan(0)});
  EXPECT_TRUE(pending.bytes.empty());
  EXPECT_EQ(undecidedUntilNs(pending), std::nullopt);
}
