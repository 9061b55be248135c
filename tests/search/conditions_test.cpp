// Layout conditions and limited entries on combinations worked by hand.
#include <gtest/gtest.h>

#include <string>

#include "cards/deal.h"
#include "layouts/length_set.h"
#include "layouts/masks.h"
#include "search/analysis.h"

namespace {

// Chance with nothing known of one particular layout in which West holds k
// of the n unknown cards (vacant places 13 and 13).
double LayoutChance(int k, int n) {
  double p = 1;
  int west = 13, east = 13;
  for (int i = 0; i < k; ++i, --west) p *= static_cast<double>(west) / (west + east);
  for (int i = 0; i < n - k; ++i, --east) p *= static_cast<double>(east) / (west + east);
  return p;
}

double Binomial(int n, int k) {
  double r = 1;
  for (int i = 1; i <= k; ++i) r = r * (n - k + i) / i;
  return r;
}

// The textbook chance of a k - (n-k) split, either way round.
double Split(int k, int n) {
  const double one = Binomial(n, k) * LayoutChance(k, n);
  return 2 * k == n ? one : 2 * one;
}

struct Case {
  const char* north;
  const char* south;
  const char* westLengths;  // "" for any
  const char* westHas;
  const char* eastHas;
  int entriesNorth, entriesSouth;
  Seat start;
  int goal;
  double chance;
  const char* why;
};

class ConditionedCombination : public ::testing::TestWithParam<Case> {};

constexpr int kFree = kUnlimitedEntries;

TEST_P(ConditionedCombination, BestChanceEqualsTheHandDerivation) {
  const Case& c = GetParam();
  Problem problem;
  problem.north = c.north;
  problem.south = c.south;
  if (*c.westLengths) {
    ASSERT_TRUE(ParseLengthSet(c.westLengths, problem.conditions.westLengths));
  }
  problem.conditions.westHas = c.westHas;
  problem.conditions.eastHas = c.eastHas;
  problem.entries.north = c.entriesNorth;
  problem.entries.south = c.entriesSouth;
  problem.entries.start = c.start;
  ASSERT_EQ(ConditionsProblem(problem), "");
  AnalysisContext ctx;
  AnalysisResult result = RunAnalysis(ctx, problem);
  ASSERT_TRUE(result.complete);
  const double best =
      static_cast<double>(result.best[static_cast<std::size_t>(c.goal)]) / TotalWeight(ctx);
  EXPECT_NEAR(best, c.chance, 1e-12) << c.why;
  EXPECT_EQ(ctx.reports.Count(), 0);
  ReleaseResult(ctx, result);
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, ConditionedCombination,
    ::testing::Values(
        // Three cards with West leave only the 3-3 break.
        Case{"AKQ2", "543", "3", "", "", kFree, kFree, kNone, 4, 1.0, "West holds three"},
        // The king placed with West: cash the ace, then lead towards the queen.
        Case{"AQ2", "543", "", "K", "", kFree, kFree, kNone, 2, 1.0, "king onside"},
        // The king with East falls only when bare or doubleton: the ace, then
        // duck a round. Of the half of the layouts with East's king, the
        // singleton (West holds the other six) and the six doubletons.
        Case{"AQ2", "543", "", "", "K", kFree, kFree, kNone, 2,
             (LayoutChance(6, 7) + 6 * LayoutChance(5, 7)) / 0.5, "king offside"},
        // No entry to North, South leads: the ace takes North's first card and
        // then neither hand can lead.
        Case{"KQJT9", "2", "", "", "", 0, kFree, kSouth, 1, 0.0, "North cut off"},
        // With entries the ace takes one trick and North's other four stand.
        Case{"KQJT9", "2", "", "", "", kFree, kFree, kSouth, 4, 1.0, "entries unlimited"},
        Case{"KQJT9", "2", "", "", "", 1, kFree, kSouth, 4, 1.0, "one entry to North"},
        // Two finesses through West: the king with West.
        Case{"AQJ", "432", "", "", "", kFree, kFree, kNone, 3, 0.5, "double finesse"},
        // Starting in South the first finesse is free, the second uses the entry.
        Case{"AQJ", "432", "", "", "", kFree, 1, kSouth, 3, 0.5, "entry for the second"},
        // Starting in North both leads from South use an entry: two are enough.
        Case{"AQJ", "432", "", "", "", kFree, 2, kNorth, 3, 0.5, "two entries to South"},
        // With one the first lead from South uses it, so one finesse: the
        // queen holds, and the ace drops the king when West held it bare or
        // doubleton.
        Case{"AQJ", "432", "", "", "", kFree, 1, kNorth, 3,
             LayoutChance(1, 7) + 6 * LayoutChance(2, 7), "one entry to South"},
        // Odd lengths leave the 3-3 and 5-1 breaks, even ones the 4-2 and 6-0.
        Case{"AKQ2", "543", "odd", "", "", kFree, kFree, kNone, 4,
             Split(3, 6) / (Split(3, 6) + Split(5, 6)), "3-3 among the odd breaks"},
        Case{"AKQ2", "543", "even", "", "", kFree, kFree, kNone, 4, 0.0, "no 3-3 among the even"},
        // Three tricks for AK432 opposite 65 need any break but 5-1 and 6-0.
        Case{"AK432", "65", "even", "", "", kFree, kFree, kNone, 3,
             Split(4, 6) / (Split(4, 6) + Split(6, 6)), "4-2 among the even breaks"},
        Case{"AK432", "65", "odd", "", "", kFree, kFree, kNone, 3,
             Split(3, 6) / (Split(3, 6) + Split(5, 6)), "3-3 among the odd breaks"}));

// The possible layouts' weight is the denominator; the impossible ones weigh 0.
TEST(ConditionedWeights, TotalIsTheWeightOfThePossibleLayouts) {
  AnalysisContext ctx;
  SetUpDeal(ctx, "AQ2", "543", 0, 0);
  const std::int32_t all = TotalWeight(ctx);
  LayoutConditions king;
  king.westHas = "K";
  SetLayoutConditions(ctx, king);
  EXPECT_EQ(2 * TotalWeight(ctx), all);  // the king is West's in half the weight
  EXPECT_EQ(LayoutWeight(ctx, 0), 0);    // everything with East
  EXPECT_GT(LayoutWeight(ctx, MaskOfHolding(ctx, "K")), 0);
  SetUpLayouts(ctx, UnknownCards(ctx), 0, 0);  // a new set-up drops the conditions
  EXPECT_EQ(TotalWeight(ctx), all);
}

TEST(ConditionedWeights, RefusesImpossibleConditions) {
  struct Refusal {
    const char* westLengths;
    const char* westHas;
    const char* eastHas;
    int knownWest;
    const char* message;
  };
  const Refusal refusals[] = {
      {"", "A", "", 0, "A is placed with West but North holds it"},
      {"", "", "5", 0, "5 is placed with East but South holds it"},
      {"", "K", "K", 0, "K is placed with both West and East"},
      {"8", "", "", 0, "no layout of the defenders' cards meets the conditions"},
      {"0", "K", "", 0, "no layout of the defenders' cards meets the conditions"},
      {"", "KJ", "", 12, "no layout of the defenders' cards meets the conditions"},
  };
  for (const Refusal& r : refusals) {
    Problem problem;
    problem.north = "AQ2";
    problem.south = "543";
    problem.knownWest = r.knownWest;
    if (*r.westLengths) {
      ASSERT_TRUE(ParseLengthSet(r.westLengths, problem.conditions.westLengths));
    }
    problem.conditions.westHas = r.westHas;
    problem.conditions.eastHas = r.eastHas;
    EXPECT_EQ(ConditionsProblem(problem), r.message);
  }
}

// Leaving the impossible layouts out of the search and searching them with
// weight 0 give the same best chances.
TEST(ConditionedWeights, LeavingImpossibleLayoutsOutKeepsTheBestTotals) {
  const char* hands[][2] = {{"AQT86", "972"}, {"AJ8", "KT"}, {"AKJ9", "8765"}};
  for (const auto& hand : hands) {
    for (const char* lengths : {"2-4", "odd"}) {
      for (const char* placed : {"", "T", "Q"}) {
        Problem problem;
        problem.north = hand[0];
        problem.south = hand[1];
        ASSERT_TRUE(ParseLengthSet(lengths, problem.conditions.westLengths));
        problem.conditions.eastHas = placed;
        if (!ConditionsProblem(problem).empty()) continue;
        AnalysisContext left, kept;
        kept.searchImpossibleLayouts = true;
        AnalysisResult a = RunAnalysis(left, problem);
        AnalysisResult b = RunAnalysis(kept, problem);
        EXPECT_EQ(a.best, b.best) << hand[0] << " " << hand[1] << " " << lengths << " " << placed;
        ReleaseResult(left, a);
        ReleaseResult(kept, b);
      }
    }
  }
}

TEST(LengthSet, ParsesAndWritesEachForm) {
  const struct {
    const char* text;
    std::uint16_t lengths;
    const char* written;
  } forms[] = {
      {"3", 1u << 3, "3"},         {"2-4", 0x1C, "2-4"},           {"1,3,5", 0x2A, "1,3,5"},
      {"odd", kOddLengths, "odd"}, {"EVEN", kEvenLengths, "even"}, {"0-1,13", 0x2003, "0-1,13"},
      {"4,3", 0x18, "3-4"},
  };
  for (const auto& f : forms) {
    std::uint16_t lengths = 0;
    ASSERT_TRUE(ParseLengthSet(f.text, lengths)) << f.text;
    EXPECT_EQ(lengths, f.lengths) << f.text;
    EXPECT_EQ(LengthSetText(lengths), f.written);
  }
  for (const char* bad : {"", "14", "4-2", "1,,2", "x", "-3", "3-", "odd,1", "123"}) {
    std::uint16_t lengths = 7;
    EXPECT_FALSE(ParseLengthSet(bad, lengths)) << bad;
    EXPECT_EQ(lengths, 7) << bad;
  }
}

}  // namespace
