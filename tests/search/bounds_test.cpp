// Strategies of declarer's later first-trick cards are bounded against the
// lines of the cards before and dropped where those better every
// completion: no record may change for it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "search/analysis.h"
#include "search/analysis_records.h"

namespace {

struct Outcome {
  std::string record;
  std::uint64_t strategies = 0, lists = 0;
};

Outcome Analyse(const Problem& problem, int threads, bool bounds) {
  AnalysisContext ctx;
  ctx.threads = threads;
  if (bounds)
    ctx.boundListsFrom = 0;  // however short the lists
  else
    ctx.boundAgainstAtMost = 0;
  AnalysisResult result = RunAnalysis(ctx, problem);
  Outcome outcome;
  outcome.record = RecordText(ctx, problem, result);
  outcome.record += " strategies " + std::to_string(result.strategiesFound);
  outcome.strategies = ctx.boundedStrategies;
  outcome.lists = ctx.boundedLists;
  ReleaseResult(ctx, result);
  EXPECT_EQ(ctx.memory.Held(), 0u);
  EXPECT_EQ(ctx.reports.Count(), 0);
  return outcome;
}

TEST(BoundsTest, DroppingWhatTheLinesBeforeBetterChangesNoRecord) {
  // Holdings where the bounds drop whole lists of a defender's card (and
  // so a whole lead) and where they drop part of a list, in the three
  // modes, with placed cards, lengths and limited entries.
  std::vector<Problem> problems = {
      MakeProblem("K", "QT86"),  MakeProblem("KT5", "86"),          MakeProblem("84", "KT6"),
      MakeProblem("T", "K864"),  MakeProblem("AJ8", "KT"),          MakeProblem("Q", "KT86", Scoring::kMatchpoint),
      MakeProblem("KT6", "85", Scoring::kMatchpoint),        MakeProblem("K8", "QT6", Scoring::kImp),
      MakeProblem("KJ7", "9", Scoring::kImp),
  };
  problems.push_back(MakeProblem("KT5", "863"));
  problems.back().conditions.westLengths = 0x1C;  // West holds 2 to 4
  problems.push_back(MakeProblem("K9", "QT86", Scoring::kMatchpoint));
  problems.back().conditions.eastHas = "J";
  problems.push_back(MakeProblem("K2", "QT86"));
  problems.back().entries = EntryLimits{1, 2, kNorth};
  std::uint64_t strategies = 0, lists = 0;
  for (const Problem& problem : problems) {
    const std::string plain = Analyse(problem, 1, false).record;
    for (int threads : {1, 3}) {
      const Outcome bounded = Analyse(problem, threads, true);
      EXPECT_EQ(bounded.record, plain) << problem.north << " - " << problem.south << ", " << threads << " threads";
      strategies += bounded.strategies;
      lists += bounded.lists;
    }
  }
  // The bounds did drop strategies, and whole lists.
  EXPECT_GT(strategies, lists);
  EXPECT_GT(lists, 0u);
}

}  // namespace
