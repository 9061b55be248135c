// Every branch of each described line, on every layout: the tree followed
// takes the tricks of the layout table, and so does the play the words tell,
// cashing the winners where they say so or say no more.
#include "strategy/line_check.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "search/analysis.h"
#include "strategy/describe.h"

namespace {

struct Sample {
  std::string north, south;
  int entriesSouth = kUnlimitedEntries;
  Seat start = kNone;
};

// Textbook holdings, some with limited entries, and random ones.
std::vector<Sample> Samples() {
  std::vector<Sample> samples = {{"AKJ32", "7654"},  {"AKQT", "5432"}, {"KQ", "AJ432", 0, kNorth},
                                 {"AQ92", "J43"},    {"KJT", "432"},   {"AJT", "432"},
                                 {"AKJ9", "8765"},   {"KQ952", "6"},   {"AQJ", "432", 2, kNorth},
                                 {"Q32", "A54"},     {"K32", "654"},   {"AKT32", "654"},
                                 // After West shows out East's small cards are no longer alike.
                                 {"83", "AQJT962"}};
  std::mt19937 random(33);
  while (samples.size() < 40) {
    const int total = std::uniform_int_distribution<int>(5, 10)(random);
    std::string deck(kRanks);
    std::shuffle(deck.begin(), deck.end(), random);
    const int north = std::uniform_int_distribution<int>(1, total - 1)(random);
    Sample s;
    for (char card : kRanks) {
      const auto at = static_cast<int>(deck.find(card));
      if (at < north) s.north += card;
      else if (at < total) s.south += card;
    }
    if (samples.size() % 4 == 0) {
      s.entriesSouth = 1;
      s.start = kNorth;
    }
    samples.push_back(s);
  }
  return samples;
}

TEST(LineCheck, TheTreeAndTheWordsTakeTheTableTricks) {
  int layouts = 0, lines = 0;
  for (const Sample& sample : Samples()) {
    SCOPED_TRACE(sample.north + " - " + sample.south);
    AnalysisContext ctx;
    Problem problem;
    problem.north = sample.north;
    problem.south = sample.south;
    problem.entries.south = sample.entriesSouth;
    problem.entries.start = sample.start;
    AnalysisResult result = RunAnalysis(ctx, problem);
    ASSERT_TRUE(result.complete);
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      const Strategy* line = LineOf(result.lineTable, letter);
      if (!line || !(CardIn(line->card, ctx.hands[kNorth].holding) || CardIn(line->card, ctx.hands[kSouth].holding)))
        continue;
      SCOPED_TRACE(letter);
      const std::vector<LayoutHands> inPlay = LayoutsInPlay(ctx, *line);
      for (LayoutList node = LayoutsOf(ctx, *line); node; node = node->next)
        for (const LayoutHands& layout : inPlay) {
          if (layout.mask != node->mask) continue;
          ++layouts;
          EXPECT_EQ(TreeTricks(ctx, line->card, line->tree, layout), node->value)
              << "West " << layout.west << ", East " << layout.east;
        }
      ++lines;
      for (const WordsMiss& miss : WordsMisses(ctx, *line))
        ADD_FAILURE() << "West " << miss.west << ", East " << miss.east << ": the words take " << miss.words
                      << ", the table " << miss.table << "\n" << DescribeLineText(ctx, *line, 0);
    }
    EXPECT_EQ(ctx.reports.Count(), 0);
    ReleaseResult(ctx, result);
  }
  EXPECT_GT(layouts, 1000);
  EXPECT_GT(lines, 40);
}

// Cashing alone, where a finesse or an overtake takes more: the measure
// that tells the words to say them.
TEST(LineCheck, CashingFallsShortOfAFinesseAfterAShowOutAndOfAnOvertake) {
  struct Case {
    Sample deal;
    std::string west, east;  // the layout
    int cashing, line;
  };
  const Case cases[] = {
      // West holds all four: the jack is finessed after East shows out.
      {{"AKJ32", "7654"}, "QT98", "", 3, 4},
      // With no entry to South the ace must overtake the queen.
      {{"KQ", "AJ432", 0, kNorth}, "T98", "765", 2, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deal.north + " - " + c.deal.south);
    AnalysisContext ctx;
    Problem problem;
    problem.north = c.deal.north;
    problem.south = c.deal.south;
    problem.entries.south = c.deal.entriesSouth;
    problem.entries.start = c.deal.start;
    AnalysisResult result = RunAnalysis(ctx, problem);
    ASSERT_TRUE(result.complete);
    const Strategy* line = LineOf(result.lineTable, 'A');
    ASSERT_NE(line, nullptr);
    bool found = false;
    for (const LayoutHands& layout : LayoutsInPlay(ctx, *line)) {
      if (layout.west != c.west || layout.east != c.east) continue;
      found = true;
      EXPECT_EQ(CashingTricks(ctx, layout), c.cashing);
      EXPECT_EQ(TreeTricks(ctx, line->card, line->tree, layout), c.line);
    }
    EXPECT_TRUE(found);
    EXPECT_FALSE(CashingIsEnough(ctx, *line, std::string(1, line->card)));
    ReleaseResult(ctx, result);
  }
}

}  // namespace
