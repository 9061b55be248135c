/*
 * Checks the fraction arithmetic and the tables of layout weights, first against worked numbers
 * and then against an independent integer calculation. ComputeLayoutWeights fills the table held
 * in a LayoutContext from the number of unknown cards and the cards known with West and East.
 * LayoutDenominator and WeightOfWestCount then read that table, so they answer for the latest
 * computation. A weight belongs to one particular layout with k cards West, so a total over all
 * layouts must count it once for each way of choosing those k cards.
 */
#include "layouts/fractions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

namespace {

struct FractionCase {
  Fraction x, y;
  std::int32_t num, den;
};

TEST(FractionsTest, MakeAndMultiplyGiveReducedFractions) {
  EXPECT_EQ(Gcd(12, 18), 6);
  EXPECT_EQ(Gcd(7, 0), 7);
  EXPECT_EQ(Gcd(0, 5), 5);

  const Fraction f = MakeFraction(6, 4);
  EXPECT_EQ(f.num, 3);
  EXPECT_EQ(f.den, 2);
  // Zero has a single form: the common divisor of 0 and 5 is 5, so 0/5 becomes 0/1.
  const Fraction zero = MakeFraction(0, 5);
  EXPECT_EQ(zero.num, 0);
  EXPECT_EQ(zero.den, 1);

  const FractionCase products[] = {
      {{2, 3}, {3, 4}, 1, 2},
      {{0, 1}, {3, 4}, 0, 1},
      {{3, 4}, {0, 1}, 0, 1},
      {{13, 26}, {12, 25}, 6, 25},  // unreduced operands still give a reduced product
      {{11, 230}, {1, 1}, 11, 230},
  };
  for (const FractionCase& c : products) {
    const Fraction p = MultiplyFractions(c.x, c.y);
    EXPECT_EQ(p.num, c.num) << c.x.num << "/" << c.x.den << " * " << c.y.num << "/" << c.y.den;
    EXPECT_EQ(p.den, c.den) << c.x.num << "/" << c.x.den << " * " << c.y.num << "/" << c.y.den;
  }
}

TEST(FractionsTest, GreaterComparesExactlyBeyond32Bits) {
  struct Case {
    Fraction x, y;
    bool greater;
  };
  // 3,600,000,000 is beyond the signed 32-bit maximum of 2,147,483,647. In the last row the two
  // cross products are near 2 to the power 62 and differ by just 1.
  const Case cases[] = {
      {{1, 2}, {1, 2}, false},
      {{2, 3}, {1, 2}, true},
      {{1, 2}, {2, 3}, false},
      {{60000, 60001}, {59999, 60000}, true},  // cross products 3,600,000,000 and 3,599,999,999
      {{59999, 60000}, {60000, 60001}, false},
      {{2147483647, 2147483646}, {2147483646, 2147483645}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FractionGreater(c.x, c.y), c.greater)
        << c.x.num << "/" << c.x.den << " > " << c.y.num << "/" << c.y.den;
}

TEST(FractionsTest, SpecificChancesForFourCardsWithNothingKnown) {
  // For k = 4 the chance is 13*12*11*10 / (26*25*24*23) = 17160/358800 = 11/230. With nothing
  // known the two hands are alike, so the row reads the same from both ends.
  const Fraction expected[] = {{11, 230}, {143, 2300}, {39, 575}, {143, 2300}, {11, 230}};
  for (int k = 0; k <= 4; ++k) {
    const Fraction f = SpecificLayoutChance(k, 4 - k, 0, 0);
    EXPECT_EQ(f.num, expected[k].num) << "k=" << k;
    EXPECT_EQ(f.den, expected[k].den) << "k=" << k;
  }
  // West with two vacant places cannot hold three particular cards.
  EXPECT_EQ(SpecificLayoutChance(3, 0, 11, 0).num, 0);
}

TEST(FractionsTest, WeightTablesWithNothingKnown) {
  LayoutContext ctx;
  struct Case {
    int n;
    std::int32_t denominator;
    std::vector<std::int32_t> weights;
  };
  // The weights times their layout counts add up to the denominator: for n = 4, 110 + 4*143 +
  // 6*156 + 4*143 + 110 = 2300.
  const Case cases[] = {
      {1, 2, {1, 1}},
      {2, 50, {12, 13, 12}},
      {3, 100, {11, 13, 13, 11}},
      {4, 2300, {110, 143, 156, 143, 110}},
      {8, 305900, {252, 546, 936, 1287, 1430, 1287, 936, 546, 252}},
  };
  for (const Case& c : cases) {
    ComputeLayoutWeights(ctx, c.n, 0, 0);
    EXPECT_EQ(LayoutDenominator(ctx), c.denominator) << "n=" << c.n;
    for (int k = 0; k <= 14; ++k) {
      // The expected vector has n + 1 entries, so it is indexed only up to n; larger counts must
      // read as 0.
      const std::int32_t want = k <= c.n ? c.weights[k] : 0;
      EXPECT_EQ(WeightOfWestCount(ctx, k), want) << "n=" << c.n << " k=" << k;
    }
  }
}

TEST(FractionsTest, WeightsWhenOneSideHasLittleRoom) {
  LayoutContext ctx;
  // West's thirteen cards all known: every unknown card is East's.
  ComputeLayoutWeights(ctx, 4, 13, 0);
  EXPECT_EQ(LayoutDenominator(ctx), 1);
  EXPECT_EQ(WeightOfWestCount(ctx, 0), 1);
  for (int k = 1; k <= 13; ++k) EXPECT_EQ(WeightOfWestCount(ctx, k), 0) << "k=" << k;

  // Two vacant places with West, three unknown cards.
  ComputeLayoutWeights(ctx, 3, 11, 0);
  EXPECT_EQ(WeightOfWestCount(ctx, 3), 0);
  EXPECT_GT(WeightOfWestCount(ctx, 2), 0);
}

// Multiplies count factors downwards from from. A count of 0 gives 1, and a count above a
// non-negative from meets the factor 0, as in 2*1*0 for (2, 3), so a hand without enough room gets
// chance 0.
std::int64_t FallingProduct(int from, int count) {
  std::int64_t p = 1;
  for (int i = 0; i < count; ++i) p *= from - i;
  return p;
}

// Every input the entry dialog allows: the weights are the vacant-places
// chances over the least common denominator, they add up to it over all
// layouts, and they stay within the stated bounds.
TEST(FractionsTest, WeightsAreExactForEveryAllowedInput) {
  LayoutContext ctx;
  std::int32_t largestDenominator = 0;
  std::int32_t largestWeight = 0;
  for (int n = 1; n <= 8; ++n) {
    for (int westKnown = 0; westKnown <= 13; ++westKnown) {
      for (int eastKnown = 0; eastKnown <= 13; ++eastKnown) {
        const int west = 13 - westKnown, east = 13 - eastKnown;
        // With fewer vacant places than unknown cards no layout exists, and the falling product
        // used as divisor below would be 0.
        if (west + east < n) continue;
        ComputeLayoutWeights(ctx, n, westKnown, eastKnown);
        const std::int64_t den = LayoutDenominator(ctx);
        ASSERT_GT(den, 0);
        std::int64_t sum = 0, binomial = 1;
        std::int64_t common = den;
        for (int k = 0; k <= n; ++k) {
          const std::int64_t w = WeightOfWestCount(ctx, k);
          sum += binomial * w;
          // Steps from C(n, k) to C(n, k+1). Multiplying before dividing keeps the division exact:
          // for n = 4, 4*3/2 = 6.
          binomial = binomial * (n - k) / (k + 1);
          // A zero weight leaves the divisor as it is. Ending at 1 means that no smaller
          // denominator could serve all the weights.
          common = std::gcd(common, w);
          // w / den == W!/(W-k)! * E!/(E-m)! / ((W+E)!/(W+E-n)!)
          const std::int64_t num = FallingProduct(west, k) * FallingProduct(east, n - k);
          const std::int64_t all = FallingProduct(west + east, n);
          // Cross-multiplied to avoid division; both sides stay far below the 64-bit limit.
          EXPECT_EQ(w * all, num * den) << n << " " << westKnown << " " << eastKnown << " k=" << k;

          const Fraction chance = SpecificLayoutChance(k, n - k, westKnown, eastKnown);
          // A single chance is reduced on its own, so its bound is lower than the table's: 416024
          // is a third of 1248072.
          EXPECT_LE(chance.num, 416024);
          EXPECT_LE(chance.den, 416024);
          largestWeight = std::max(largestWeight, static_cast<std::int32_t>(w));
        }
        EXPECT_EQ(sum, den) << n << " " << westKnown << " " << eastKnown;
        EXPECT_EQ(common, 1) << "denominator not the least: " << n << " " << westKnown << " "
                             << eastKnown;
        for (int k = n + 1; k <= 13; ++k) EXPECT_EQ(WeightOfWestCount(ctx, k), 0);
        largestDenominator = std::max(largestDenominator, static_cast<std::int32_t>(den));
      }
    }
  }
  // These are exact maxima over the whole sweep, so a smaller result fails as well. The input that
  // follows is one that reaches the largest denominator.
  EXPECT_EQ(largestDenominator, 1248072);
  EXPECT_EQ(largestWeight, 6435);
  ComputeLayoutWeights(ctx, 8, 0, 2);
  EXPECT_EQ(LayoutDenominator(ctx), 1248072);
}

}  // namespace
