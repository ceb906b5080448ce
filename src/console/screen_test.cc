/*
 * Drives the screen model directly, with no terminal: a test builds a screen, moves the cursor,
 * writes, breaks lines or clears, then checks the row texts and the cursor. Most wrap and scroll
 * cases use 3x10 or 5x10 screens, so a few characters reach an edge. The last tests cover the
 * conversion to UTF-8 and the plain lines taken from a screen, where the logged copy carries state
 * from one call to the next.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

namespace {

/// A small screen with "row N" written on every row, cursor home.
Screen numberedScreen(int rows, int cols) {
  Screen screen = blankScreen(rows, cols);
  for (int row = 1; row <= rows; ++row) {
    // Placing each row by a move, not a line break, keeps the last row from scrolling the first
    // one away.
    moveModelCursor(screen, row, 1);
    writeModel(screen, "row " + std::to_string(row));
  }
  moveModelCursor(screen, 1, 1);
  return screen;
}

void expectCursor(const Screen& screen, int row, int col) {
  EXPECT_EQ(screen.row, row);
  EXPECT_EQ(screen.col, col);
}

}  // namespace

TEST(ScreenModel, BlankScreenFallsBackTo80x25) {
  Screen screen = blankScreen(0, 0);
  EXPECT_EQ(screen.rows, 25);
  EXPECT_EQ(screen.cols, 80);
  EXPECT_EQ(screen.cells.size(), 2000u);
  expectCursor(screen, 1, 1);
}

TEST(ScreenModel, TextThatFitsARowStartsOnTheNextRowWhenTheRestIsShort) {
  Screen screen = blankScreen(5, 10);
  moveModelCursor(screen, 2, 6);
  // From column 6 of 10 only 5 cells are left. The 8 characters do not fit there but fit a whole
  // row, so the break comes first and row 2 stays blank.
  writeModel(screen, "abcdefgh");
  EXPECT_EQ(rowText(screen, 2), "");
  EXPECT_EQ(rowText(screen, 3), "abcdefgh");
  expectCursor(screen, 3, 9);
}

TEST(ScreenModel, LongerTextWrapsFromTheLastColumn) {
  Screen screen = blankScreen(5, 10);
  moveModelCursor(screen, 1, 4);
  // 20 characters fit no row of 10, so there is no early break: 7 go in columns 4 to 10, then 10,
  // then 3, which leaves the cursor in column 4.
  writeModel(screen, "0123456789ABCDEFGHIJ");
  EXPECT_EQ(rowText(screen, 1), "   0123456");
  EXPECT_EQ(rowText(screen, 2), "789ABCDEFG");
  EXPECT_EQ(rowText(screen, 3), "HIJ");
  expectCursor(screen, 3, 4);
}

TEST(ScreenModel, TheLastCellOfARowThatIsNotTheLastMovesOnAtOnce) {
  Screen screen = blankScreen(5, 10);
  moveModelCursor(screen, 2, 8);
  writeModel(screen, "xyz");
  expectCursor(screen, 3, 1);
}

TEST(ScreenModel, TheLastCellOfTheLastRowScrollsOnlyAtTheNextOutput) {
  Screen screen = numberedScreen(3, 10);
  moveModelCursor(screen, 3, 8);
  // The text exactly fills columns 8 to 10, so the cursor rests in column 11, the pending wrap,
  // and row 1 is still there.
  writeModel(screen, "END");
  EXPECT_EQ(rowText(screen, 1), "row 1");
  EXPECT_EQ(rowText(screen, 3), "row 3  END");
  expectCursor(screen, 3, 11);

  // An empty text returns before the pending wrap is resolved, so it must not cause the scroll.
  writeModel(screen, "");  // nothing happens
  expectCursor(screen, 3, 11);

  writeModel(screen, "!");
  EXPECT_EQ(rowText(screen, 1), "row 2");
  EXPECT_EQ(rowText(screen, 2), "row 3  END");
  EXPECT_EQ(rowText(screen, 3), "!");
  expectCursor(screen, 3, 2);
}

TEST(ScreenModel, NewLineAfterAPendingWrapScrollsTwice) {
  Screen screen = numberedScreen(3, 10);
  moveModelCursor(screen, 3, 10);
  writeModel(screen, "x");
  // The pending wrap scrolls once and the new line itself once more, which takes row 3 up to row
  // 1.
  newLineModel(screen);
  EXPECT_EQ(rowText(screen, 1), "row 3    x");
  EXPECT_EQ(rowText(screen, 2), "");
  EXPECT_EQ(rowText(screen, 3), "");
  expectCursor(screen, 3, 1);
}

TEST(ScreenModel, MovingTheCursorDropsAPendingWrap) {
  Screen screen = numberedScreen(3, 10);
  moveModelCursor(screen, 3, 10);
  writeModel(screen, "x");
  // The move overwrites column 11, the only trace of the pending wrap, so the next write scrolls
  // nothing.
  ASSERT_TRUE(moveModelCursor(screen, 1, 1));
  writeModel(screen, "A");
  EXPECT_EQ(rowText(screen, 1), "Aow 1");
  EXPECT_EQ(rowText(screen, 3), "row 3    x");
}

TEST(ScreenModel, NewLineOnTheLastRowScrolls) {
  Screen screen = numberedScreen(3, 10);
  moveModelCursor(screen, 3, 4);
  newLineModel(screen);
  EXPECT_EQ(rowText(screen, 1), "row 2");
  EXPECT_EQ(rowText(screen, 3), "");
  expectCursor(screen, 3, 1);
}

TEST(ScreenModel, CursorOutsideTheScreenIsRefusedAndNothingMoves) {
  Screen screen = blankScreen(25, 80);
  moveModelCursor(screen, 5, 5);
  // Each pair is one step beyond a single bound, with the other coordinate valid.
  for (auto [row, col] : {std::pair{0, 1}, {26, 1}, {1, 0}, {1, 81}}) {
    EXPECT_FALSE(moveModelCursor(screen, row, col)) << row << "," << col;
  }
  expectCursor(screen, 5, 5);
  EXPECT_TRUE(moveModelCursor(screen, 25, 80));
}

TEST(ScreenModel, ClearBlanksEverythingAndGoesHome) {
  Screen screen = numberedScreen(3, 10);
  moveModelCursor(screen, 2, 5);
  clearModel(screen);
  EXPECT_EQ(screen.cells, blankScreen(3, 10).cells);
  expectCursor(screen, 1, 1);
}

TEST(Cp437, EveryByteHasAGlyphAndNoControlByteComesOut) {
  for (int byte = 0; byte < 256; ++byte) {
    std::string_view glyph = cp437ToUtf8(static_cast<std::uint8_t>(byte));
    ASSERT_FALSE(glyph.empty()) << byte;
    for (char c : glyph) {
      auto value = static_cast<unsigned char>(c);
      EXPECT_TRUE(value >= 0x20 && value != 0x7F) << byte;
    }
  }
  EXPECT_EQ(cp437ToUtf8(0x41), "A");
  EXPECT_EQ(cp437ToUtf8(0x7F), "\xE2\x8C\x82");  // ⌂
  EXPECT_EQ(cp437ToUtf8(0xB0), "\xE2\x96\x91");  // ░
  EXPECT_EQ(cp437ToUtf8(0xFF), "\xC2\xA0");
}

TEST(ChangedLinesOf, OnlyRowsWhoseTextChangedTopToBottom) {
  Screen screen = blankScreen(25, 80);
  Screen logged = screen;
  moveModelCursor(screen, 24, 1);
  // Row 24 is written before row 2, yet the lines come out in row order.
  writeModel(screen, "Kbyte trasferiti = 0");
  moveModelCursor(screen, 2, 1);
  writeModel(screen, "Fornire \xF6");
  EXPECT_EQ(changedLinesOf(screen, logged),
            "Fornire \xC3\xB7\nKbyte trasferiti = 0\n");
  // The first call made the logged screen a copy, so nothing differs now.
  EXPECT_EQ(changedLinesOf(screen, logged), "");
  // The same text written again, a blank row, a row that became blank.
  moveModelCursor(screen, 2, 1);
  // The extra blank lands on a cell that was already blank, so the row counts as unchanged.
  writeModel(screen, "Fornire \xF6 ");
  moveModelCursor(screen, 24, 19);
  writeModel(screen, " 1");
  moveModelCursor(screen, 10, 1);
  writeModel(screen, "   ");
  EXPECT_EQ(changedLinesOf(screen, logged), "Kbyte trasferiti = 1\n");
  clearModel(screen);
  EXPECT_EQ(changedLinesOf(screen, logged), "");
}

TEST(ChangedLinesOf, ALogOfAnotherSizeGetsEveryRowWithText) {
  Screen screen = numberedScreen(3, 10);
  // Its cells are still empty and its size is 25x80, so the size check must keep the rows from
  // being compared cell by cell.
  Screen logged;  // nothing written yet
  EXPECT_EQ(changedLinesOf(screen, logged), "row 1\nrow 2\nrow 3\n");
}

TEST(PlainTextOf, TextRowsOnlyTrimmedInUtf8) {
  Screen screen = blankScreen(25, 80);
  moveModelCursor(screen, 2, 3);
  // The two blanks before column 3 are kept; only trailing ones are trimmed.
  writeModel(screen, "Lista \xF6  ");
  moveModelCursor(screen, 22, 1);
  writeModel(screen, "File non trovato.");
  EXPECT_EQ(plainTextOf(screen), "  Lista \xC3\xB7\nFile non trovato.\n");
  EXPECT_EQ(plainTextOf(blankScreen(25, 80)), "");
}
