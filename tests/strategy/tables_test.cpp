/*
 * Checks the printed tables character by character: the results table, the goal table per line,
 * and the payoff table between pairs of lines. Some tests evaluate hand-made trick rows first and
 * print what comes out, while others set the totals, letters or line slots by hand so that one
 * formatting case stands alone. The writers read the fixture's shared members, so these must be
 * filled before a table is written.
 */
#include "strategy/tables.h"

#include <gtest/gtest.h>

#include "hand_built_lines.h"
#include "strategy/evaluate.h"

namespace {

// Masks 0 and 7 weigh 11 of 100 and the six between weigh 13 each, so this row gives 1 * 0.11 + 2
// * 0.89 = 1.89.
const TrickRow kTwoButOne = {1, 2, 2, 2, 2, 2, 2, 2};   // E 1.89, goal 2 89%
const TrickRow kOneButEnds = {2, 1, 1, 1, 1, 1, 1, 3};  // E 1.33, goal 2 22%, goal 3 11%

class TablesTest : public HandBuiltLinesTest {
 protected:
  // Prints the members as they stand into a fresh buffer, so one test can print the same results
  // at two widths.
  std::string Results(int width) {
    StringOut out("\n");
    WriteResultsTable(ctx, out, best, goalLines, special, width);
    return out.Text();
  }

  // Slot 0 holds the best expected tricks in hundredths, and slot g the best chance of at least g
  // tricks in percent.
  BestTotalsArray best{};
  // The slot decides the letter, 0 for A and 1 for B; slots left null by this initialisation have
  // no row or column.
  LineTableArray lines{};
  // Indexed like best: slot 0 has the letters for the max row, slot g those for goal g.
  GoalLinesArray goalLines{};
  std::string special;
};

TEST_F(TablesTest, ResultsTableOfAnEvaluation) {
  // Letters do not follow list order: the second row comes out as A, being the one that can reach
  // goal 3.
  list = LinesWithValues(ctx, {kTwoButOne, kOneButEnds});
  EvaluateStrategies(ctx, list, best, lines, goalLines, special);
  EXPECT_EQ(Results(kScreenLineWidth),
            "Goal Succ prob Tricks Line\n"
            "  3   11.0000%        [A]\n"
            "  2   89.0000%        [B]\n"
            " max           1.8900 [B]\n");
}

TEST_F(TablesTest, ResultsTableWithoutShownGoalsHasTheGoalZeroLine) {
  best = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // The goal 0 row shows [A] even though slot 0 says [AB]; only the max row takes its letters from
  // there.
  goalLines = {"[AB]", "", "", "", "", "", "", "", "", "", ""};
  EXPECT_EQ(Results(kScreenLineWidth),
            "Goal Succ prob Tricks Line\n"
            "  0  100.0000%        [A]\n"
            " max           0.0000 [AB]\n");
}

TEST_F(TablesTest, CertainGoalFillsTheWholeField) {
  // Goal 1 is certain too but gets no row, since goal 2 already covers it.
  best = {200, 100, 100, 0, 0, 0, 0, 0, 0, 0, 0};
  goalLines = {"[AB]", "", "[AB]", "", "", "", "", "", "", "", ""};
  EXPECT_EQ(Results(kScreenLineWidth),
            "Goal Succ prob Tricks Line\n"
            "  2  100.0000%        [AB]\n"
            " max           2.0000 [AB]\n");
}

TEST_F(TablesTest, LetterTextsAreCutOnTheScreenOnly) {
  best = {162, 100, 62, 0, 0, 0, 0, 0, 0, 0, 0};
  goalLines = {"[ABCDEFGHIJKLMNOP]", "", "[ABCDEFGHIJKLMNOP]", "", "", "", "", "", "", "", ""};
  // The screen keeps 15 characters of the text, the opening bracket and 14 letters, so the closing
  // bracket is lost.
  EXPECT_EQ(Results(kScreenLineWidth),
            "Goal Succ prob Tricks Line\n"
            "  2   62.0000%        [ABCDEFGHIJKLMN\n"
            " max           1.6200 [ABCDEFGHIJKLMN\n");
  EXPECT_EQ(Results(kFileLineWidth),
            "Goal Succ prob Tricks Line\n"
            "  2   62.0000%        [ABCDEFGHIJKLMNOP]\n"
            " max           1.6200 [ABCDEFGHIJKLMNOP]\n");
}

TEST_F(TablesTest, MoreThanTwentyFiveLinesOnScreenAndInTheFile) {
  // All 27 lines tie, taking one trick on mask 7 only. Letters stop at Y, the 25th, and the other
  // two lines each show as an asterisk.
  list = LinesWithValues(ctx, std::vector<TrickRow>(27, {0, 0, 0, 0, 0, 0, 0, 1}));
  EvaluateStrategies(ctx, list, best, lines, goalLines, special);
  EXPECT_EQ(Results(kScreenLineWidth),
            "Goal Succ prob Tricks Line\n"
            "  1   11.0000%        [ABCDEFGHIJKLMN\n"
            " max           0.1100 [ABCDEFGHIJKLMN\n");
  EXPECT_EQ(Results(kFileLineWidth),
            "Goal Succ prob Tricks Line\n"
            "  1   11.0000%        [ABCDEFGHIJKLMNOPQRSTUVWXY**]\n"
            " max           0.1100 [ABCDEFGHIJKLMNOPQRSTUVWXY**]\n");
}

TEST_F(TablesTest, SpecialBestLineForms) {
  struct Case {
    bool imp;
    const char* specialBest;
    const char* lastLines;
  };
  // A special text equal to the max letters merges both rows, an empty one reports that none
  // exists, and other letters get their own row, cut to the width. The cycle is printed whole on a
  // line of its own.
  const Case cases[] = {
      {false, "[B]", "max & mp-best  1.8900 [B]\n"},
      {true, "[B]", "max & imp-best 1.8900 [B]\n"},
      {false, "", " max           1.8900 [B]\n mp-best does not exist !!\n"},
      {true, "", " max           1.8900 [B]\n imp-best does not exist !!\n"},
      {false, "[AC]", " max           1.8900 [B]\n mp-best              [AC]\n"},
      {true, "[ABCDEFGHIJKLMNOP]", " max           1.8900 [B]\n imp-best             [ABCDEFGHIJKLMN\n"},
      {false, "A<C<B<D<E<F<G<H<A",
       " max           1.8900 [B]\n mp-best does not exist: \n   A<C<B<D<E<F<G<H<A\n"},
  };
  // The total is that of one line, B, not the sum of the goal chances: 100 + 89 + 11 would be 200,
  // but goal 3 belongs to A.
  best = {189, 100, 89, 11, 0, 0, 0, 0, 0, 0, 0};
  goalLines = {"[B]", "", "[B]", "[A]", "", "", "", "", "", "", ""};
  for (const Case& c : cases) {
    // The mode only changes the label here, as every figure comes from the arrays set above.
    if (c.imp) SetImpMode(ctx, Contract{}, 0); else SetMatchpointMode(ctx);
    special = c.specialBest;
    EXPECT_EQ(Results(kScreenLineWidth),
              std::string("Goal Succ prob Tricks Line\n"
                          "  3   11.0000%        [A]\n"
                          "  2   89.0000%        [B]\n") +
                  c.lastLines)
        << c.specialBest << (c.imp ? " imp" : " mp");
  }
}

TEST_F(TablesTest, StrategyGoalTable) {
  list = LinesWithValues(ctx, {kTwoButOne, kOneButEnds});
  EvaluateStrategies(ctx, list, best, lines, goalLines, special);
  StringOut out("\n");
  // Goal 1 has no column because both lines always reach it. A makes goal 2 on masks 0 and 7,
  // hence 22%.
  WriteStrategyGoalTable(ctx, out, lines, goalLines);
  EXPECT_EQ(out.Text(),
            "Line   3         2        max\n"
            "A    11.0000%  22.0000%   1.3300\n"
            "B     0.0000%  89.0000%   1.8900\n");
}

TEST_F(TablesTest, PayoffTables) {
  // A gains on masks 0 and 7 (weight 11 each) and loses on the six others.
  list = LinesWithValues(ctx, {kOneButEnds, kTwoButOne});
  // The slots are filled without an evaluation, so here the letters do follow list order.
  lines[0] = list;
  lines[1] = list->next;
  struct Case {
    bool imp;
    const char* expected;
  };
  // IMPs, three no-trump needing two tricks from the suit: +10 on mask 0,
  // -10 on each of the six middle masks, +1 on mask 7: -659 / 100.
  const Case cases[] = {
      {false,
       "Payoff table:\n"
       "      A       B \n"
       "A     0.00% -56.00%\n"
       "B    56.00%   0.00%\n"},
      {true,
       "Payoff table:\n"
       "      A       B \n"
       "A    0.0000 -6.5900\n"
       "B    6.5900  0.0000\n"},
  };
  for (const Case& c : cases) {
    if (c.imp) {
      Contract threeNoTrump;
      threeNoTrump.level = 3;
      threeNoTrump.denomination = 4;
      // The 2 is the number of tricks the contract needs from this suit, so on mask 0 A makes it
      // and B fails.
      SetImpMode(ctx, threeNoTrump, 2);
    } else {
      SetMatchpointMode(ctx);
    }
    StringOut out("\n");
    WritePayoffTable(ctx, out, lines);
    EXPECT_EQ(out.Text(), c.expected);
  }
  EXPECT_TRUE(Reports().empty());
}

TEST_F(TablesTest, TablesSkipEmptyLetterSlots) {
  list = LinesWithValues(ctx, {kOneButEnds, kTwoButOne});
  lines[0] = list;
  // Slot 1 stays null, and the second line keeps the letter C of its slot instead of moving up to
  // B.
  lines[2] = list->next;  // no B
  SetMatchpointMode(ctx);
  StringOut out("\n");
  WritePayoffTable(ctx, out, lines);
  EXPECT_EQ(out.Text(),
            "Payoff table:\n"
            "      A       C \n"
            "A     0.00% -56.00%\n"
            "C    56.00%   0.00%\n");
}

}  // namespace
