// The search against a plain solver (brute_force.h) on random combinations
// of at most five unknown cards: with random West lengths, placed cards,
// known counts, entries and starting hands, the best chance of every goal
// and the best expected tricks must be the solver's, as exact fractions.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "cards/deal.h"
#include "search/analysis.h"
#include "search/brute_force.h"

namespace {

// The sanitizer build checks fewer combinations.
#ifdef QUORVANE_SANITIZED
constexpr int kScale = 8;
#else
constexpr int kScale = 1;
#endif

std::string Describe(const brute::Problem& p) {
  std::string text = p.north + " - " + p.south + " lengths " + std::to_string(p.westLengths) +
                     " W " + p.westHas + " E " + p.eastHas + " entries " +
                     std::to_string(p.entriesNorth) + "/" + std::to_string(p.entriesSouth) +
                     " start " + std::to_string(p.start);
  return text;
}

brute::Problem RandomProblem(std::mt19937& random, bool conditions) {
  const int unknown = 2 + static_cast<int>(random() % 4);
  std::string cards = "AKQJT98765432";
  std::shuffle(cards.begin(), cards.end(), random);
  const std::string ns = cards.substr(0, static_cast<std::size_t>(13 - unknown));
  std::size_t split = random() % (ns.size() + 1);
  if (split > 9) split = 9;
  if (ns.size() - split > 9) split = ns.size() - 9;
  brute::Problem p;
  std::string out;
  for (char c : std::string("AKQJT98765432")) {
    if (ns.substr(0, split).find(c) != std::string::npos)
      p.north += c;
    else if (ns.substr(split).find(c) != std::string::npos)
      p.south += c;
    else
      out += c;
  }
  if (!conditions) return p;
  // Now and then cards known in the other suits, within the entry's limits.
  if (random() % 3 == 0) {
    p.knownWest = static_cast<int>(random() % 14);
    const int eastHigh = std::min(13, 13 - p.knownWest + 13 - unknown);
    p.knownEast = static_cast<int>(random() % static_cast<unsigned>(eastHigh + 1));
  }
  switch (random() % 5) {
    case 0:
      break;
    case 1:
      p.westLengths = 1u << (random() % (out.size() + 1));
      break;
    case 2:
      p.westLengths = 0x2AAA;
      break;  // odd
    case 3:
      p.westLengths = 0x1555;
      break;  // even
    case 4:
      p.westLengths = static_cast<std::uint32_t>(random() & 0x3FFF);
      break;
  }
  for (char c : out) {
    const auto r = random() % 8;
    if (r == 0) p.westHas += c;
    if (r == 1) p.eastHas += c;
  }
  const auto entries = [&random]() {
    const auto r = random() % 6;
    return r >= 4 ? brute::kUnlimited : static_cast<int>(r);
  };
  p.entriesNorth = entries();
  p.entriesSouth = entries();
  p.start = static_cast<int>(random() % 3) * 2 - 1;  // -1, 1, 3
  if (p.start < 0) p.start = 0;
  return p;
}

Problem EngineProblem(const brute::Problem& p) {
  Problem problem;
  problem.north = p.north;
  problem.south = p.south;
  problem.knownWest = p.knownWest;
  problem.knownEast = p.knownEast;
  problem.conditions.westLengths = static_cast<std::uint16_t>(p.westLengths);
  problem.conditions.westHas = p.westHas;
  problem.conditions.eastHas = p.eastHas;
  problem.entries.north = p.entriesNorth;
  problem.entries.south = p.entriesSouth;
  problem.entries.start = p.start;
  return problem;
}

void CrossCheck(int rounds, bool conditions, unsigned seed) {
  std::mt19937 random(seed);
  int checked = 0;
  while (checked < rounds) {
    brute::Problem p = RandomProblem(random, conditions);
    const Problem problem = EngineProblem(p);
    if (!ConditionsProblem(problem).empty()) continue;
    ++checked;
    AnalysisContext ctx;
    AnalysisResult result = RunAnalysis(ctx, problem);
    ASSERT_TRUE(result.complete) << Describe(p);
    p.smallCardLimit = SmallCardLimit(ctx);
    const brute::Result expected = brute::Solve(p);
    for (std::size_t g = 0; g <= 10; ++g)
      EXPECT_EQ(result.best[g] * expected.total, expected.best[g] * TotalWeight(ctx))
          << Describe(p) << " goal " << g;
    EXPECT_EQ(ctx.reports.Count(), 0);
    ReleaseResult(ctx, result);
  }
}

// First the solver itself: with nothing known it must find what the search
// finds today.
TEST(BruteForceCrossCheck, AgreesWithTheSearchWithoutConditions) {
  CrossCheck(16 / kScale, false, 7);
}

TEST(BruteForceCrossCheck, AgreesWithTheSearchUnderRandomConditionsAndEntries) {
  CrossCheck(120 / kScale, true, 11);
}

}  // namespace
