// What the tables, the panel and the analysis file show under conditions:
// the impossible layouts are gone, the probabilities are conditional, and
// the record carries the summary line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cards/deal.h"
#include "cards/play.h"
#include "layouts/layout_table.h"
#include "layouts/length_set.h"
#include "platform/text_output.h"
#include "search/analysis.h"
#include "test_support.h"
#include "ui/analysis_file.h"
#include "ui/panel.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

class ConditionedRecordTest : public ConsoleTest {
 protected:
  void TearDown() override {
    ReleaseResult(ctx, result_);
    ConsoleTest::TearDown();
  }

  std::string Record(const Problem& problem) {
    problem_ = problem;
    result_ = RunAnalysis(ctx, problem_);
    EXPECT_TRUE(result_.complete);
    StringOut out("\n");
    WriteAnalysisRecord(ctx, out, RecordOptions{true, true, false, false}, problem_, result_);
    return out.Text();
  }

  Problem problem_;
  AnalysisResult result_;
};

Problem Combination(const char* north, const char* south) {
  Problem problem;
  problem.north = north;
  problem.south = south;
  return problem;
}

TEST_F(ConditionedRecordTest, RecordCarriesTheSummaryAndOnlyThePossibleClasses) {
  Problem problem = Combination("AKQ2", "543");
  ASSERT_TRUE(ParseLengthSet("3", problem.conditions.westLengths));
  // Of the 20 layouts with three cards each, the classes by West's honours
  // (the 9 and below are small): none 4, the ten 6, the jack 6, both 4.
  EXPECT_EQ(Record(problem),
            "\nAKQ2 - 543\nConditions: West 3 cards\n\n"
            "Goal Succ prob Tricks Line\n"
            "  4  100.0000%        [A]\n"
            " max           4.0000 [A]\n\n"
            "Line   4        max\n"
            "A   100.0000%   4.0000\n\n"
            "West   - East     prob.  A\n"
            "xxx    - JTx    20.0000% 4\n"
            "Txx    - Jxx    30.0000% 4\n"
            "Jxx    - Txx    30.0000% 4\n"
            "JTx    - xxx    20.0000% 4\n\n\n" +
                std::string(42, '-') + "\n");
}

TEST_F(ConditionedRecordTest, ClassesLosingMembersShowTheWeightOfThoseLeft) {
  Problem problem = Combination("AQ2", "543");
  problem.conditions.eastHas = "K";
  problem.entries.south = 1;
  const std::vector<std::string> lines = Lines(Record(problem));
  ASSERT_GT(lines.size(), 3u);
  EXPECT_EQ(lines[1], "AQ2 - 543");
  EXPECT_EQ(lines[2], "Conditions: East has K; entries S 1");
  const auto header = std::find(lines.begin(), lines.end(), "West   - East     prob.  A");
  ASSERT_NE(header, lines.end());
  double sum = 0;
  int rows = 0;
  for (auto row = header + 1; row != lines.end() && !row->empty(); ++row, ++rows) {
    // The king is East's in every row shown.
    EXPECT_NE(row->substr(7, 8).find('K'), std::string::npos) << *row;
    EXPECT_EQ(row->substr(0, 7).find('K'), std::string::npos) << *row;
    sum += std::stod(row->substr(15, 8));
  }
  // West holds the jack, the ten, both or neither, with 0 to 4 small cards.
  EXPECT_EQ(rows, 20);
  EXPECT_NEAR(sum, 100.0, 0.001);
}

TEST_F(ConditionedRecordTest, WithoutConditionsTheRecordHasNoSummaryLine) {
  const std::vector<std::string> lines = Lines(Record(Combination("AQ2", "543")));
  ASSERT_GT(lines.size(), 3u);
  EXPECT_EQ(lines[1], "AQ2 - 543");
  EXPECT_EQ(lines[2], "");
}

TEST_F(ConditionedRecordTest, PanelCountsAndScrollsThroughThePossibleClassesOnly) {
  Problem problem = Combination("AKQ2", "543");
  ASSERT_TRUE(ParseLengthSet("3", problem.conditions.westLengths));
  Record(problem);
  LayoutPanelRecord panel;
  InitLayoutPanel(ctx, panel, result_.lineTable);
  EXPECT_EQ(panel.rows, 4);
  const char limit = SmallCardLimit(ctx);
  for (int n = 0; n < 4; ++n) EXPECT_TRUE(ClassPossible(ctx, ClassAt(ctx, n), limit)) << n;
  EXPECT_EQ(ClassText(ctx, ClassAt(ctx, 0), 15, limit), "xxx    - JTx   ");
  EXPECT_EQ(ClassText(ctx, ClassAt(ctx, 3), 15, limit), "JTx    - xxx   ");
  DrawLayoutPanel(ctx, panel);
  EXPECT_EQ(con::RowTextTrimmed(3).substr(40), "xxx    - JTx    20.0000% 4");
  EXPECT_EQ(con::RowTextTrimmed(7), "");  // four rows and no scroll marks
}

TEST_F(ConditionedRecordTest, ClassesFitTheCardsShownOnlyThroughPossibleLayouts) {
  Problem problem = Combination("AQ2", "543");
  problem.conditions.westHas = "K";
  Record(problem);
  const char limit = SmallCardLimit(ctx);
  // Everything with East: no layout of it is possible.
  EXPECT_FALSE(ClassPossible(ctx, 0, limit));
  EXPECT_FALSE(ClassConsistent(ctx, 0, limit));
  EXPECT_NE(FirstPossibleClass(ctx, limit), 0);
  EXPECT_EQ(ConsistentWeight(ctx), TotalWeight(ctx));
  // East cannot play the king: no layout is left.
  PlayCard(ctx, '2');
  PlayCard(ctx, 'K');
  EXPECT_EQ(ConsistentWeight(ctx), 0);
  PlayBackCard(ctx);
  PlayBackCard(ctx);
}

}  // namespace
