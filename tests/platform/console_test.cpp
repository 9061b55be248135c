/*
 * Drives the text console through its con functions and reads back the cells, cursor and attribute
 * they leave. Window, cursor and attribute are state shared by the calls, so the order within a
 * test matters: setting a valid window also moves the cursor to its corner. GotoXY, WhereX and
 * WhereY count from 1 inside the window, whereas RowText, CellAt and ColourAt count from 1 on the
 * whole screen. Input tests queue their keys before they read.
 */
#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/console.h"
#include "test_support.h"

namespace {

class ConsoleLayerTest : public ConsoleTest {
 protected:
  // Fills the whole screen with one character so that untouched cells show.
  static void FillScreen(char c) {
    // Selects the full screen first, because the positions below are relative to the window. It
    // stays selected afterwards, so tests set their own window after filling.
    con::Window(1, 1, con::kColumns, con::kRows);
    for (int row = 1; row <= con::kRows; ++row) {
      con::GotoXY(1, row);
      // The last cell of the last row would scroll the screen.
      const int width = row == con::kRows ? con::kColumns - 1 : con::kColumns;
      con::Write(std::string(width, c));
    }
    con::GotoXY(1, 1);
  }
  // Columns first..last of a screen row.
  static std::string Cells(int row, int first, int last) {
    // Columns count from 1 and string positions from 0: columns 13 to 14 become substr(12, 2).
    return con::RowText(row).substr(first - 1, last - first + 1);
  }
};

TEST_F(ConsoleLayerTest, StartsBlankWithFullScreenWindowAndCursorHome) {
  EXPECT_EQ(con::WindowLeft(), 1);
  EXPECT_EQ(con::WindowTop(), 1);
  EXPECT_EQ(con::WindowRight(), 80);
  EXPECT_EQ(con::WindowBottom(), 25);
  EXPECT_EQ(con::WhereX(), 1);
  EXPECT_EQ(con::WhereY(), 1);
  EXPECT_EQ(con::TextAttr(), 7);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(con::RowText(row), std::string(80, ' '));
}

TEST_F(ConsoleLayerTest, WindowPlacesCursorAtItsCornerAndPositionsAreRelative) {
  con::Window(11, 6, 30, 9);
  EXPECT_EQ(con::WhereX(), 1);
  EXPECT_EQ(con::WhereY(), 1);
  con::GotoXY(3, 2);
  con::Write("ab");
  // The corner is at column 11, row 6, so position (3, 2) is column 11 + 3 - 1 = 13, row 6 + 2 - 1
  // = 7.
  EXPECT_EQ(Cells(7, 13, 14), "ab");
  EXPECT_EQ(con::WhereX(), 5);
  EXPECT_EQ(con::WhereY(), 2);
}

TEST_F(ConsoleLayerTest, InvalidWindowIsIgnored) {
  con::Window(5, 5, 20, 10);
  con::GotoXY(2, 2);
  // In turn: left below 1, right beyond 80, bottom beyond 25, left after right, and top after
  // bottom.
  for (auto [l, t, r, b] : {std::array{0, 1, 10, 10}, std::array{1, 1, 81, 10},
                            std::array{1, 1, 10, 26}, std::array{10, 1, 9, 10},
                            std::array{1, 10, 10, 9}}) {
    con::Window(l, t, r, b);
    EXPECT_EQ(con::WindowLeft(), 5);
    EXPECT_EQ(con::WindowBottom(), 10);
    // An accepted window would have put the cursor back at 1.
    EXPECT_EQ(con::WhereX(), 2);
  }
}

TEST_F(ConsoleLayerTest, TextWrapsAtTheWindowsRightEdge) {
  FillScreen('.');
  con::Window(10, 3, 14, 6);
  con::Write("abcdefg");
  // The window is five columns wide, so "fg" goes to its second row. The dots at columns 9 and 15
  // show that nothing spilled over the sides.
  EXPECT_EQ(Cells(3, 9, 15), ".abcde.");
  EXPECT_EQ(Cells(4, 9, 15), ".fg....");
  EXPECT_EQ(con::WhereX(), 3);
  EXPECT_EQ(con::WhereY(), 2);
}

TEST_F(ConsoleLayerTest, LineEndOnLastRowScrollsOnlyTheWindow) {
  FillScreen('.');
  con::Window(10, 3, 14, 5);
  con::ClrScr();
  con::WriteLn("one");
  con::WriteLn("two");
  con::Write("three");  // fills the last row: the cursor wraps and scrolls
  // Filling the last cell scrolls at once, without waiting for another character: "one" is lost
  // and the others move up a row.
  EXPECT_EQ(Cells(3, 9, 15), ".two  .");
  EXPECT_EQ(Cells(4, 9, 15), ".three.");
  EXPECT_EQ(Cells(5, 9, 15), ".     .");
  EXPECT_EQ(con::WhereY(), 3);
  con::WriteLn("four");
  EXPECT_EQ(Cells(3, 9, 15), ".three.");
  EXPECT_EQ(Cells(4, 9, 15), ".four .");
  EXPECT_EQ(Cells(5, 9, 15), ".     .");
  EXPECT_EQ(con::WhereX(), 1);
  EXPECT_EQ(con::WhereY(), 3);
  EXPECT_EQ(con::RowText(2), std::string(80, '.'));
  EXPECT_EQ(con::RowText(6), std::string(80, '.'));
}

TEST_F(ConsoleLayerTest, ScrolledInRowTakesTheCurrentAttribute) {
  con::Window(1, 1, 10, 2);
  con::TextColor(2);
  con::WriteLn("a");
  con::WriteLn("b");
  // Column 5 of the new row was never written to, so its colour comes from the scroll.
  EXPECT_EQ(con::ColourAt(5, 2), 2);
  EXPECT_EQ(con::CellAt(1, 1).ch, 'b');
}

TEST_F(ConsoleLayerTest, BackspaceMovesLeftWithoutErasingAndStopsAtLeftEdge) {
  con::Window(21, 4, 40, 8);
  con::Write("abc");
  con::WriteChar('\b');
  EXPECT_EQ(con::WhereX(), 3);
  EXPECT_EQ(Cells(4, 21, 23), "abc");
  // From column 3 the cursor steps back to 2, and the X replaces the b there.
  con::Write("\bX");
  EXPECT_EQ(Cells(4, 21, 23), "aXc");
  // Five steps back from column 3 would pass the edge; the cursor stops at 1 and does not climb to
  // the row above.
  con::Write("\b\b\b\b\b");
  EXPECT_EQ(con::WhereX(), 1);
  EXPECT_EQ(con::WhereY(), 1);
  EXPECT_EQ(Cells(4, 21, 23), "aXc");
}

TEST_F(ConsoleLayerTest, ClrEolClearsToWindowEdgeInCurrentAttribute) {
  FillScreen('.');
  con::Window(10, 3, 20, 6);
  con::GotoXY(4, 2);
  con::TextColor(14);
  con::ClrEol();
  // Position (4, 2) is screen column 13, row 4. The eight cells from 13 to 20 are cleared, while
  // column 21 lies outside the window.
  EXPECT_EQ(Cells(4, 9, 21), "....        .");
  EXPECT_EQ(con::ColourAt(13, 4), 14);
  EXPECT_EQ(con::ColourAt(12, 4), 7);
  EXPECT_EQ(con::WhereX(), 4);
  EXPECT_EQ(con::WhereY(), 2);
  EXPECT_EQ(con::RowText(3), std::string(80, '.'));
}

TEST_F(ConsoleLayerTest, ClrScrClearsOnlyTheWindowAndHomesTheCursor) {
  FillScreen('.');
  con::Window(10, 3, 20, 6);
  con::GotoXY(5, 3);
  con::ClrScr();
  EXPECT_EQ(Cells(3, 9, 21), ".           .");
  EXPECT_EQ(Cells(6, 9, 21), ".           .");
  EXPECT_EQ(con::RowText(2), std::string(80, '.'));
  EXPECT_EQ(con::RowText(7), std::string(80, '.'));
  EXPECT_EQ(con::WhereX(), 1);
  EXPECT_EQ(con::WhereY(), 1);
}

TEST_F(ConsoleLayerTest, GotoXYOutsideTheWindowIsIgnored) {
  con::Window(10, 3, 20, 6);  // 11 columns, 4 rows
  con::GotoXY(3, 2);
  // 12 and 5 are each one past the window's size, and the other pairs fall below 1.
  for (auto [x, y] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{12, 1}, std::pair{1, 5},
                      std::pair{-3, -3}}) {
    con::GotoXY(x, y);
    EXPECT_EQ(con::WhereX(), 3) << x << "," << y;
    EXPECT_EQ(con::WhereY(), 2) << x << "," << y;
  }
  con::GotoXY(11, 4);
  EXPECT_EQ(con::WhereX(), 11);
  EXPECT_EQ(con::WhereY(), 4);
}

TEST_F(ConsoleLayerTest, TextColorKeepsBackgroundAndWritesCarryTheAttribute) {
  con::SetTextAttr(0x17);  // white on blue
  con::TextColor(14);
  // The low four bits hold the text colour and the upper ones the background: 0x17 with colour 14
  // becomes 0x1E.
  EXPECT_EQ(con::TextAttr(), 0x1E);
  con::Write("x");
  EXPECT_EQ(con::CellAt(1, 1).attr, 0x1E);
  EXPECT_EQ(con::ColourAt(1, 1), 14);
}

TEST_F(ConsoleLayerTest, WriteIntPadsToWidth) {
  con::WriteInt(-42, 5);
  con::WriteInt(7);
  // -42 gets two blanks to reach width 5; the 7, given no width, follows directly.
  EXPECT_EQ(Row(1), "  -427");
}

TEST_F(ConsoleLayerTest, ReadLineEchoesAndBackspaceErases) {
  con::GotoXY(5, 3);
  keys().QueueText("ab");
  keys().QueueKey(8);
  keys().QueueKey(200);  // an arrow has no place in a line
  keys().QueueText("c\r");
  // The b is gone from both the result and the screen, and code 200 leaves no trace in either.
  // Enter ends the line and moves the cursor to the start of the next row.
  EXPECT_EQ(con::ReadLine(), "ac");
  EXPECT_EQ(Row(3), "    ac");
  EXPECT_EQ(con::WhereX(), 1);
  EXPECT_EQ(con::WhereY(), 4);
  EXPECT_EQ(keys().Pending(), 0u);
}

TEST_F(ConsoleLayerTest, ReadLineBackspaceOnEmptyLineStaysPut) {
  con::GotoXY(5, 3);
  keys().QueueKey(8);
  keys().QueueKey(8);
  keys().QueueText("z\r");
  EXPECT_EQ(con::ReadLine(), "z");
  // The z lands in column 5, where reading began, so the two backspaces did not eat into what
  // stands before the input.
  EXPECT_EQ(Row(3), "    z");
}

TEST_F(ConsoleLayerTest, WaitingForAKeyThatWasNeverQueuedThrows) {
  // With no key queued the read throws instead of blocking, so a test that expects too many keys
  // fails and does not hang.
  EXPECT_THROW(con::ReadRawChar(), std::runtime_error);
}

TEST_F(ConsoleLayerTest, KeyWaitShowsTheScreenFirst) {
  keys().QueueText("a");
  const int before = keys().forcedPresents();
  con::ReadRawChar();
  // The screen is shown even though a key is already waiting. The count is compared with its
  // earlier value, as presents may have happened before.
  EXPECT_GT(keys().forcedPresents(), before);
}

}  // namespace
