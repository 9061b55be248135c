#include "strategy/payoff.h"

#include <gtest/gtest.h>

#include <climits>

#include "hand_built_lines.h"
#include "layouts/fractions.h"
#include "strategy/evaluate.h"
#include "strategy/tables.h"

namespace {

// Masks 0..7 of the three unknown cards; weights 11, 13 x 6, 11.
class SpecialTest : public HandBuiltLinesTest {
 protected:
  void Evaluate() { EvaluateStrategies(ctx, list, best, lines, goalLines, special); }

  std::string ResultsTable() {
    StringOut out("\n");
    WriteResultsTable(ctx, out, best, goalLines, special, kFileLineWidth);
    return out.Text();
  }

  static Contract NoTrump(int level) {
    Contract c;
    c.level = static_cast<std::uint8_t>(level);
    c.denomination = 4;
    return c;
  }

  BestTotalsArray best{};
  LineTableArray lines{};
  GoalLinesArray goalLines{};
  std::string special;
};

TEST_F(SpecialTest, PayoffsByMode) {
  list = LinesWithValues(ctx, {{2, 1, 1, 1, 1, 1, 1, 3}, {1, 2, 2, 2, 2, 2, 2, 2}});
  const Strategy& x = *list;
  const Strategy& y = *list->next;

  EXPECT_EQ(GetValue(ctx, x, y), 0);
  EXPECT_EQ(Reports(), (std::vector<std::string>{"Call to GetValue without special analysis"}));
  Reports().clear();

  SetMatchpointMode(ctx);
  EXPECT_EQ(GetValue(ctx, x, y), 11 - 78 + 11);
  EXPECT_EQ(GetValue(ctx, y, x), 78 - 11 - 11);
  EXPECT_EQ(GetValue(ctx, x, x), 0);

  // Three no-trump needing two: made (400) against one down (-50) is 10
  // IMPs, an overtrick (430 against 400) one.
  SetImpMode(ctx, NoTrump(3), 2);
  EXPECT_EQ(GetValue(ctx, x, y), 10 * 11 - 10 * 78 + 1 * 11);
  EXPECT_EQ(GetValue(ctx, y, x), 659);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(SpecialTest, ImpPayoffIsNilWhereTheContractScoresAgree) {
  // One club needing nothing from the suit: seven and eight tricks would
  // both be more than thirteen for declarer and score alike.
  list = LinesWithValues(ctx, {{7, 3, 3, 3, 3, 3, 3, 3}, {8, 3, 3, 3, 3, 3, 3, 3}});
  Contract oneClub;
  SetImpMode(ctx, oneClub, 0);
  EXPECT_EQ(GetValue(ctx, *list, *list->next), 0);
  SetMatchpointMode(ctx);
  EXPECT_EQ(GetValue(ctx, *list, *list->next), -11);
}

TEST_F(SpecialTest, PayoffOfListsOutOfStepIsReported) {
  SetMatchpointMode(ctx);
  LayoutList x = NewLayoutNode(ctx, 0, 2, NewLayoutNode(ctx, 1, 2, nullptr));
  LayoutList y = NewLayoutNode(ctx, 0, 1, NewLayoutNode(ctx, 2, 1, nullptr));
  LayoutList shorter = NewLayoutNode(ctx, 0, 1, nullptr);
  EXPECT_EQ(MatchpointValue(ctx, x, y), 11 + 13);
  EXPECT_EQ(MatchpointValue(ctx, x, shorter), 11);
  EXPECT_EQ(Reports(), (std::vector<std::string>{"out of order", "out of order"}));
  for (LayoutList* l : {&x, &y, &shorter}) ReleaseLayoutList(ctx, *l);
}

TEST_F(SpecialTest, FractionsNearTheThirtyTwoBitLimit) {
  const Fraction big = MakeFraction(INT_MAX - 1, INT_MAX);
  const Fraction smaller = MakeFraction(INT_MAX - 2, INT_MAX - 1);
  EXPECT_TRUE(FractionGreater(big, smaller));
  EXPECT_FALSE(FractionGreater(smaller, big));
  EXPECT_FALSE(FractionGreater(big, big));
  EXPECT_TRUE(FractionGreater(MakeFraction(INT_MAX, 1), MakeFraction(INT_MAX - 1, 1)));
  EXPECT_TRUE(FractionGreater(MakeFraction(1, INT_MAX - 1), MakeFraction(1, INT_MAX)));
}

TEST_F(SpecialTest, SingleLineIsTheBestLine) {
  SetMatchpointMode(ctx);
  list = LinesWithValues(ctx, {{1, 2, 2, 2, 2, 2, 2, 2}});
  EXPECT_EQ(FindUnbeaten(ctx, list), 1);
  EXPECT_EQ(list->beater, nullptr);
  Evaluate();
  EXPECT_EQ(special, "[A]");
  EXPECT_EQ(special, goalLines[0]);
  EXPECT_EQ(ResultsTable(),
            "Goal Succ prob Tricks Line\n"
            "  2   89.0000%        [A]\n"
            "max & mp-best  1.8900 [A]\n");
}

TEST_F(SpecialTest, LinesThatTieAreBothUnbeaten) {
  SetMatchpointMode(ctx);
  // The second and third tie at matchpoints (one gains on mask 1, the other
  // on mask 2, equal weights); both beat the first.
  list = LinesWithValues(ctx, {{0, 0, 0, 0, 0, 0, 0, 0},
                               {1, 3, 0, 1, 1, 1, 1, 1},
                               {1, 1, 1, 1, 1, 1, 1, 1}});
  const std::vector<Strategy*> made = LinesOf(list);
  EXPECT_EQ(FindUnbeaten(ctx, list), 2);
  EXPECT_EQ(made[0]->beater, made[1]);
  EXPECT_EQ(made[1]->beater, nullptr);
  EXPECT_EQ(made[2]->beater, nullptr);

  Evaluate();
  EXPECT_EQ(LinesOf(list), (std::vector<Strategy*>{made[1], made[2]}));
  EXPECT_EQ(goalLines[0], "[A]");
  EXPECT_EQ(special, "[AB]");
  EXPECT_EQ(ResultsTable(),
            "Goal Succ prob Tricks Line\n"
            "  3   13.0000%        [A]\n"
            "  2   13.0000%        [A]\n"
            "  1  100.0000%        [B]\n"
            " max           1.1300 [A]\n"
            " mp-best              [AB]\n");
}

TEST_F(SpecialTest, ThreeLinesBeatingOneAnotherInARing) {
  SetMatchpointMode(ctx);
  // Masks 1-3, 4-6 and {0, 7} as three groups of weight 39, 39 and 22:
  // the first beats the second by 22, the second the third by 56, the
  // third the first by 22. Expected tricks 2.00, 2.17 and 1.83.
  list = LinesWithValues(ctx, {{2, 3, 3, 3, 1, 1, 1, 2},
                               {1, 2, 2, 2, 3, 3, 3, 1},
                               {3, 1, 1, 1, 2, 2, 2, 3}});
  const std::vector<Strategy*> made = LinesOf(list);
  Evaluate();
  EXPECT_EQ(CountStrategies(list), 3);
  for (const Strategy* s : made) EXPECT_EQ(s->eliminated, 0);
  EXPECT_EQ(made[0]->letter, 'A');
  EXPECT_EQ(made[1]->letter, 'B');
  EXPECT_EQ(made[2]->letter, 'C');
  // From the line with the best expectation, each letter followed by the
  // line that beats it.
  EXPECT_EQ(special, "B<A<C<B");
  EXPECT_EQ(ResultsTable(),
            "Goal Succ prob Tricks Line\n"
            "  3   39.0000%        [AB]\n"
            "  2   78.0000%        [B]\n"
            " max           2.1700 [B]\n"
            " mp-best does not exist: \n"
            "   B<A<C<B\n");
  EXPECT_TRUE(Reports().empty());
}

TEST_F(SpecialTest, BeatCycleTakesInALineOffTheFirstCycle) {
  SetMatchpointMode(ctx);
  // Beaten by: 0 by 3, 1 by 0, 2 by 0, 3 by 1. Following the beaters from
  // the last line gives the cycle 1, 0, 3; line 2 goes in between 3 and 1.
  list = LinesWithValues(ctx, {{1, 0, 0, 3, 3, 1, 3, 0},
                               {0, 1, 0, 2, 3, 1, 2, 2},
                               {0, 1, 1, 1, 1, 3, 1, 0},
                               {2, 0, 2, 0, 0, 1, 3, 2}});
  const std::vector<Strategy*> made = LinesOf(list);
  Evaluate();
  EXPECT_EQ(CountStrategies(list), 4);
  for (const Strategy* s : made) ASSERT_NE(s->letter, '?');
  const std::string expected{made[0]->letter, '<', made[3]->letter, '<', made[2]->letter, '<',
                             made[1]->letter, '<', made[0]->letter};
  EXPECT_EQ(special, expected);
  EXPECT_EQ(made[0]->beater, made[3]);
  EXPECT_EQ(made[3]->beater, made[2]);
  EXPECT_EQ(made[2]->beater, made[1]);
  EXPECT_EQ(made[1]->beater, made[0]);
  for (const Strategy* s : made) EXPECT_GT(GetValue(ctx, *s->beater, *s), 0);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(SpecialTest, LineDominatedOnlyByAMixtureOfTwoOthers) {
  SetMatchpointMode(ctx);
  list = LinesWithValues(ctx, {{1, 2, 0, 1, 2, 1, 2, 3},
                               {2, 2, 0, 3, 1, 3, 0, 3},
                               {2, 2, 2, 0, 2, 1, 2, 2},
                               {2, 2, 0, 1, 3, 2, 2, 1}});
  const std::vector<Strategy*> made = LinesOf(list);
  // Payoffs of the first: -11, 0 and -26 against the others; no other line
  // alone does better against every line, and it ties with the third.
  for (std::size_t r = 1; r < made.size(); ++r)
    EXPECT_FALSE(DominatedBy(ctx, *made[0], *made[r], list)) << r;
  EXPECT_FALSE(LosesToAll(ctx, *made[0], list));
  EXPECT_TRUE(DominatedByMixture(ctx, *made[0], *made[1], *made[3], list));
  EXPECT_TRUE(DominatedByMixture(ctx, *made[0], *made[2], *made[3], list));
  EXPECT_FALSE(DominatedByMixture(ctx, *made[0], *made[1], *made[2], list));

  EliminateDominated(ctx, list);
  EXPECT_EQ(made[0]->eliminated, 1);
  EXPECT_EQ(made[1]->eliminated, 0);
  EXPECT_EQ(made[2]->eliminated, 0);
  EXPECT_EQ(made[3]->eliminated, 0);
}

TEST_F(SpecialTest, RemainingLineWhoseBeaterWasPrunedGetsANewOne) {
  SetMatchpointMode(ctx);
  // The first line beats the last; it is eliminated and, dominated by goals
  // too, pruned. The cycle then runs through lines 1, 2 and 4 (the fourth is
  // eliminated but stays for its goals).
  list = LinesWithValues(ctx, {{3, 1, 1, 0, 3, 0, 0, 1},
                               {2, 3, 3, 0, 1, 1, 1, 2},
                               {2, 2, 2, 1, 3, 1, 1, 1},
                               {0, 0, 3, 3, 0, 1, 3, 1},
                               {0, 0, 1, 2, 2, 3, 3, 0}});
  const std::vector<Strategy*> made = LinesOf(list);
  Evaluate();
  EXPECT_EQ(LinesOf(list), (std::vector<Strategy*>{made[1], made[2], made[3], made[4]}));
  EXPECT_EQ(made[3]->eliminated, 1);
  EXPECT_EQ(made[4]->beater, made[2]);
  const std::string expected{made[2]->letter, '<', made[1]->letter, '<', made[4]->letter, '<',
                             made[2]->letter};
  EXPECT_EQ(special, expected);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(SpecialTest, DominatedLineIsEliminatedInTheFirstPass) {
  SetMatchpointMode(ctx);
  // The second is the first made worse on mask 1.
  list = LinesWithValues(ctx, {{2, 2, 2, 2, 2, 2, 2, 2},
                               {2, 1, 2, 2, 2, 2, 2, 2},
                               {3, 1, 1, 1, 1, 1, 1, 1}});
  const std::vector<Strategy*> made = LinesOf(list);
  EXPECT_TRUE(DominatedBy(ctx, *made[1], *made[0], list));
  EXPECT_FALSE(DominatedBy(ctx, *made[0], *made[1], list));
  EXPECT_EQ(ReferenceStrategy(ctx), made[0]);  // the opponent that refuted it
  EliminateDominated(ctx, list);
  EXPECT_EQ(made[0]->eliminated, 0);
  EXPECT_EQ(made[1]->eliminated, 1);
  EXPECT_EQ(made[2]->eliminated, 1);
}

TEST_F(SpecialTest, LineThatLosesToAllIsEliminatedWithoutBeingDominated) {
  SetMatchpointMode(ctx);
  // The first loses to each other line (by 11, 4 and 2); the other three
  // beat one another in a ring.
  list = LinesWithValues(ctx, {{2, 3, 2, 0, 3, 0, 2, 3},
                               {3, 3, 1, 0, 2, 3, 3, 3},
                               {0, 3, 2, 1, 3, 3, 2, 0},
                               {2, 3, 2, 2, 0, 2, 2, 1}});
  const std::vector<Strategy*> made = LinesOf(list);
  for (std::size_t r = 1; r < made.size(); ++r)
    EXPECT_FALSE(DominatedBy(ctx, *made[0], *made[r], list)) << r;
  EXPECT_TRUE(LosesToAll(ctx, *made[0], list));
  EXPECT_FALSE(LosesToAll(ctx, *made[1], list));
  EliminateDominated(ctx, list);
  EXPECT_EQ(made[0]->eliminated, 1);
  for (std::size_t i = 1; i < made.size(); ++i) EXPECT_EQ(made[i]->eliminated, 0) << i;
}

TEST_F(SpecialTest, BeatCycleEndsAfterItsReports) {
  SetMatchpointMode(ctx);
  list = LinesWithValues(ctx, {{1, 1, 1, 1, 1, 1, 1, 1}, {2, 2, 2, 2, 2, 2, 2, 2}});
  const std::vector<Strategy*> made = LinesOf(list);
  // No beaters at all.
  EXPECT_EQ(BuildBeatCycle(ctx, list), nullptr);
  EXPECT_EQ(Reports(), (std::vector<std::string>(
                           2, "onverwacht: hier hoort geen maximale strategy te bestaan.")));
  Reports().clear();

  // The second's beater is eliminated and nothing remaining beats it.
  made[1]->beater = made[0];
  made[0]->beater = made[1];
  made[0]->eliminated = 1;
  EXPECT_EQ(BuildBeatCycle(ctx, list), nullptr);
  EXPECT_EQ(Reports(), (std::vector<std::string>{"Geen winner gevonden die niet gedomineerd wordt"}));
}

TEST_F(SpecialTest, CycleWalksStopOnABrokenChain) {
  SetMatchpointMode(ctx);
  list = LinesWithValues(ctx, {{1, 1, 1, 1, 1, 1, 1, 1},
                               {2, 2, 2, 2, 2, 2, 2, 2},
                               {3, 3, 3, 3, 3, 3, 3, 3}});
  const std::vector<Strategy*> made = LinesOf(list);
  // 0 leads into the loop 1 <-> 2, which never comes back to 0.
  made[0]->beater = made[1];
  made[1]->beater = made[2];
  made[2]->beater = made[1];
  EXPECT_TRUE(InCycle(*made[2], *made[0], 4));
  EXPECT_FALSE(InCycle(*made[0], *made[1], 4));
  EXPECT_FALSE(InsertIntoCycle(ctx, *made[0], *made[1], 4));
  made[2]->beater = nullptr;
  EXPECT_FALSE(InCycle(*made[0], *made[1], 4));
  EXPECT_FALSE(InsertIntoCycle(ctx, *made[0], *made[1], 4));
}

TEST_F(SpecialTest, UnbeatenMatchMax) {
  SetMatchpointMode(ctx);
  list = LinesWithValues(ctx, {{1, 1, 1, 1, 1, 1, 1, 1}, {2, 2, 2, 2, 2, 2, 2, 2}});
  for (Strategy* s = list; s; s = s->next) {
    s->goals = mem::New<GoalTotals>(ctx.memory);
    ComputeGoalTotals(ctx, s->layouts, *s->goals);
  }
  const std::vector<Strategy*> made = LinesOf(list);
  made[0]->beater = made[1];
  EXPECT_TRUE(UnbeatenMatchMax(list, 200));
  EXPECT_FALSE(UnbeatenMatchMax(list, 100));
  made[0]->beater = nullptr;
  EXPECT_FALSE(UnbeatenMatchMax(list, 200));
}

}  // namespace
