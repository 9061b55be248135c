#include "strategy/evaluate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <random>
#include <vector>

#include "hand_built_lines.h"
#include "strategy/payoff.h"

namespace {

// Masks 0..7 of the three unknown cards; weights 11, 13 x 6, 11.
const TrickRow kTwoButOne = {1, 2, 2, 2, 2, 2, 2, 2};    // E 1.89, goal 2 89%
const TrickRow kOneButEnds = {2, 1, 1, 1, 1, 1, 1, 3};   // E 1.33, goal 2 22%, goal 3 11%
const TrickRow kAllOne = {1, 1, 1, 1, 1, 1, 1, 1};
const TrickRow kAllTwo = {2, 2, 2, 2, 2, 2, 2, 2};
const TrickRow kNothing = {0, 0, 0, 0, 0, 0, 0, 0};

class EvaluateTest : public HandBuiltLinesTest {
 protected:
  void Evaluate() { EvaluateStrategies(ctx, list, best, lines, goalLines, special); }

  Strategy* WithGoals(const TrickRow& values) {
    Strategy* s = LineWithValues(ctx, values, list);
    list = s;  // owned by the fixture's list from here on
    s->goals = mem::New<GoalTotals>(ctx.memory);
    ComputeGoalTotals(ctx, s->layouts, *s->goals);
    return s;
  }

  // Each line is marked down exactly when some line beats it.
  void ExpectMarksOfComparingEveryPair(int round) {
    const std::vector<Strategy*> members = LinesOf(list);
    for (Strategy* r : members) {
      bool beaten = false;
      for (Strategy* q : members)
        if (q != r && CompareByGoals(ctx, *q, *r) == '>') beaten = true;
      EXPECT_EQ(r->maximal, beaten ? 0 : 1) << "round " << round;
    }
  }

  BestTotalsArray best{};
  LineTableArray lines{};
  GoalLinesArray goalLines{};
  std::string special;
};

TEST_F(EvaluateTest, GoalTotalsAreExactWeightSums) {
  Strategy* s = WithGoals({1, 2, 0, 1, 2, 1, 2, 3});
  const std::int32_t expected[11] = {148, 87, 50, 11, 0, 0, 0, 0, 0, 0, 0};
  for (int g = 0; g <= 10; ++g) EXPECT_EQ(s->goals->element[g], expected[g]) << g;
  // Tricks above ten count fully in the expectation; the goals stop at ten.
  Strategy* t = WithGoals({12, 12, 12, 12, 12, 12, 12, 12});
  EXPECT_EQ(t->goals->element[0], 1200);
  for (int g = 1; g <= 10; ++g) EXPECT_EQ(t->goals->element[g], 100) << g;
}

// A line given by its values alone has its totals from them, as its list
// would give them, and keeps its list waiting.
TEST_F(EvaluateTest, ALineMadeFromValuesHasTheTotalsOfItsList) {
  const TrickRow row = {1, 2, 0, 1, 2, 1, 2, 3};
  Strategy* listed = WithGoals(row);
  std::vector<std::uint8_t> values(static_cast<std::size_t>(PackedValueBytes(ctx)), kAbsent);
  for (std::size_t mask = 0; mask < row.size(); ++mask) values[mask] = static_cast<std::uint8_t>(row[mask]);
  values[5] = kAbsent;  // one layout not covered
  PlayTreeNode* tree = nullptr;
  Strategy* made = NewStrategyFromValues(ctx, '?', tree, 0, 0, list, values.data());
  ASSERT_NE(made, nullptr);
  list = made;
  ASSERT_TRUE(made->layoutsPending);
  made->goals = mem::New<GoalTotals>(ctx.memory);
  ComputeGoalTotals(ctx, *made, *made->goals);
  EXPECT_TRUE(made->layoutsPending);
  GoalTotals fromList{};
  ComputeGoalTotals(ctx, LayoutsOf(ctx, *made), fromList);
  for (int g = 0; g <= 10; ++g) {
    EXPECT_EQ(made->goals->element[g], fromList.element[g]) << g;
    // Layout 5 (weight 13, one trick) is the only difference.
    EXPECT_EQ(listed->goals->element[g] - made->goals->element[g], g == 0 ? 13 : g == 1 ? 13 : 0) << g;
  }

}

// The lettered lines have their lists made, for the tables to read; a line
// kept without a letter (best at no goal shown) keeps its list waiting.
TEST_F(EvaluateTest, OnlyTheLetteredLinesHaveTheirListsMade) {
  const auto fromValues = [&](const TrickRow& row) {
    std::vector<std::uint8_t> values(static_cast<std::size_t>(PackedValueBytes(ctx)), kAbsent);
    std::copy(row.begin(), row.end(), values.begin());
    PlayTreeNode* tree = nullptr;
    Strategy* made = NewStrategyFromValues(ctx, '?', tree, 0, 0, list, values.data());
    if (made) list = made;
    return made;
  };
  const Strategy* sure = fromValues(kAllOne);                                // best at goal 1
  const Strategy* ends = fromValues({0, 0, 0, 0, 0, 0, 0, 3});              // best at goal 3
  const Strategy* middle = fromValues({0, 2, 2, 2, 2, 2, 2, 0});            // best in expectation and goal 2
  const Strategy* unlettered = fromValues({1, 1, 1, 1, 1, 1, 0, 2});        // beaten by none, best at none
  ASSERT_TRUE(sure && ends && middle && unlettered);
  Evaluate();
  EXPECT_EQ(CountStrategies(list), 4);
  for (const Strategy* s : {sure, ends, middle}) {
    EXPECT_NE(s->letter, '?');
    EXPECT_FALSE(s->layoutsPending) << s->letter;
  }
  EXPECT_EQ(unlettered->letter, '?');
  EXPECT_TRUE(unlettered->layoutsPending);
}

// The comparisons of a long list take long: a stop raised meanwhile ends
// them, and the evaluation fills nothing.
TEST_F(EvaluateTest, AStoppedAnalysisEndsTheComparisons) {
  for (const TrickRow& row : {kTwoButOne, kAllOne}) WithGoals(row);
  volatile std::sig_atomic_t stop = 1;
  ctx.memory.SetStopFlag(&stop);
  MarkMaximal(ctx, list);
  for (Strategy* s = list; s; s = s->next) EXPECT_EQ(s->maximal, 1) << "not compared";
  SetMatchpointMode(ctx);
  EXPECT_EQ(FindUnbeaten(ctx, list), 0);
  for (Strategy* s = list; s; s = s->next) EXPECT_EQ(s->beater, nullptr);
  Evaluate();
  EXPECT_EQ(goalLines[0], "");
  EXPECT_EQ(LineOf(lines, 'A'), nullptr);
  ctx.memory.SetStopFlag(nullptr);
}

TEST_F(EvaluateTest, CompareByGoals) {
  struct Case {
    const char* what;
    TrickRow first, second;
    char expected;
  };
  const Case cases[] = {
      // Equal expectations (1000 each), the first at least as likely for
      // every goal: still never ranked.
      {"equal expected tricks", {10, 10, 10, 10, 10, 10, 10, 10}, {12, 10, 10, 10, 10, 10, 10, 8}, '|'},
      {"equal chance reached on other layouts", {0, 3, 0, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0, 0, 0}, '|'},
      {"equal chance on the same layouts", {0, 3, 0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0, 0}, '>'},
      {"equal certainty and equal zero chances agree", kAllTwo, kAllOne, '>'},
      {"better expectation, worse for one goal", kTwoButOne, kOneButEnds, '|'},
  };
  for (const Case& c : cases) {
    Strategy* first = WithGoals(c.first);
    Strategy* second = WithGoals(c.second);
    EXPECT_EQ(CompareByGoals(ctx, *first, *second), c.expected) << c.what;
    const char reverse = c.expected == '>' ? '<' : c.expected;
    EXPECT_EQ(CompareByGoals(ctx, *second, *first), reverse) << c.what << " (reversed)";
  }
  EXPECT_TRUE(Reports().empty());
}

TEST_F(EvaluateTest, SameSuccessLayouts) {
  LayoutList a = NewLayoutNode(ctx, 0, 1, NewLayoutNode(ctx, 1, 3, nullptr));
  LayoutList b = NewLayoutNode(ctx, 0, 2, NewLayoutNode(ctx, 1, 1, nullptr));
  LayoutList otherMasks = NewLayoutNode(ctx, 0, 1, NewLayoutNode(ctx, 2, 3, nullptr));
  LayoutList shorter = NewLayoutNode(ctx, 0, 1, nullptr);
  EXPECT_TRUE(SameSuccessLayouts(ctx, a, b, 1));
  EXPECT_FALSE(SameSuccessLayouts(ctx, a, b, 2));
  EXPECT_TRUE(SameSuccessLayouts(ctx, nullptr, nullptr, 1));
  EXPECT_TRUE(Reports().empty());

  EXPECT_FALSE(SameSuccessLayouts(ctx, a, otherMasks, 1));
  EXPECT_FALSE(SameSuccessLayouts(ctx, a, shorter, 1));
  EXPECT_FALSE(SameSuccessLayouts(ctx, shorter, a, 1));
  EXPECT_EQ(Reports(), (std::vector<std::string>{"Different Sets", "Different Sets", "Different Sets"}));
  for (LayoutList* l : {&a, &b, &otherMasks, &shorter}) ReleaseLayoutList(ctx, *l);
}

TEST_F(EvaluateTest, DominatedLineGoesAndLettersRunFromTheHighestGoalDown) {
  list = LinesWithValues(ctx, {kTwoButOne, kAllOne, kOneButEnds});
  const std::vector<Strategy*> made = LinesOf(list);
  Evaluate();

  // The all-ones line is dominated by the first; the other two stay in order.
  EXPECT_EQ(LinesOf(list), (std::vector<Strategy*>{made[0], made[2]}));
  EXPECT_EQ(best, (BestTotalsArray{189, 100, 89, 11, 0, 0, 0, 0, 0, 0, 0}));
  // Goal 1 is certain for every line and not shown; goal 3 comes first, so
  // its line, last in the list, is A; the line best for goal 2 and for the
  // expectation gets one letter, B.
  EXPECT_EQ(goalLines, (GoalLinesArray{"[B]", "", "[B]", "[A]", "", "", "", "", "", "", ""}));
  EXPECT_EQ(made[2]->letter, 'A');
  EXPECT_EQ(made[0]->letter, 'B');
  EXPECT_EQ(LineOf(lines, 'A'), made[2]);
  EXPECT_EQ(LineOf(lines, 'B'), made[0]);
  for (char c = 'C'; c <= 'Z'; ++c) EXPECT_EQ(LineOf(lines, c), nullptr) << c;
  EXPECT_TRUE(special.empty());
  EXPECT_TRUE(Reports().empty());
}

// Random lines, many of them equal in expectation or in some goal: the
// marks are those of comparing every pair.
TEST_F(EvaluateTest, MarkMaximalAgreesWithComparingEveryPair) {
  std::mt19937 random(20261222);
  for (int round = 0; round < 200; ++round) {
    const int count = 1 + static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) {
      TrickRow row(8);
      for (std::uint8_t& v : row) v = static_cast<std::uint8_t>(random() % 3);
      WithGoals(row);
    }
    MarkMaximal(ctx, list);
    ExpectMarksOfComparingEveryPair(round);
    ReleaseStrategyList(ctx, list);
  }
  EXPECT_TRUE(Reports().empty());
}

// Masks 1..6 weigh the same, so the lines that spread one set of values over
// them in different orders have the same goal totals and different
// successes: a long run of equal totals. Below it, lines made from such an
// order with one value lowered, beaten exactly by the run's lines that
// succeed as they do at the goals left equal, and by no other.
TEST_F(EvaluateTest, MarkMaximalFindsTheBeatersInALongRunOfEqualTotals) {
  std::mt19937 random(20261225);
  for (int round = 0; round < 20; ++round) {
    TrickRow order = {2, 1, 1, 2, 2, 3, 3, 2};
    const int runLength = 20 + static_cast<int>(random() % 40);
    for (int i = 0; i < runLength; ++i) {
      std::shuffle(order.begin() + 1, order.end() - 1, random);
      WithGoals(order);
    }
    for (int i = 0; i < 60; ++i) {
      std::shuffle(order.begin() + 1, order.end() - 1, random);
      TrickRow lowered = order;
      const std::size_t at = 1 + random() % 6;
      lowered[at] = static_cast<std::uint8_t>(lowered[at] - 1);
      if (random() % 4 == 0) lowered[random() % 2 == 0 ? 0 : 7] = 3;  // above the run at goal 3
      WithGoals(lowered);
    }
    MarkMaximal(ctx, list);
    ExpectMarksOfComparingEveryPair(round);
    ReleaseStrategyList(ctx, list);
  }
  EXPECT_TRUE(Reports().empty());
}

TEST_F(EvaluateTest, ShownGoals) {
  struct Case {
    const char* what;
    std::vector<TrickRow> rows;
    GoalLinesArray expected;
  };
  const Case cases[] = {
      {"no line takes a trick", {kNothing, kNothing}, {"[AB]", "", "", "", "", "", "", "", "", "", ""}},
      {"every line sure of two and no more", {kAllTwo, kAllTwo},
       {"[AB]", "", "[AB]", "", "", "", "", "", "", "", ""}},
      {"twelve tricks on every layout", {{12, 12, 12, 12, 12, 12, 12, 12}},
       {"[A]", "", "", "", "", "", "", "", "", "", "[A]"}},
      {"sure of one, up to three", {kAllTwo, {1, 3, 3, 3, 3, 3, 3, 3}},
       {"[A]", "", "[B]", "[A]", "", "", "", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    list = LinesWithValues(ctx, c.rows);
    Evaluate();
    EXPECT_EQ(goalLines, c.expected) << c.what;
    ReleaseStrategyList(ctx, list);
  }
}

TEST_F(EvaluateTest, EqualExpectedTricksKeepBothLines) {
  list = LinesWithValues(ctx, {{10, 10, 10, 10, 10, 10, 10, 10}, {12, 10, 10, 10, 10, 10, 10, 8}});
  Evaluate();
  EXPECT_EQ(CountStrategies(list), 2);
  EXPECT_EQ(goalLines[0], "[AB]");
  EXPECT_EQ(goalLines[10], "[A]");
}

TEST_F(EvaluateTest, LinesBeyondTheLetterSupplyShowAsStars) {
  list = LinesWithValues(ctx, std::vector<TrickRow>(27, {0, 0, 0, 0, 0, 0, 0, 1}));
  const std::vector<Strategy*> made = LinesOf(list);
  Evaluate();
  EXPECT_EQ(goalLines[1], "[ABCDEFGHIJKLMNOPQRSTUVWXY**]");
  EXPECT_EQ(goalLines[0], "[ABCDEFGHIJKLMNOPQRSTUVWXY**]");
  EXPECT_EQ(made[24]->letter, 'Y');
  EXPECT_EQ(made[25]->letter, '*');
  EXPECT_EQ(made[26]->letter, '*');
  EXPECT_EQ(LineOf(lines, 'Y'), made[24]);
  EXPECT_EQ(LineOf(lines, 'Z'), nullptr);
}

TEST_F(EvaluateTest, GoalRange) {
  struct Case {
    const char* what;
    std::vector<TrickRow> rows;
    int sure, top;
  };
  const Case cases[] = {
      {"sure of one, up to three", {kAllTwo, {1, 3, 3, 3, 3, 3, 3, 3}}, 1, 3},
      {"nothing", {kNothing}, 0, 0},
      {"certain beyond ten", {{12, 12, 12, 12, 12, 12, 12, 12}}, 10, 10},
      {"no lines", {}, 10, 0},
  };
  for (const Case& c : cases) {
    list = LinesWithValues(ctx, c.rows);
    for (Strategy* s = list; s; s = s->next) {
      s->goals = mem::New<GoalTotals>(ctx.memory);
      ComputeGoalTotals(ctx, s->layouts, *s->goals);
    }
    const GoalRangeResult range = GoalRange(ctx, list);
    EXPECT_EQ(range.sureCount, c.sure) << c.what;
    EXPECT_EQ(range.topGoal, c.top) << c.what;
    ReleaseStrategyList(ctx, list);
  }
}

TEST_F(EvaluateTest, InsertLetter) {
  struct Case {
    char letter;
    const char* text;
    const char* expected;
  };
  const Case cases[] = {{'C', "ABD*", "ABCD*"}, {'*', "AB", "AB*"},  {'A', "", "A"},
                        {'B', "B", "BB"},       {'A', "*", "A*"},    {'Z', "AY**", "AYZ**"},
                        {'A', "BC", "ABC"},     {'*', "", "*"},      {'D', "ABC", "ABCD"}};
  for (const Case& c : cases)
    EXPECT_EQ(InsertLetter(ctx, c.letter, c.text), c.expected) << c.letter << " into " << c.text;
  EXPECT_TRUE(Reports().empty());

  EXPECT_EQ(InsertLetter(ctx, 'a', "AB"), "AB");
  EXPECT_EQ(InsertLetter(ctx, '?', "AB"), "AB");
  EXPECT_EQ(Reports(), (std::vector<std::string>{"wrong strategy letter", "wrong strategy letter"}));
}

TEST_F(EvaluateTest, AssignLetterServesOnlyUnletteredLinesAndStopsAtY) {
  list = LinesWithValues(ctx, {kAllOne, kAllOne, kAllOne});
  std::vector<Strategy*> made = LinesOf(list);
  char next = 'X';
  AssignLetter(*made[0], next, lines);
  AssignLetter(*made[0], next, lines);  // already lettered: nothing changes
  AssignLetter(*made[1], next, lines);
  AssignLetter(*made[2], next, lines);
  EXPECT_EQ(made[0]->letter, 'X');
  EXPECT_EQ(made[1]->letter, 'Y');
  EXPECT_EQ(made[2]->letter, '*');
  EXPECT_EQ(next, 'Z');
  EXPECT_EQ(LineOf(lines, 'X'), made[0]);
  EXPECT_EQ(LineOf(lines, 'Y'), made[1]);
  EXPECT_EQ(LineOf(lines, 'Z'), nullptr);
}

TEST_F(EvaluateTest, NoResultsWhenTheMemoryGuardIsDown) {
  list = LinesWithValues(ctx, {kTwoButOne, kOneButEnds});
  best.fill(7);
  goalLines.fill("x");
  special = "x";
  ctx.memory.SetOk(false);
  Evaluate();
  EXPECT_EQ(best, (BestTotalsArray{7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7}));
  EXPECT_EQ(goalLines[0], "x");
  EXPECT_EQ(special, "x");
  EXPECT_EQ(CountStrategies(list), 2);
  for (Strategy* s = list; s; s = s->next) EXPECT_EQ(s->letter, '?');
}

TEST_F(EvaluateTest, GoalTotalsThatCannotBeAllocatedStopTheEvaluation) {
  list = LinesWithValues(ctx, {kTwoButOne, kOneButEnds});
  DisposeSpareNodes(ctx);
  ctx.memory.SetLimit(ctx.memory.Held());
  goalLines.fill("x");
  Evaluate();
  EXPECT_FALSE(ctx.memory.Ok());
  EXPECT_EQ(goalLines[0], "x");
}

TEST_F(EvaluateTest, PruningInASpecialAnalysisKeepsTheLinesStillNeeded) {
  struct Case {
    const char* what;
    bool special;
    bool unbeatenFound;
    std::vector<int> survivors;
  };
  // Lines: 0 maximal; 1 no beater; 2 beaten, not eliminated; 3 eliminated.
  const Case cases[] = {
      {"standard", false, true, {0}},
      {"unbeaten lines found", true, true, {0, 1}},
      {"every line beaten", true, false, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    if (c.special) SetMatchpointMode(ctx); else SetStandardMode(ctx);
    list = LinesWithValues(ctx, {kAllOne, kAllOne, kAllOne, kAllOne});
    std::vector<Strategy*> made = LinesOf(list);
    for (Strategy* s : made) s->maximal = 0;
    made[0]->maximal = 1;
    made[2]->beater = made[0];
    made[3]->beater = made[1];
    made[3]->eliminated = 1;
    PruneStrategies(ctx, list, c.unbeatenFound);
    std::vector<Strategy*> expected;
    for (int i : c.survivors) expected.push_back(made[static_cast<std::size_t>(i)]);
    EXPECT_EQ(LinesOf(list), expected) << c.what;
    ReleaseStrategyList(ctx, list);
  }
}

TEST_F(EvaluateTest, AKeptLineWhoseBeaterIsPrunedPointsAtItself) {
  SetMatchpointMode(ctx);
  list = LinesWithValues(ctx, {kAllOne, kAllOne, kAllOne});
  std::vector<Strategy*> made = LinesOf(list);
  made[1]->maximal = 0;
  made[1]->eliminated = 1;
  made[1]->beater = made[2];
  made[0]->beater = made[1];  // goes
  made[2]->beater = made[0];  // stays
  PruneStrategies(ctx, list, false);
  EXPECT_EQ(LinesOf(list), (std::vector<Strategy*>{made[0], made[2]}));
  EXPECT_EQ(made[0]->beater, made[0]);
  EXPECT_EQ(made[2]->beater, made[0]);
}

}  // namespace
