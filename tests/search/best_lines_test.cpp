// The best-lines search drops the strategies that a line found beats
// whatever they become (and, where asked, those that cannot reach the floor
// of the best totals): the record must be the plain search's. Where every line
// does not fit in the budget it answers instead of the plain search, and the
// matchpoint and IMP analyses answer with its lines and a note.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layouts/masks.h"
#include "search/analysis.h"
#include "search/analysis_records.h"
#include "strategy/best_lines.h"
#include "strategy/evaluate.h"
#include "strategy/strategy_test_support.h"

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

struct Outcome {
  std::string record;
  bool complete = false;
  bool bestLinesOnly = false;
  bool comparisonLeftOut = false;
  std::uint64_t dropped = 0;
};

Outcome Analyse(const Problem& problem, int threads, BestLines when, std::size_t budget = 0,
                bool belowFloorGoes = false) {
  AnalysisContext ctx;
  ctx.threads = threads;
  ctx.bestLines = when;
  ctx.belowFloorGoes = belowFloorGoes;
  if (budget) ctx.memory.SetLimit(budget);
  AnalysisResult result = RunAnalysis(ctx, problem);
  Outcome outcome;
  outcome.record = RecordText(ctx, problem, result);
  outcome.complete = result.complete;
  outcome.bestLinesOnly = result.bestLinesOnly;
  outcome.comparisonLeftOut = result.comparisonLeftOut;
  outcome.dropped = ctx.boundedStrategies;
  ReleaseResult(ctx, result);
  EXPECT_EQ(ctx.memory.Held(), 0u);
  EXPECT_EQ(ctx.reports.Count(), 0);
  return outcome;
}

TEST(BestLinesTest, TheBestLinesSearchGivesThePlainRecord) {
  // Holdings where the floor drops most strategies (KT5 - 863: 29 lines to
  // 1), where a whole lead goes, with known counts, placed cards, lengths
  // and limited entries.
  std::vector<Problem> problems = {
      MakeProblem("KT5", "863"), MakeProblem("K2", "QT86"), MakeProblem("AQ64", "J97"), MakeProblem("84", "KT6"),
      MakeProblem("AJ8", "KT"),  MakeProblem("KJ7", "9"),   MakeProblem("T", "K864"),   MakeProblem("AQ9", "JT"),
      MakeProblem("AT9", "Q2", Scoring::kStandard, 2, 3),
  };
  problems.push_back(MakeProblem("KT5", "863"));
  problems.back().conditions.westLengths = 0x1C;  // West holds 2 to 4
  problems.push_back(MakeProblem("K9", "QT86"));
  problems.back().conditions.eastHas = "J";
  problems.push_back(MakeProblem("K2", "QT86"));
  problems.back().entries = EntryLimits{1, 2, kNorth};
  // Dropping what a line found beats whatever it becomes, and that and
  // what reaches no element of the floor.
  std::uint64_t dropped[2] = {};
  for (const Problem& problem : problems) {
    const std::string plain = Analyse(problem, 1, BestLines::kNever).record;
    ASSERT_FALSE(plain.empty());
    for (int threads : {1, 3}) {
      for (const bool belowFloorGoes : {false, true}) {
        const Outcome best = Analyse(problem, threads, BestLines::kAlways, 0, belowFloorGoes);
        EXPECT_TRUE(best.bestLinesOnly);
        EXPECT_EQ(best.record, plain) << problem.north << " - " << problem.south << ", " << threads
                                      << " threads" << (belowFloorGoes ? ", below the floor too" : "");
        dropped[belowFloorGoes] += best.dropped;
      }
    }
  }
  EXPECT_GT(dropped[0], 0u);
  EXPECT_GE(dropped[1], dropped[0]);
}

// The standard record with the note below the results table.
std::string WithNote(std::string record, const std::string& note) {
  const std::size_t max = record.find("\n max");
  const std::size_t end = record.find('\n', max + 1);
  return record.insert(end + 1, note + "\n");
}

TEST(BestLinesTest, WhereEveryLineDoesNotFitTheBestLinesAnswer) {
  // Every line of A963 - KJ7 takes about 20 MiB, its best lines far less.
  const std::size_t budget = 2 * kMiB;
  const Problem standard = MakeProblem("A963", "KJ7");
  const std::string plain = Analyse(standard, 4, BestLines::kNever).record;

  const Outcome best = Analyse(standard, 4, BestLines::kWhereAllDoNotFit, budget);
  EXPECT_TRUE(best.complete);
  EXPECT_TRUE(best.bestLinesOnly);  // every line did not fit
  EXPECT_FALSE(best.comparisonLeftOut);
  EXPECT_EQ(best.record, plain);

  const Outcome mp = Analyse(MakeProblem("A963", "KJ7", Scoring::kMatchpoint), 4, BestLines::kWhereAllDoNotFit, budget);
  EXPECT_TRUE(mp.complete);
  EXPECT_TRUE(mp.comparisonLeftOut);
  EXPECT_EQ(mp.record, WithNote(plain, "The matchpoint comparison needs every line: left out for lack of memory."));

  const Problem impProblem = MakeProblem("A963", "KJ7", Scoring::kImp);
  const Outcome imp = Analyse(impProblem, 4, BestLines::kWhereAllDoNotFit, budget);
  EXPECT_TRUE(imp.complete);
  EXPECT_TRUE(imp.comparisonLeftOut);
  std::string expected = WithNote(plain, "The IMP comparison needs every line: left out for lack of memory.");
  expected.insert(expected.find("\n\nGoal") + 1, "Contract: 4S\nTricks needed: 3\n");
  EXPECT_EQ(imp.record, expected);
}

// The floor test on a line's own values: it reaches the floor made of its
// own totals (a tie keeps it), not one above them all; above all but one
// element, it reaches it by that element, but never by a goal where it and
// the floor are at 0.
TEST(BestLinesTest, TheFloorTestKeepsTiesAndNoTieAtZero) {
  StrategyContext ctx;
  SetUpLayouts(ctx, "KJ75", 0, 0);  // sixteen layouts
  Strategy* line = MakeStrategy(ctx, {3, 1, 2, 2, 0, 3, 1, 2, 3, 3, 2, 1, 2, 3, 1, 2});
  GoalTotals totals;
  ComputeGoalTotals(ctx, *line, totals);
  const FloorTest test(ctx);
  BestFloor floor;
  for (int e = 0; e <= 10; ++e) floor.element[e] = totals.element[e];
  EXPECT_TRUE(test.Reaches(line->values, floor));
  BestFloor above;
  for (int e = 0; e <= 10; ++e) above.element[e] = totals.element[e] + 1;
  EXPECT_FALSE(test.Reaches(line->values, above));
  for (int e = 0; e <= 10; ++e) {
    BestFloor one = above;
    one.element[e] = totals.element[e];
    EXPECT_EQ(test.Reaches(line->values, one), e == 0 || totals.element[e] > 0) << "element " << e;
  }
  ReleaseStrategyList(ctx, line);
  DisposeSpareNodes(ctx);
}

// A line beats every line below a bound only where the evaluation's
// comparison cannot find them equal at a goal that is neither sure nor
// hopeless (where it would ask for the same successes).
TEST(BestLinesTest, ALineBeatsEveryLineBelowABoundOnlyWhereNoGoalTies) {
  constexpr std::int32_t kTotal = 100;
  struct Case {
    GoalTotals line, bound;
    bool beats;
  };
  // Element 0, then goals 1, 2, 3 (the others hopeless in both).
  const Case cases[] = {
      {{{250, 100, 90, 60}}, {{240, 100, 80, 50}}, true},   // equal only where sure
      {{{250, 100, 90, 60}}, {{250, 100, 80, 50}}, false},  // no more expected tricks
      {{{250, 100, 90, 60}}, {{240, 100, 90, 50}}, false},  // equal at goal 2
      {{{250, 95, 90, 60}}, {{240, 95, 80, 50}}, false},    // equal at goal 1, not sure
      {{{250, 100, 90, 60}}, {{240, 100, 95, 50}}, false},  // below at goal 2
      {{{250, 100, 90, 0}}, {{240, 100, 80, 0}}, true},     // equal where hopeless
      {{{250, 100, 90, 60}}, {{240, 100, 80, 0}}, true},    // the bound hopeless at goal 3
  };
  for (const Case& c : cases)
    EXPECT_EQ(BeatsEveryLineBelow(c.line, c.bound, kTotal), c.beats)
        << c.line.element[0] << " " << c.line.element[1] << " " << c.line.element[2] << " " << c.line.element[3]
        << " / " << c.bound.element[0] << " " << c.bound.element[1] << " " << c.bound.element[2] << " "
        << c.bound.element[3];
}

}  // namespace
