// quorvane-batch --scan: the combinations it takes, and records that are those
// of the same combinations read from standard input.
#include "app/batch_scan.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "app/batch.h"
#include "app/batch_combination.h"
#include "app/batch_test_support.h"

namespace {

using namespace batch_support;

long Binomial(int n, int k) {
  long result = 1;
  for (int i = 1; i <= k; ++i) result = result * (n - k + i) / i;
  return result;
}

// Each set of 13 - N ranks, split between the hands in every way that gives
// neither more than 9 cards.
long ExpectedCount(int unknown) {
  const int cards = 13 - unknown;
  long splits = 0;
  for (int north = 0; north <= cards; ++north)
    if (north <= 9 && cards - north <= 9) splits += Binomial(cards, north);
  return Binomial(13, cards) * splits;
}

TEST(ScanCombinationsTest, EveryCombinationOnceAndEachOneTheBatchCommandTakes) {
  for (int unknown = 1; unknown <= 8; ++unknown) {
    SCOPED_TRACE(unknown);
    const std::vector<ScanHands> all = ScanCombinations(unknown);
    EXPECT_EQ(static_cast<long>(all.size()), ExpectedCount(unknown));
    std::set<std::string> seen;
    for (std::size_t i = 0; i < all.size(); i += unknown <= 6 ? 97 : 1) {
      Combination combination;
      ASSERT_EQ(MakeCombination(all[i].north, all[i].south, combination), "")
          << all[i].north << " " << all[i].south;
      EXPECT_EQ(combination.north.size() + combination.south.size(),
                static_cast<std::size_t>(13 - unknown));
      EXPECT_TRUE(seen.insert(combination.Text()).second) << combination.Text();
    }
  }
  // The order of the benchmark's scan: the sets by their bits, the ace
  // lowest, and the splits by theirs, South first getting every card.
  const std::vector<ScanHands> eight = ScanCombinations(8);
  ASSERT_GE(eight.size(), 3u);
  EXPECT_EQ(eight[0].north + " " + eight[0].south, "- AKQJT");
  EXPECT_EQ(eight[1].north + " " + eight[1].south, "A KQJT");
  EXPECT_EQ(eight[2].north + " " + eight[2].south, "K AQJT");
  EXPECT_EQ(eight.back().north + " " + eight.back().south, "65432 -");
}

// The combinations of a part of the scan, each on the line of standard input
// whose number the scan gives it, the other lines blank.
std::string AsStandardInput(int unknown, int index, int count) {
  const std::vector<ScanHands> all = ScanCombinations(unknown);
  std::string input;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (i % static_cast<std::size_t>(count) == static_cast<std::size_t>(index - 1))
      input += all[i].north + " " + all[i].south;
    input += '\n';
  }
  return input;
}

TEST_F(BatchTest, ScanWritesTheRecordsOfTheSameCombinationsFromStandardInput) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    int unknown, index, count;
    std::vector<std::string> scanOnly = {};
  };
  const Case cases[] = {
      {"json", {"--json"}, 4, 7, 5000},
      {"text", {}, 8, 5, 1000},
      {"matchpoint", {"--json", "--matchpoint", "--known-west", "2"}, 7, 3, 3000},
      // The king is North-South's in some: those lines are refused.
      {"refused lines", {"--json", "--west-has", "K"}, 8, 2, 700},
      {"one at a time", {"--json", "--threads", "1"}, 6, 11, 20000, {"--jobs", "1"}},
      // Some need more than 1 MiB: they fail alone, and the next ones in the
      // same context are analysed as in a context of their own.
      {"beyond the budget", {"--json", "--memory", "1"}, 8, 633, 900, {"--jobs", "2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> scan = c.options;
    scan.insert(scan.end(), c.scanOnly.begin(), c.scanOnly.end());
    scan.insert(scan.end(), {"--scan", std::to_string(c.unknown), "--part",
                             std::to_string(c.index) + "/" + std::to_string(c.count)});
    std::vector<std::string> lines = c.options;
    lines.push_back("--stdin");
    const BatchResult scanned = Batch(scan);
    const BatchResult read = Batch(lines, AsStandardInput(c.unknown, c.index, c.count));
    EXPECT_EQ(scanned.status, read.status);
    EXPECT_EQ(scanned.err, read.err);
    EXPECT_EQ(scanned.out, read.out);
    EXPECT_FALSE(scanned.out.empty());
  }
  const BatchResult refused = Batch({"--json", "--west-has", "K", "--scan", "8", "--part", "2/700"});
  EXPECT_EQ(refused.status, kBatchUsage);
  EXPECT_NE(refused.out.find("\"status\":2,"), std::string::npos);
  const BatchResult beyond = Batch({"--json", "--memory", "1", "--scan", "8", "--part", "633/900"});
  EXPECT_EQ(beyond.status, kBatchMemory);
  EXPECT_NE(beyond.out.find("\"status\":3,"), std::string::npos);
}

TEST_F(BatchTest, ScanOptionsAreRefusedWhereTheyDoNotBelong) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"--scan", "9"}, "--scan: 9 is out of range 1..8"},
      {{"--scan", "0"}, "--scan: 0 is out of range 1..8"},
      {{"--scan", "8", "AQ", "432"}, "--scan takes no NORTH SOUTH arguments"},
      {{"--scan", "8", "--stdin"}, "--scan and --stdin cannot be used together"},
      {{"--part", "1/2", "AQJ", "432"}, "--part needs --scan"},
      {{"--jobs", "2", "AQJ", "432"}, "--jobs needs --scan"},
      {{"--scan", "8", "--part", "0/3"}, "--part: '0/3' is not a part I/K (1 <= I <= K <= 1000000)"},
      {{"--scan", "8", "--part", "4/3"}, "--part: '4/3' is not a part I/K (1 <= I <= K <= 1000000)"},
      {{"--scan", "8", "--part", "1"}, "--part: '1' is not a part I/K (1 <= I <= K <= 1000000)"},
      {{"--scan", "8", "--jobs", "0"}, "--jobs: 0 is out of range 1..256"},
      {{"--scan", "8", "--line-numbers"}, "--line-numbers needs --stdin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const BatchResult r = Batch(c.args);
    EXPECT_EQ(r.status, kBatchUsage);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string("quorvane-batch: ") + c.message + "\n");
  }
  // One combination a call for a caller in the process.
  std::string json, message;
  EXPECT_EQ(BatchJson({"--scan", "8"}, json, message), kBatchUsage);
  EXPECT_EQ(message, "--scan cannot be used here: give NORTH and SOUTH");
}

TEST_F(BatchTest, AFailedWriteEndsTheScan) {
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  const BatchResult r = BatchTo(full, {"--json", "--scan", "8", "--part", "1/50"});
  std::fclose(full);
  EXPECT_EQ(r.status, kBatchWrite);
  EXPECT_EQ(r.err, "quorvane-batch: write error: No space left on device\n");
}

}  // namespace
