/*
 * Checks the functions that treat a layout of unknown cards as a bit mask, where a set bit puts
 * that card with West and a clear bit leaves it with East. SetUpLayouts fills the context first,
 * since the numbering of bits, the count of layouts and the weights all depend on it. The larger
 * tests visit each mask and compare the bit arithmetic with a slower answer taken from the split
 * holdings, while the smaller ones pin down worked values. Classes group the layouts that differ
 * just in which low cards West holds, not in how many.
 */
#include "layouts/masks.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "layouts/fractions.h"
#include "layouts/layout_context.h"

namespace {

class MasksTest : public ::testing::Test {
 protected:
  // The framework makes a new fixture for each test, so one that calls SetUpLayouts with other
  // cards does not affect the next.
  void SetUp() override { SetUpLayouts(ctx, "KJ75", 0, 0); }

  LayoutContext ctx;
};

// Takes the side by value and pads the copy on the right. A longer side would be cut by resize,
// but the sides passed here have at most four characters.
std::string Pad(std::string side, std::size_t width) {
  side.resize(width, ' ');
  return side;
}

TEST_F(MasksTest, SetUpNumbersTheUnknownCardsFromTheLowest) {
  EXPECT_EQ(UnknownCards(ctx), "KJ75");
  EXPECT_EQ(LayoutCount(ctx), 16);
  EXPECT_EQ(CardBit(ctx, '5'), 1);
  EXPECT_EQ(CardBit(ctx, '7'), 2);
  EXPECT_EQ(CardBit(ctx, 'J'), 4);
  EXPECT_EQ(CardBit(ctx, 'K'), 8);
  for (char c : std::string("AQT986432-?")) EXPECT_EQ(CardBit(ctx, c), 0) << c;
  // J is 4 and 5 is 1, so the mask is 5. Cards that are not unknown add nothing, which is why AQ2
  // gives 0 below.
  EXPECT_EQ(MaskOfHolding(ctx, "J5"), 5);
  EXPECT_EQ(MaskOfHolding(ctx, "KJ75"), 15);
  EXPECT_EQ(MaskOfHolding(ctx, "AQ2"), 0);

  // A new set-up forgets the old cards.
  SetUpLayouts(ctx, "9", 0, 0);
  EXPECT_EQ(LayoutCount(ctx), 2);
  EXPECT_EQ(CardBit(ctx, '9'), 1);
  EXPECT_EQ(CardBit(ctx, 'K'), 0);
  EXPECT_TRUE(CardIsWith(ctx, '9', kEast, 0));
  EXPECT_TRUE(CardIsWith(ctx, '9', kWest, 1));

  SetUpLayouts(ctx, "AKQJT98765432XYZ", 0, 0);  // only thirteen cards are kept
  EXPECT_EQ(UnknownCards(ctx), "AKQJT98765432");
  // Thirteen cards give 2 to the power 13 layouts, and the highest card gets bit 12, which is
  // 4096.
  EXPECT_EQ(LayoutCount(ctx), 8192);
  EXPECT_EQ(CardBit(ctx, 'A'), 4096);
}

TEST_F(MasksTest, SplitAndTextOfLayouts) {
  Holding east, west;
  SplitLayout(ctx, 0, east, west);
  EXPECT_EQ(east, "KJ75");
  EXPECT_EQ(west, "");
  // Mask 5 is 4 + 1, so West gets J and 5 and East keeps K and 7.
  SplitLayout(ctx, 5, east, west);
  EXPECT_EQ(east, "K7");
  EXPECT_EQ(west, "J5");

  struct Case {
    LayoutMask mask;
    int width;
    const char* text;
  };
  // West is printed first. Spare width goes to the shorter side until both are equal, then to both
  // in turn; text that is too long is cut and ends in '>'. For mask 8 at width 9, "K - J75" takes
  // 7 characters, and both spare blanks go to West.
  const Case cases[] = {
      {5, 15, "J5     - K7    "},
      {0, 15, "       - KJ75  "},
      {15, 15, "KJ75   -       "},
      {8, 15, "K      - J75   "},
      {5, 7, "J5 - K7"},   // exactly fits: no padding, no cut
      {5, 8, "J5  - K7"},  // one pad, West first on equal lengths
      {8, 9, "K   - J75"},  // only the shorter side grows
      {5, 6, "J5 - >"},
      {0, 5, " - K>"},
      {5, 1, ">"},
  };
  for (const Case& c : cases) {
    const std::string text = LayoutText(ctx, c.mask, c.width);
    EXPECT_EQ(text, c.text) << "mask " << c.mask << " width " << c.width;
    EXPECT_EQ(text.size(), static_cast<std::size_t>(c.width));
  }
}

TEST_F(MasksTest, ClassesOfKJ75WithSmallCardsSevenAndFive) {
  struct Row {
    // The smallest mask of the class, with West's small cards packed into the lowest bits.
    LayoutMask first;
    std::vector<LayoutMask> members;
    const char* west;
    const char* east;
  };
  // With '7' as limit, the 7 and the 5 are small and use the two lowest bits. Masks 1 and 2 both
  // give West one small card, so they share a class; masks 0 and 3 stand alone.
  const Row rows[] = {
      {0, {0}, "", "KJxx"},      {1, {1, 2}, "x", "KJx"},    {3, {3}, "xx", "KJ"},
      {4, {4}, "J", "Kxx"},      {5, {5, 6}, "Jx", "Kx"},    {7, {7}, "Jxx", "K"},
      {8, {8}, "K", "Jxx"},      {9, {9, 10}, "Kx", "Jx"},   {11, {11}, "Kxx", "J"},
      {12, {12}, "KJ", "xx"},    {13, {13, 14}, "KJx", "x"}, {15, {15}, "KJxx", ""},
  };
  LayoutMask walk = 0;
  for (const Row& row : rows) {
    EXPECT_EQ(walk, row.first);
    // Width 15 less the three characters of " - " leaves six for each side.
    EXPECT_EQ(ClassText(ctx, row.first, 15, '7'), Pad(row.west, 6) + " - " + Pad(row.east, 6));
    // Every member leads back to the first member, and NextInClass cycles
    // through exactly the members.
    LayoutMask member = row.first;
    for (std::size_t i = 0; i < row.members.size(); ++i) {
      EXPECT_EQ(member, row.members[i]);
      EXPECT_EQ(ClassFirst(ctx, member, '7'), row.first);
      member = NextInClass(ctx, member, '7');
    }
    // After as many steps as there are members the cycle must close, so a class of one leads
    // straight back to itself.
    EXPECT_EQ(member, row.first);
    walk = NextClass(ctx, walk, '7');
  }
  // Zero after the last class marks the end of the walk; it is also the first class, so a loop
  // must test for it after stepping.
  EXPECT_EQ(walk, 0);
  EXPECT_EQ(NextClass(ctx, 2, '7'), 3);  // from a member that is not the first
}

TEST_F(MasksTest, ClassesAtTheExtremeLimits) {
  // Lowest card as limit: one small card, nothing hidden, every layout alone.
  EXPECT_EQ(ClassText(ctx, 1, 15, '5'), LayoutText(ctx, 1, 15));
  LayoutMask walk = 0;
  for (int expected = 1; expected < 16; ++expected) {
    walk = NextClass(ctx, walk, '5');
    EXPECT_EQ(walk, expected);
  }
  EXPECT_EQ(NextClass(ctx, walk, '5'), 0);

  // Highest card as limit: every card small, classes by West's count only.
  EXPECT_EQ(ClassText(ctx, 3, 15, 'K'), "xx     - xx    ");
  // West holds one, two, three and then four small cards, and the walk wraps to 0.
  const LayoutMask firsts[] = {1, 3, 7, 15, 0};
  walk = 0;
  for (LayoutMask expected : firsts) {
    walk = NextClass(ctx, walk, 'K');
    EXPECT_EQ(walk, expected);
  }
  // Mask 10 is binary 1010, two cards with West, and packs to 0011.
  EXPECT_EQ(ClassFirst(ctx, 10, 'K'), 3);
}

TEST(MaskBitsTest, WordHelpers) {
  struct Case {
    std::uint16_t w, pack, next, lowestZero;
  };
  // For 0110 the next word with two bits is 1001: the upper bit moves up and the other drops to
  // the bottom. The result may need one more bit than the input, as 1000 becomes 10000, and zero
  // has no successor but itself.
  const Case cases[] = {
      {0b0000, 0b0000, 0b0000, 0b0001}, {0b0011, 0b0011, 0b0101, 0b0111},
      {0b0110, 0b0011, 0b1001, 0b0111}, {0b0101, 0b0011, 0b0110, 0b0111},
      {0b1000, 0b0001, 0b10000, 0b1001}, {0b1011, 0b0111, 0b1101, 0b1111},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PackLowBits(c.w), c.pack) << c.w;
    EXPECT_EQ(NextWithSameCount(c.w), c.next) << c.w;
    EXPECT_EQ(SetLowestZeroBit(c.w), c.lowestZero) << c.w;
  }
  // NextWithSameCount walks every word with the same count in increasing order.
  for (int count = 1; count <= 6; ++count) {
    // The lowest word with this count has its ones packed at the bottom, so the walk starts there.
    std::uint16_t w = PackLowBits(static_cast<std::uint16_t>((1u << count) - 1u));
    for (unsigned expected = w + 1u; expected < 1024u; ++expected) {
      if (std::popcount(expected) != count) continue;
      w = NextWithSameCount(w);
      ASSERT_EQ(w, expected);
    }
  }
}

// The bit tests must agree with the holdings the layout splits into.
TEST_F(MasksTest, CardAndCountTestsAgreeWithTheSplit) {
  SetUpLayouts(ctx, "AQT8642", 0, 0);
  Holding east, west;
  for (unsigned m = 0; m < LayoutCount(ctx); ++m) {
    const auto mask = static_cast<LayoutMask>(m);
    SplitLayout(ctx, mask, east, west);
    EXPECT_EQ(MaskOfHolding(ctx, west), mask);
    for (char c : std::string("AKQJT98765432")) {
      const bool inEast = east.find(c) != std::string::npos;
      const bool inWest = west.find(c) != std::string::npos;
      EXPECT_EQ(CardIsWith(ctx, c, kEast, mask), !inWest) << c << " " << m;
      EXPECT_EQ(CardIsWith(ctx, c, kWest, mask), inWest) << c << " " << m;
      // North gets West's answer, as South does in the count test below: of the seats tried, East
      // alone is answered for East.
      EXPECT_EQ(CardIsWith(ctx, c, kNorth, mask), inWest) << c << " " << m;
      if (!inEast && !inWest) {
        EXPECT_TRUE(CardIsWith(ctx, c, kEast, mask));  // not unknown: East's
      }
    }
    // The limits run from 0, which no holding is below, to 8, which is above the seven unknown
    // cards.
    for (int limit = 0; limit <= 8; ++limit) {
      EXPECT_EQ(SeatHoldsFewer(ctx, kEast, mask, limit), static_cast<int>(east.size()) < limit);
      EXPECT_EQ(SeatHoldsFewer(ctx, kWest, mask, limit), static_cast<int>(west.size()) < limit);
      EXPECT_EQ(SeatHoldsFewer(ctx, kSouth, mask, limit), static_cast<int>(west.size()) < limit);
    }
  }
}

TEST_F(MasksTest, ExchangeMatchesExchangingInBothHoldings) {
  // The K gives way to the 7, which takes its place in rank order. When a holding has both cards,
  // as on the next line, nothing changes.
  EXPECT_EQ(ExchangeInHolding("KJ5", 'K', '7'), "J75");
  EXPECT_EQ(ExchangeInHolding("K7", 'K', '7'), "K7");
  EXPECT_EQ(ExchangeInLayout(ctx, 12, 'K', 'J'), 12);  // both with West
  EXPECT_EQ(ExchangeInLayout(ctx, 8, 'K', '5'), 1);

  SetUpLayouts(ctx, "QT9532", 0, 0);
  // Includes ranks that are not unknown here, and '-', which is no card. Exchanging Q with A when
  // West has the Q clears the Q's bit, because the A has no bit to set.
  const std::string cards = "AKQJT98765432-";
  Holding east, west;
  for (unsigned m = 0; m < LayoutCount(ctx); ++m) {
    const auto mask = static_cast<LayoutMask>(m);
    SplitLayout(ctx, mask, east, west);
    for (char c1 : cards) {
      for (char c2 : cards) {
        const LayoutMask byHoldings = MaskOfHolding(ctx, ExchangeInHolding(west, c1, c2));
        ASSERT_EQ(ExchangeInLayout(ctx, mask, c1, c2), byHoldings) << m << " " << c1 << c2;
      }
    }
  }
}

TEST_F(MasksTest, WeightsOfLayouts) {
  // Two 4-0 splits at 110, eight 3-1 splits at 143 and six 2-2 splits at 156 add up to 2300.
  EXPECT_EQ(TotalWeight(ctx), 2300);
  EXPECT_EQ(LayoutWeight(ctx, 0), 110);
  EXPECT_EQ(LayoutWeight(ctx, 8), 143);
  EXPECT_EQ(LayoutWeight(ctx, 5), 156);
  EXPECT_EQ(LayoutWeight(ctx, 15), 110);

  // Over every allowed input the weights of all masks add up to the total.
  const std::string ranks = "AKQJT98765432";
  for (int n = 1; n <= 8; ++n) {
    for (int westKnown = 0; westKnown <= 13; ++westKnown) {
      for (int eastKnown = 0; eastKnown <= 13; ++eastKnown) {
        // Each side has room for thirteen cards; skip the set-ups where the unknown cards do not
        // fit. With 13 and 12 known, one place is left, so n = 1 is tried and n = 2 is not.
        if ((13 - westKnown) + (13 - eastKnown) < n) continue;
        SetUpLayouts(ctx, ranks.substr(0, static_cast<std::size_t>(n)), westKnown, eastKnown);
        std::int64_t sum = 0;
        for (unsigned m = 0; m < LayoutCount(ctx); ++m) {
          const std::int32_t w = LayoutWeight(ctx, static_cast<LayoutMask>(m));
          EXPECT_GE(w, 0);
          EXPECT_LE(w, 6435);
          sum += w;
        }
        EXPECT_EQ(sum, TotalWeight(ctx)) << n << " " << westKnown << " " << eastKnown;
        EXPECT_LE(TotalWeight(ctx), 1248072);
      }
    }
  }
}

}  // namespace
