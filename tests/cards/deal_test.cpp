#include "cards/deal.h"

#include <gtest/gtest.h>

#include <string>

#include "cards/play.h"
#include "layouts/masks.h"
#include "platform/console.h"
#include "test_support.h"
#include "ui/deal_diagram.h"
#include "ui/keys.h"

namespace {

class DealTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    InitPlayState(ctx);
    SetEchoDepth(ctx, 0);  // keep played cards off the diagram rows
  }

  // Plays a sequence of cards; ' ' separates tricks for readability.
  void Play(std::string_view cards) {
    for (char c : cards)
      if (c != ' ') PlayCard(ctx, c);
  }

  // Checks each cell of a row from `column` on: its character and its colour,
  // 'W' for white and '.' for dark grey.
  static void ExpectCells(int row, int column, std::string_view text, std::string_view colours) {
    ASSERT_EQ(text.size(), colours.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
      const int col = column + static_cast<int>(i);
      EXPECT_EQ(static_cast<char>(con::CellAt(col, row).ch), text[i])
          << "row " << row << " column " << col;
      EXPECT_EQ(con::ColourAt(col, row), colours[i] == 'W' ? kWhite : kDarkGrey)
          << "row " << row << " column " << col << " ('" << text[i] << "')";
    }
  }
};

TEST_F(DealTest, SmallCardLimitFollowsTheWorkedTable) {
  struct Case {
    const char *north, *south;
    char limit;
  };
  const Case cases[] = {{"AKQ2", "543", '9'},   {"AQ", "T9876", '5'}, {"AKJ9", "8765", '4'},
                        {"AKQJT", "98", '7'},   {"AT9", "Q2", '8'},   {"A65432", "K", '9'}};
  for (const Case& c : cases) {
    SetUpDeal(ctx, c.north, c.south, 0, 0);
    EXPECT_EQ(SmallCardLimit(ctx), c.limit) << c.north << " / " << c.south;
  }
}

TEST_F(DealTest, SetUpDealGivesTheDefendersEveryOtherCard) {
  // Dirty records from an earlier deal must not survive.
  ctx.hands[kWest].played = "5-";
  ctx.hands[kNorth].trickCard = 'A';
  ctx.hands[kSouth].tricksWon = 3;

  SetUpDeal(ctx, "2QAK", "345", 1, 2);
  EXPECT_EQ(ctx.hands[kNorth].holding, "AKQ2");
  EXPECT_EQ(ctx.hands[kSouth].holding, "543");
  EXPECT_EQ(ctx.hands[kEast].holding, "JT9876");
  EXPECT_EQ(ctx.hands[kWest].holding, "JT9876");
  EXPECT_EQ(UnknownCards(ctx), "JT9876");
  EXPECT_EQ(HandText(ctx, kEast), "JT9876");
  for (Seat seat = kNorth; seat <= kWest; ++seat) {
    EXPECT_EQ(ctx.hands[seat].played, "") << seat;
    EXPECT_EQ(ctx.hands[seat].trickCard, '?') << seat;
    EXPECT_EQ(ctx.hands[seat].tricksWon, 0) << seat;
  }
}

TEST_F(DealTest, ACardInBothTextsGoesToNorthAndOtherCharactersAreIgnored) {
  SetUpDeal(ctx, "AK2 x", "K-54?q", 0, 0);
  EXPECT_EQ(ctx.hands[kNorth].holding, "AK2");
  EXPECT_EQ(ctx.hands[kSouth].holding, "54");
  EXPECT_EQ(ctx.hands[kEast].holding, "QJT98763");
  EXPECT_EQ(UnknownCards(ctx), "QJT98763");
}

TEST_F(DealTest, KnownCardTextsGrowAsTheDefendersPlay) {
  SetUpDeal(ctx, "AKQ2", "543", 0, 0);
  std::string west = "old", east = "old";
  KnownCardTexts(ctx, west, east);
  EXPECT_EQ(west, "");
  EXPECT_EQ(east, "");

  Play("2637 A8");  // both defenders follow, then East plays to trick 2
  KnownCardTexts(ctx, west, east);
  EXPECT_EQ(west, "7");
  EXPECT_EQ(east, "68");

  Play("49");  // completed tricks come most recent first
  KnownCardTexts(ctx, west, east);
  EXPECT_EQ(west, "97");
  EXPECT_EQ(east, "86");

  Play("5T");  // West's card on the table counts as known
  KnownCardTexts(ctx, west, east);
  EXPECT_EQ(west, "97T");
  EXPECT_EQ(east, "86");
}

TEST_F(DealTest, KnownCardTextsGiveTheLiveDefenderEveryCardOnceThePartnerIsOut) {
  SetUpDeal(ctx, "AKQ2", "543", 0, 0);
  Play("263- A7");
  std::string west, east;
  KnownCardTexts(ctx, west, east);
  EXPECT_EQ(west, "-");
  EXPECT_EQ(east, "6JT987");  // played, the cards still out, the card on the table

  // East void instead: West holds them all.
  PlayBackCard(ctx);
  PlayBackCard(ctx);
  PlayBackCard(ctx);
  PlayBackCard(ctx);
  PlayBackCard(ctx);
  PlayBackCard(ctx);
  ASSERT_EQ(TrickCount(ctx), 0);
  Play("2-36");
  KnownCardTexts(ctx, west, east);
  EXPECT_EQ(west, "6JT987");
  EXPECT_EQ(east, "-");
}

TEST_F(DealTest, DiagramBeforeAnyCardIsPlayed) {
  SetUpDeal(ctx, "AKQ2", "543", 0, 0);
  // Something already on the screen beside the diagram stays: the window is
  // not cleared.
  con::GotoXY(30, 18);
  con::Write("x");
  con::Window(5, 3, 60, 12);
  con::GotoXY(4, 2);
  con::SetTextAttr(0x17);

  DrawDeal(ctx);

  ExpectCells(18, 2, "             AKQ2   ", "....................");
  ExpectCells(19, 2, "         ?    []    ?         ", "..............................");
  ExpectCells(20, 2, "             543    ", "....................");
  EXPECT_EQ(static_cast<char>(con::CellAt(30, 18).ch), 'x');
  EXPECT_EQ(con::WindowLeft(), 5);
  EXPECT_EQ(con::WindowTop(), 3);
  EXPECT_EQ(con::WindowRight(), 60);
  EXPECT_EQ(con::WindowBottom(), 12);
  EXPECT_EQ(con::WhereX(), 4);
  EXPECT_EQ(con::WhereY(), 2);
  EXPECT_EQ(con::TextAttr(), 0x17);
}

TEST_F(DealTest, DiagramWithATrickInProgress) {
  SetUpDeal(ctx, "AKQ2", "543", 0, 0);
  Play("Q93");  // West to play
  DrawDeal(ctx);
  ExpectCells(18, 2, "             AKQ2   ", "...............W....");
  ExpectCells(19, 2, "         ?    []    9         ", ".........W..........W.........");
  ExpectCells(20, 2, "             543    ", "...............W....");
}

TEST_F(DealTest, DiagramAfterWestHasShownOut) {
  SetUpDeal(ctx, "AKQ2", "543", 0, 0);
  Play("Q93- A8");  // South to play to trick 2
  DrawDeal(ctx);
  ExpectCells(18, 2, "             AK2    ", ".............W......");
  // West: played cards, then '-' in the current position. East: every card
  // still out with the one on the table in its place, then the played cards.
  ExpectCells(19, 2, "-        -    []    JT876    9", "......................W.......");
  ExpectCells(20, 2, "              54    ", "....................");
  ASSERT_EQ(SeatToPlay(ctx), kSouth);

  // A redraw writes over the previous one. Once West shows out to the trick
  // in progress his trick card is '-', so every '-' of his part is white.
  Play("4- 5-");  // North to play to trick 3
  DrawDeal(ctx);
  ExpectCells(18, 2, "              K2    ", "....................");
  ExpectCells(19, 2, "--       -    []    JT76    98", "WW.......W....................");
  ExpectCells(20, 2, "              5     ", "..............W.....");
}

}  // namespace
