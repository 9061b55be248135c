// Two analyses in two threads at once give exactly what they give one after
// the other: nothing of an analysis lives outside its context.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/text_output.h"
#include "search/analysis.h"
#include "strategy/tables.h"
#include "ui/analysis_file.h"

namespace {

// Everything an analysis shows, as text: the results table, the strategy x
// goal table, the layout table and (matchpoint and IMP) the payoff table.
std::string Record(const Problem& problem, int threads = 1, std::size_t markWords = 0) {
  AnalysisContext ctx;
  ctx.threads = threads;
  ctx.parallelFrom = 0;  // every cross product shared out, however small
  if (markWords) ctx.markWords = markWords;
  AnalysisResult result = RunAnalysis(ctx, problem);
  std::string text;
  if (result.complete) {
    StringOut out("\n");
    WriteAnalysisRecord(ctx, out, RecordOptions{true, true, true, false}, problem, result);
    text = out.Text();
  }
  text += " strategies " + std::to_string(result.strategiesFound) + " joins " +
          std::to_string(result.joins);
  ReleaseResult(ctx, result);
  EXPECT_EQ(ctx.memory.Held(), 0u);
  EXPECT_EQ(ctx.reports.Count(), 0);
  return text;
}

Problem Make(const char* north, const char* south, Scoring scoring, int knownWest = 0,
             int knownEast = 0) {
  Problem p;
  p.north = north;
  p.south = south;
  p.scoring = scoring;
  p.knownWest = knownWest;
  p.knownEast = knownEast;
  if (scoring == Scoring::kImp) {
    p.contract.level = 4;
    p.contract.denomination = 3;
    p.tricksNeeded = 3;
  }
  return p;
}

TEST(ConcurrentAnalysesTest, TwoThreadsGiveWhatOneAfterTheOtherGives) {
  // Pairs of different shapes and modes, so that the two threads' lists,
  // layouts and scoring differ all the time.
  const std::vector<std::pair<Problem, Problem>> pairs = {
      {Make("AQ64", "J97", Scoring::kStandard), Make("KJ2", "A43", Scoring::kMatchpoint)},
      {Make("AQ93", "J86", Scoring::kImp), Make("AJ8", "KT", Scoring::kStandard, 3, 1)},
      {Make("AQT86", "972", Scoring::kMatchpoint), Make("AT63", "K92", Scoring::kImp)},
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
      Make("AQ64", "J97", Scoring::kStandard), Make("KJ2", "A43", Scoring::kMatchpoint),
      Make("AQ93", "J86", Scoring::kImp),      Make("AJ8", "KT", Scoring::kStandard, 3, 1),
      Make("K", "QT8", Scoring::kStandard),    Make("AT63", "K92", Scoring::kMatchpoint),
      Make("T", "K864", Scoring::kStandard),   Make("", "AJ864", Scoring::kImp),
  };
  // What declarer knows at the table reaches the threads' subtrees too:
  // limited entries (the first lead's hand fixed) and placed cards.
  problems.push_back(Make("AQ93", "J86", Scoring::kStandard));
  problems.back().entries = EntryLimits{1, 2, kSouth};
  problems.push_back(Make("KT2", "A943", Scoring::kMatchpoint));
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
