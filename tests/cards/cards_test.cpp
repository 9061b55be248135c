/*
 * Checks the card helpers against worked values, from rank comparison and sorted insertion to
 * neighbour, membership and seat lookups. Besides the thirteen ranks, '-' sorts below the two and
 * '?' above the ace. EXPECT macros don't stop a test, so one run shows every mismatch.
 */
#include <gtest/gtest.h>

#include "cards/cards.h"
#include "test_support.h"

namespace {

// The card helpers are pure functions over constant tables: no context to set up.
class CardsTest : public ::testing::Test {};

TEST_F(CardsTest, IsHigherFollowsRankOrderWithNoCardLowestAndUnplayedHighest) {
  struct Case { char a, b; bool higher; };
  // The order is strict: equal cards give false, even for '?'.
  const Case cases[] = {{'A', 'K', true},  {'2', '-', true}, {'-', '2', false},
                        {'K', 'K', false}, {'?', 'A', true}, {'T', '9', true},
                        {'9', 'T', false}, {'?', '?', false}};
  for (const Case& c : cases) EXPECT_EQ(IsHigher(c.a, c.b), c.higher) << c.a << " vs " << c.b;
}

TEST_F(CardsTest, InsertCardKeepsRankOrder) {
  struct Case { const char* holding; char card; const char* expected; };
  const Case cases[] = {{"AK32", 'Q', "AKQ32"}, {"KQ", 'A', "AKQ"}, {"", '2', "2"},
                        {"K5", '-', "K5-"},     {"K5-", '3', "K53-"}};
  for (const Case& c : cases) {
    // InsertCard changes the holding in place, so each case starts from a fresh one.
    Holding h = c.holding;
    InsertCard(c.card, h);
    EXPECT_EQ(h, c.expected);
  }
}

TEST_F(CardsTest, NeighbourTables) {
  EXPECT_EQ(NextHigherOf('-'), '2');
  EXPECT_EQ(NextLowerOf('2'), '-');
  // The result is the null character, not the digit '0': the chain ends here.
  EXPECT_EQ(NextHigherOf('A'), 0);
  EXPECT_EQ(NextLowerOf('-'), 0);
  EXPECT_EQ(NextLowerOf('T'), '9');
  EXPECT_EQ(NextHigherOf('T'), 'J');
  EXPECT_EQ(NextLowerOf('?'), 0);
}

TEST_F(CardsTest, AllCardsInAndCardIn) {
  // An empty first argument passes because no card of it can be missing.
  EXPECT_TRUE(AllCardsIn("", "AK"));
  EXPECT_TRUE(AllCardsIn("", ""));
  EXPECT_TRUE(AllCardsIn("K-", "AK-"));
  EXPECT_FALSE(AllCardsIn("Q", "AK-"));
  EXPECT_TRUE(CardIn('-', "AK-"));
  EXPECT_FALSE(CardIn('Q', "AK-"));
}

TEST_F(CardsTest, NumbersAndSeats) {
  EXPECT_EQ(DigitChar(7), '7');
  // Only the last digit survives: 12 gives '2'.
  EXPECT_EQ(DigitChar(12), '2');
  EXPECT_EQ(IntToStr(-5), "-5");
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(32767), "32767");
  EXPECT_STREQ(SeatName(2), "East");
  EXPECT_STREQ(SeatName(0), "None");
  EXPECT_EQ(PartnerSeat[4], 2);
  // Seats run 1 to 4, so the successor of 4 wraps to 1.
  EXPECT_EQ(NextSeat[4], 1);
  EXPECT_EQ(PreviousSeat[1], 4);
  EXPECT_EQ(MinInt(-3, 2), -3);
  EXPECT_EQ(MaxInt(-3, 2), 2);
  EXPECT_EQ(RankPosition('A'), 1);
  EXPECT_EQ(RankPosition('-'), 14);
  EXPECT_EQ(RankPosition('?'), 0);
}

}  // namespace
