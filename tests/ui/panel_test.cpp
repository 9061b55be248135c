/*
 * Draws the layout panel on a console with queued keys and compares the text and colours on the
 * screen with what a known deal must give. Deal sets up the cards, builds a line that counts 2 on
 * the layouts and passes the line table to InitLayoutPanel, so it has to run before anything is
 * drawn. The tests then scroll by direct calls or through GetKeyScrolling and read the result back
 * with PanelRow and PanelColour. TearDown takes back played cards and releases the lines before it
 * checks that nothing was reported.
 */
#include "ui/panel.h"

#include <gtest/gtest.h>

#include <string>

#include "app/errors.h"
#include "cards/deal.h"
#include "cards/play.h"
#include "layouts/layout_list.h"
#include "layouts/masks.h"
#include "platform/console.h"
#include "platform/memory.h"
#include "strategy/strategy.h"
#include "test_support.h"
#include "ui/keys.h"

namespace {

// These 25 characters put the letter of the first line shown in panel column 26, and the cells of
// that line stand below it.
const std::string kHeader = "West   - East     prob.  ";
const std::string kPgUp = "PgUp   ^ PgUp  ^  PgUp   ^";
const std::string kPgDn = "PgDn   v PgDn  v  PgDn   v";

class PanelTest : public ConsoleTest {
 protected:
  void SetUp() override {
    DisposeSpareNodes(ctx);
    ConsoleTest::SetUp();
    InitPlayState(ctx);
    SetEchoDepth(ctx, 0);
  }

  void TearDown() override {
    while (TrickCount(ctx) > 0 || SeatToPlay(ctx) != kNone) PlayBackCard(ctx);
    ReleaseStrategyList(ctx, owned_);
    DisposeSpareNodes(ctx);
    EXPECT_EQ(ctx.reports.Count(), 0);
    ConsoleTest::TearDown();
  }

  // The deal and one line A with the same count on every layout.
  void Deal(const char* north, const char* south) {
    SetUpDeal(ctx, north, south, 0, 0);
    LayoutList all = AllLayouts(ctx);
    SetLayoutValues(2, all);
    PlayTreeNode* tree = nullptr;
    // The old head goes in and the result becomes the new head, so a test can call Deal twice and
    // TearDown still has one list to release.
    owned_ = NewStrategy(ctx, all, '?', tree, 0, 0, owned_);
    owned_->letter = 'A';
    lines = {};
    lines[0] = owned_;
    InitLayoutPanel(ctx, panel, lines);
  }

  void Play(std::string_view cards) {
    for (char c : cards) PlayCard(ctx, c);
  }

  // Panel rows are screen rows 2 to 18 from column 41.
  static std::string PanelRow(int row) {
    // Panel row 1 is screen row 2. Trimmed text may end before column 41, and substr would throw
    // for a start past the end, so a short row counts as empty.
    const std::string text = con::RowTextTrimmed(row + 1);
    return text.size() > 40 ? text.substr(40) : std::string();
  }
  static int PanelColour(int row, int column = 1) { return con::ColourAt(40 + column, row + 1); }

  LineTableArray lines{};
  LayoutPanelRecord panel;
  StrategyList owned_ = nullptr;
};

TEST_F(PanelTest, CountsTheClassesAndFindsEachByPosition) {
  Deal("AQT98", "6432");  // K J 7 5, limit 7: twelve classes
  EXPECT_EQ(panel.rows, 12);
  EXPECT_EQ(ClassAt(ctx, 0), 0);
  EXPECT_EQ(ClassAt(ctx, 1), 1);
  // The 7 and the 5 are interchangeable, so 4 of the 16 layouts repeat a class: positions 0 to 5
  // hold layouts 0, 1, 3, 4, 5 and 7.
  EXPECT_EQ(ClassAt(ctx, 5), 7);
  EXPECT_EQ(ClassAt(ctx, 11), 15);
  Deal("AQ9", "T8");  // K J and six small cards: 4 x 7 classes
  EXPECT_EQ(panel.rows, 28);
  EXPECT_EQ(panel.top, 0);
  EXPECT_EQ(panel.firstColumn, 'A');
  EXPECT_EQ(panel.currentLine, nullptr);
}

TEST_F(PanelTest, FewClassesDrawWithoutMarksAndNeverScroll) {
  Deal("AQT98", "6432");
  con::TextColor(14);
  con::Window(2, 15, 40, 15);
  con::GotoXY(7, 1);
  keys().QueueKey(kKeyDown);
  keys().QueueKey(kKeyPgDn);
  keys().QueueKey(kKeyUp);
  keys().QueueKey(kKeyPgUp);
  keys().QueueText("q");
  EXPECT_EQ(GetKeyScrolling(ctx, panel), 'q');
  EXPECT_EQ(panel.top, 0);
  EXPECT_EQ(PanelRow(1), kHeader + "A");
  EXPECT_EQ(PanelRow(2), "       - KJxx    4.7826% 2");
  // Class i stands in panel row i + 2, so number 11, the last of twelve, is in row 13 and the rows
  // below stay empty.
  EXPECT_EQ(PanelRow(13), "KJxx   -         4.7826% 2");
  for (int row = 14; row <= 17; ++row) EXPECT_EQ(PanelRow(row), "") << row;
  // The caller's window, cursor and colour are as they were.
  EXPECT_EQ(con::WindowTop(), 15);
  EXPECT_EQ(con::WhereX(), 7);
  EXPECT_EQ(con::TextAttr() & 0x0F, 14);
}

TEST_F(PanelTest, ScrollingStopsAtBothEndsAndMarksShowWhatLiesBeyond) {
  Deal("AQ9", "T8");  // 28 classes: the view can start at 0 to 12
  DrawLayoutPanel(ctx, panel);
  EXPECT_EQ(PanelRow(2), "     - KJxxxxxx  0.0824% 2");
  EXPECT_EQ(PanelRow(17), kPgDn);
  EXPECT_NE(PanelRow(1), kPgUp);

  // A page is 8 rows. PgDn and Down bring the top to 9, and the last possible top is 28 classes
  // less 16 rows, which is 12.
  keys().QueueKey(kKeyPgDn);
  keys().QueueKey(kKeyDown);
  keys().QueueKey(kKeyPgDn);  // only three more rows to go
  keys().QueueKey(kKeyEnter);
  EXPECT_EQ(GetKeyScrolling(ctx, panel), kKeyEnter);
  EXPECT_EQ(panel.top, 12);
  EXPECT_EQ(PanelRow(2), kPgUp);
  EXPECT_EQ(PanelRow(17).substr(0, 15), "KJxxxxxx -     ");
  EXPECT_EQ(PanelRow(18), "");

  ScrollPanelDown(ctx, panel, 1);
  EXPECT_EQ(panel.top, 12);
  ScrollPanelUp(ctx, panel, 5);
  EXPECT_EQ(panel.top, 7);
  EXPECT_EQ(PanelRow(2), kPgUp);
  EXPECT_EQ(PanelRow(17), kPgDn);
  ScrollPanelUp(ctx, panel, 8);
  EXPECT_EQ(panel.top, 0);
  EXPECT_NE(PanelRow(2), kPgUp);
}

TEST_F(PanelTest, MarkColoursTellWhetherAClassBeyondStillFitsTheCardsShown) {
  // Classes 0-6 KJ with East, 7-13 J with West, 14-20 K with West, 21-27
  // both with West.
  Deal("AQ9", "T8");
  struct Case {
    const char* trick;  // North, East, South, West
    int top;
    int pgUp;  // colour of the PgUp mark, 0 for none
    int pgDn;
  };
  const Case cases[] = {
      // J with West, K with East: classes 7-13 fit.
      {"AK8J", 0, 0, kDarkGrey},
      {"AK8J", 6, kDarkGrey, kDarkGrey},
      {"AK8J", 7, kWhite, kDarkGrey},  // the covered first row fits
      // K with West, J with East: classes 14-20 fit.
      {"AJ8K", 0, 0, kWhite},
      {"AJ8K", 5, kDarkGrey, kWhite},  // the covered last row fits
      {"AJ8K", 6, kDarkGrey, kDarkGrey},
  };
  for (const Case& c : cases) {
    // A mark is white when a class hidden beyond it, or the one it covers, agrees with the cards
    // played. With top 5, PgDn covers class 20, which fits AJ8K; with top 6 it covers 21, which
    // does not.
    Play(c.trick);
    // Scrolling up by more than there are classes gives each case the same start. It comes after
    // the cards are played, so the marks are drawn for this trick.
    ScrollPanelUp(ctx, panel, 100);
    ScrollPanelDown(ctx, panel, c.top);
    ASSERT_EQ(panel.top, c.top);
    if (c.pgUp == 0) {
      EXPECT_NE(PanelRow(2), kPgUp);
    } else {
      EXPECT_EQ(PanelRow(2), kPgUp) << c.trick << c.top;
      EXPECT_EQ(PanelColour(2), c.pgUp) << c.trick << c.top;
    }
    EXPECT_EQ(PanelRow(17), kPgDn) << c.trick << c.top;
    EXPECT_EQ(PanelColour(17), c.pgDn) << c.trick << c.top;
    for (int i = 0; i < 4; ++i) PlayBackCard(ctx);
  }
}

TEST_F(PanelTest, ScrollKeysRedrawEvenWhenThePanelCannotMove) {
  Deal("AQT98", "6432");
  ClearLayoutPanel();
  EXPECT_EQ(PanelRow(1), "");
  keys().QueueKey(kKeyUp);
  keys().QueueKey(kKeyEsc);
  EXPECT_EQ(GetKeyScrolling(ctx, panel), kKeyEsc);
  EXPECT_EQ(PanelRow(1), kHeader + "A");
}

TEST_F(PanelTest, NothingIsDrawnWhileMemoryIsShortAndClearingBlanksThePanel) {
  Deal("AQ9", "T8");
  ctx.memory.SetOk(false);
  DrawLayoutPanel(ctx, panel);
  ScrollPanelDown(ctx, panel, 3);
  for (int row = 1; row <= 17; ++row) EXPECT_EQ(PanelRow(row), "") << row;
  ctx.memory.SetOk(true);
  DrawLayoutPanel(ctx, panel);
  EXPECT_EQ(PanelRow(1), kHeader + "A");
  con::GotoXY(3, 4);
  ClearLayoutPanel();
  for (int row = 1; row <= 17; ++row) EXPECT_EQ(PanelRow(row), "") << row;
  EXPECT_EQ(con::WindowLeft(), 1);
  EXPECT_EQ(con::WhereX(), 3);
  EXPECT_EQ(con::WhereY(), 4);
}

TEST_F(PanelTest, ColumnsStartAtTheFirstColumnAndOnlyTheCurrentLineIsBright) {
  SetUpDeal(ctx, "AQT98", "6432", 0, 0);
  // Counting down while adding at the head leaves the list in the order A to L. Cells show i % 10,
  // so D to L read 345678901.
  for (int i = 11; i >= 0; --i) {
    LayoutList all = AllLayouts(ctx);
    SetLayoutValues(static_cast<std::uint8_t>(i % 10), all);
    PlayTreeNode* tree = nullptr;
    owned_ = NewStrategy(ctx, all, '?', tree, 0, 0, owned_);
    owned_->letter = static_cast<char>('A' + i);
    lines[static_cast<std::size_t>(i)] = owned_;
  }
  InitLayoutPanel(ctx, panel, lines);
  SetPanelFirstColumn(panel, 'D');
  SetPanelCurrentLine(panel, lines['K' - 'A']);
  DrawLayoutPanel(ctx, panel);
  EXPECT_EQ(PanelRow(1), kHeader + "DEFGHIJKL");
  EXPECT_EQ(PanelRow(2).substr(25), "345678901");
  // K is seven columns after D, and 26 + 7 = 33.
  for (int column = 26; column <= 34; ++column)
    EXPECT_EQ(PanelColour(2, column), column == 33 ? kWhite : kDarkGrey) << column;
  EXPECT_EQ(PanelColour(2, 1), kWhite);
}

}  // namespace
