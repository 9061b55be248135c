// Two analyses in two threads at once give exactly what they give one after
// the other: nothing of an analysis lives outside its context.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "search/analysis.h"
#include "search/analysis_records.h"
#include "strategy/tables.h"

namespace {

// Everything an analysis shows, as text: the results table, the strategy x
// goal table, the layout table and (matchpoint and IMP) the payoff table.
std::string Record(const Problem& problem, int threads = 1, std::size_t markWords = 0) {
  AnalysisContext ctx;
  ctx.threads = threads;
  ctx.parallelFrom = 0;  // every cross product shared out, however small
  if (markWords) ctx.markWords = markWords;
  AnalysisResult result = RunAnalysis(ctx, problem);
  std::string text = RecordText(ctx, problem, result);
  text += " strategies " + std::to_string(result.strategiesFound) + " joins " +
          std::to_string(result.joins);
  ReleaseResult(ctx, result);
  EXPECT_EQ(ctx.memory.Held(), 0u);
  EXPECT_EQ(ctx.reports.Count(), 0);
  return text;
}

TEST(ConcurrentAnalysesTest, TwoThreadsGiveWhatOneAfterTheOtherGives) {
  // Pairs of different shapes and modes, so that the two threads' lists,
  // layouts and scoring differ all the time.
  const std::vector<std::pair<Problem, Problem>> pairs = {
      {MakeProblem("AQ64", "J97", Scoring::kStandard), MakeProblem("KJ2", "A43", Scoring::kMatchpoint)},
      {MakeProblem("AQ93", "J86", Scoring::kImp), MakeProblem("AJ8", "KT", Scoring::kStandard, 3, 1)},
      {MakeProblem("AQT86", "972", Scoring::kMatchpoint), MakeProblem("AT63", "K92", Scoring::kImp)},
  };
  for (const auto& [first, second] : pairs) {
    const std::string alone1 = Record(first);
    const std::string alone2 = Record(second);
    std::string together1, together2;
    std::thread a([&] { together1 = Record(first); });
    std::thread b([&] { together2 = Record(second); });
    a.join();
    b.join();
    EXPECT_EQ(together1, alone1) << first.north << " - " << first.south;
    EXPECT_EQ(together2, alone2) << second.north << " - " << second.south;
  }
}

TEST(ConcurrentAnalysesTest, ThreadsOfOneAnalysisChangeNothing) {
  // The subtrees after the first trick's second card, and the rows of every
  // cross product, go to whichever thread is free: the lists, their order,
  // the letters and every figure stay as one thread makes them.
  std::vector<Problem> problems = {
      MakeProblem("AQ64", "J97", Scoring::kStandard), MakeProblem("KJ2", "A43", Scoring::kMatchpoint),
      MakeProblem("AQ93", "J86", Scoring::kImp),      MakeProblem("AJ8", "KT", Scoring::kStandard, 3, 1),
      MakeProblem("K", "QT8", Scoring::kStandard),    MakeProblem("AT63", "K92", Scoring::kMatchpoint),
      MakeProblem("T", "K864", Scoring::kStandard),   MakeProblem("", "AJ864", Scoring::kImp),
  };
  // What declarer knows at the table reaches the threads' subtrees too:
  // limited entries (the first lead's hand fixed) and placed cards.
  problems.push_back(MakeProblem("AQ93", "J86", Scoring::kStandard));
  problems.back().entries = EntryLimits{1, 2, kSouth};
  problems.push_back(MakeProblem("KT2", "A943", Scoring::kMatchpoint));
  problems.back().conditions.westLengths = 0x0C;  // West holds 2 or 3
  problems.back().conditions.eastHas = "Q";
  for (const Problem& problem : problems) {
    const std::string one = Record(problem, 1);
    for (int threads : {2, 5})
      EXPECT_EQ(Record(problem, threads), one) << problem.north << " - " << problem.south << ", "
                                               << threads << " threads";
    // The marks of the rows made a round of rows at a time, not all first.
    for (int threads : {1, 3})
      EXPECT_EQ(Record(problem, threads, 1), one) << problem.north << " - " << problem.south << ", "
                                                  << threads << " threads, marks a round at a time";
  }
}

}  // namespace
