/*
 * Exercises key reading, saving and restoring of console state, and the two-line message area on a
 * scripted console. Key tests queue bytes or key codes first, and GetKey then takes them in order.
 * Screen tests set a window, colour and cursor, call the function in question and compare the
 * state afterwards. Rows are checked in screen coordinates, while the cursor counts from the
 * window's corner.
 */
#include "ui/keys.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/console.h"
#include "test_support.h"

namespace {

using KeysTest = ConsoleTest;

TEST_F(KeysTest, ExtendedKeyIsOneCodeAndTheNextCallWaitsForTheNextKey) {
  keys().QueueKey(kKeyUp);
  EXPECT_EQ(GetKey(), 200);
  // The queue is empty by now, so this read throws; an extended key delivered as two codes would
  // return the second one instead.
  EXPECT_THROW(GetKey(), std::runtime_error);
}

TEST_F(KeysTest, ExtendedCodesAreScanCodePlus128KeptToEightBits) {
  struct Case { const char* bytes; int code; };
  // Up is scan code 72, giving 72 + 128 = 200. The last two overflow a byte: 133 + 128 = 261
  // leaves 5 and 134 + 128 = 262 leaves 6.
  const Case cases[] = {{"\x1bOP", 187},   {"\x1b[A", 200},   {"\x1b[5~", 201},
                        {"\x1b[D", 203},   {"\x1b[C", 205},   {"\x1b[B", 208},
                        {"\x1b[6~", 209},  {"\x1b[21~", 196}, {"\x1b[23~", (133 + 128) & 0xFF},
                        {"\x1b[24~", (134 + 128) & 0xFF}};
  for (const Case& c : cases) {
    keys().QueueBytes(c.bytes);
    EXPECT_EQ(GetKey(), c.code) << c.code;
    // Bytes left over from a sequence would be read as keys of their own in the next round.
    EXPECT_EQ(keys().Pending(), 0u);
  }
}

TEST_F(KeysTest, CharacterKeysGiveTheirCode) {
  keys().QueueText("a7\r");
  keys().QueueKey(kKeyEsc);
  keys().QueueKey(kKeyCtrlK);
  EXPECT_EQ(GetKey(), 'a');
  EXPECT_EQ(GetKey(), '7');
  EXPECT_EQ(GetKey(), kKeyEnter);
  EXPECT_EQ(GetKey(), kKeyEsc);
  EXPECT_EQ(GetKey(), 11);
}

TEST_F(KeysTest, RestoreConsolePutsBackAttributeWindowAndCursorWithoutRedrawing) {
  con::Window(5, 6, 40, 12);
  con::TextColor(14);
  con::GotoXY(7, 3);
  ConsoleState saved;
  SaveConsole(saved);
  con::Window(1, 20, 80, 25);
  con::TextColor(2);
  con::Write("elsewhere");
  RestoreConsole(saved);
  EXPECT_EQ(con::WindowLeft(), 5);
  EXPECT_EQ(con::WindowTop(), 6);
  EXPECT_EQ(con::WindowRight(), 40);
  EXPECT_EQ(con::WindowBottom(), 12);
  EXPECT_EQ(con::WhereX(), 7);
  EXPECT_EQ(con::WhereY(), 3);
  EXPECT_EQ(con::TextAttr(), saved.attr);
  // Text written in between stays, because restoring touches no cells.
  EXPECT_EQ(Row(20), "elsewhere");
}

class ShowMessageTest : public ConsoleTest {
 protected:
  static void FillRows(int first, int last, char c) {
    for (int row = first; row <= last; ++row) {
      con::GotoXY(1, row);
      con::Write(std::string(80, c));
    }
  }
};

TEST_F(ShowMessageTest, LeavesTheCallersOneRowWindowCursorAndColourAsTheyWere) {
  con::Window(20, 12, 60, 12);
  con::SetTextAttr(0x1E);
  con::Write("Cards: AK");
  ShowMessage("Enter the cards of North", "Esc goes back");
  EXPECT_EQ(con::WindowLeft(), 20);
  EXPECT_EQ(con::WindowTop(), 12);
  EXPECT_EQ(con::WindowRight(), 60);
  EXPECT_EQ(con::WindowBottom(), 12);
  // Nine characters were written, so the cursor is at column 10 of the window.
  EXPECT_EQ(con::WhereX(), 10);
  EXPECT_EQ(con::WhereY(), 1);
  EXPECT_EQ(con::TextAttr(), 0x1E);
  EXPECT_EQ(Row(22), std::string(9, ' ') + "Enter the cards of North");
  EXPECT_EQ(Row(23), std::string(9, ' ') + "Esc goes back");
  EXPECT_EQ(Row(24), "");
  EXPECT_EQ(con::CellAt(10, 22).attr, 0x1E);
  // The dialog goes on writing where it stopped.
  con::Write("Q");
  EXPECT_EQ(Row(12), std::string(19, ' ') + "Cards: AKQ");
}

TEST_F(ShowMessageTest, TwoEmptyLinesBlankTheAreaAndNothingOutsideIt) {
  FillRows(21, 24, 'x');
  ShowMessage("", "");
  for (int row = 22; row <= 24; ++row) {
    // The area is columns 10 to 70: 9 + 61 + 10 = 80.
    const std::string text = con::RowText(row);
    EXPECT_EQ(text.substr(0, 9), std::string(9, 'x')) << row;
    EXPECT_EQ(text.substr(9, 61), std::string(61, ' ')) << row;
    EXPECT_EQ(text.substr(70), std::string(10, 'x')) << row;
  }
  EXPECT_EQ(con::RowText(21), std::string(80, 'x'));
}

TEST_F(ShowMessageTest, ShowsOnlyTheLastPairOfLines) {
  ShowMessage("a rather long first line of a hint", "and its second line");
  // With a shorter first line and an empty second one, leftovers of the first pair would show
  // here.
  ShowMessage("short", "");
  EXPECT_EQ(Row(22), std::string(9, ' ') + "short");
  EXPECT_EQ(Row(23), "");
  EXPECT_EQ(Row(24), "");
}

}  // namespace
