// A line's words say where it uses an entry, and a line without a lead says so.
#include <gtest/gtest.h>

#include <string>

#include "search/analysis.h"
#include "strategy/describe.h"

namespace {

std::string DescribeFirstLine(const char* north, const char* south, int entriesSouth, Seat start) {
  AnalysisContext ctx;
  Problem problem;
  problem.north = north;
  problem.south = south;
  problem.entries.south = entriesSouth;
  problem.entries.start = start;
  AnalysisResult result = RunAnalysis(ctx, problem);
  const Strategy* line = LineOf(result.lineTable, 'A');
  std::string text = line ? DescribeLineText(ctx, *line, 0) : "";
  EXPECT_EQ(ctx.reports.Count(), 0);
  ReleaseResult(ctx, result);
  return text;
}

TEST(DescribeEntries, EveryLeadThatUsesAnEntrySaysSo) {
  // Starting in North both finesses are led from South with an entry each.
  const std::string twice = DescribeFirstLine("AQJ", "432", 2, kNorth);
  EXPECT_EQ(twice,
            "Enter South, lead low and finesse the queen, then enter South, lead low and finesse the jack. If "
            "the jack loses, enter North and cash the ace.");
  // With entries unlimited nothing is said of them.
  const std::string free = DescribeFirstLine("AQJ", "432", kUnlimitedEntries, kNone);
  EXPECT_EQ(free.find("nter"), std::string::npos) << free;
}

TEST(DescribeEntries, LineWithoutALeadSaysThatThereIsNone) {
  EXPECT_EQ(DescribeFirstLine("", "AKQJT", 0, kNorth),
            "No lead: declarer cannot reach a hand that holds the suit.");
}

}  // namespace
