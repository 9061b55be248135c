// The whole analysis under a budget: it never uses more than its budget,
// reports what does not fit as incomplete, and gives everything back.
#include <gtest/gtest.h>

#include <cstddef>
#include <new>
#include <string>

#include "layouts/layout_list.h"
#include "platform/memory.h"
#include "search/analysis.h"

namespace {

Problem Standard(const char* north, const char* south) {
  Problem p;
  p.north = north;
  p.south = south;
  return p;
}

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Whatever the budget, the budget's own count (which the slabs and the
// scratch are in) stays within it, and an analysis that does not fit ends
// incomplete with everything released.
TEST(AnalysisMemoryTest, AnAnalysisNeverUsesMoreThanItsBudget) {
  struct Case {
    const char* north;
    const char* south;
    std::size_t budget;
    bool complete;
  };
  const Case cases[] = {
      {"AKQ2", "543", 1 * kMiB, true},  {"AQ64", "J97", 32 * kMiB, true},
      {"K2", "QT86", 1 * kMiB, false},  {"KJ75", "9", 16 * kMiB, false},
      {"", "KJ973", 8 * kMiB, false},
      // Every line does not fit; the best lines do.
      {"A963", "KJ7", 2 * kMiB, true},
  };
  for (const Case& c : cases) {
    for (const int threads : {1, 3}) {
      SCOPED_TRACE(std::string(c.north) + " " + c.south + ", " + std::to_string(threads) + " threads");
      AnalysisContext ctx;
      ctx.threads = threads;
      ctx.memory.SetLimit(c.budget);
      AnalysisResult result = RunAnalysis(ctx, Standard(c.north, c.south));
      EXPECT_EQ(result.complete, c.complete);
      EXPECT_LE(ctx.memory.Peak(), c.budget);
      ReleaseResult(ctx, result);
      EXPECT_EQ(ctx.memory.Held(), 0u);
      EXPECT_EQ(ctx.memory.ScratchHeld(), 0u);
      EXPECT_EQ(ctx.memory.Used(), 0u) << "slabs kept";
      EXPECT_TRUE(ctx.memory.Ok());
      EXPECT_EQ(ctx.reports.Count(), 0);
    }
  }
}

// A request the system refuses (where a limit of the process lies below the
// budget) throws std::bad_alloc from wherever it was made; here the deal
// observer stands in for it.
class RefusedAllocation final : public AnalysisObserver {
 public:
  void DealReady(const AnalysisContext&) override { throw std::bad_alloc(); }
};

TEST(AnalysisMemoryTest, ARefusedAllocationEndsTheAnalysisAsTooLarge) {
  AnalysisContext ctx;
  RefusedAllocation refuse;
  AnalysisResult result;
  EXPECT_NO_THROW(result = RunAnalysis(ctx, Standard("A963", "KJ7"), &refuse));
  EXPECT_FALSE(result.complete);
  EXPECT_EQ(result.lines, nullptr);
  EXPECT_EQ(result.strategiesFound, 0);
  EXPECT_FALSE(ctx.memory.Ok());
  EXPECT_EQ(ctx.memory.Held(), 0u) << "the layouts of the deal went back";
  EXPECT_EQ(SpareNodeCount(ctx), 0);
  ReleaseResult(ctx, result);
  EXPECT_TRUE(ctx.memory.Ok());

  // The context serves the next analysis as a fresh one would.
  AnalysisContext fresh;
  AnalysisResult expected = RunAnalysis(fresh, Standard("AT63", "K92"));
  AnalysisResult next = RunAnalysis(ctx, Standard("AT63", "K92"));
  ASSERT_TRUE(next.complete);
  EXPECT_EQ(next.strategiesFound, expected.strategiesFound);
  EXPECT_EQ(next.joins, expected.joins);
  EXPECT_EQ(next.specialBest, expected.specialBest);
  ReleaseResult(ctx, next);
  ReleaseResult(fresh, expected);
  EXPECT_EQ(ctx.memory.Held(), 0u);
}

// After an analysis the scratch of its combinations goes back too: a
// context waiting for the next combination keeps nothing of the last.
TEST(AnalysisMemoryTest, ReleasingTheResultGivesBackTheScratchAndTheSlabs) {
  AnalysisContext ctx;
  AnalysisResult result = RunAnalysis(ctx, Standard("AQ64", "J97"));
  ASSERT_TRUE(result.complete);
  EXPECT_GT(ctx.memory.Peak(), ctx.memory.Held());
  ReleaseResult(ctx, result);
  EXPECT_EQ(ctx.memory.ScratchHeld(), 0u);
  EXPECT_EQ(ctx.combine.home.Bytes(), 0u);
  EXPECT_EQ(ctx.memory.Used(), 0u);
}

// The threads search the subtrees of the first trick side by side, holding
// their results at once; where they do not fit the budget that way, the
// search goes on as one thread searches it, and finishes alike.
TEST(AnalysisMemoryTest, SubtreesThatDoNotFitSideBySideAreSearchedOneAfterTheOther) {
  const Problem problem = Standard("T", "K864");
  AnalysisContext alone;
  AnalysisResult expected = RunAnalysis(alone, problem);
  ASSERT_TRUE(expected.complete);
  const std::size_t peak = alone.memory.Peak();
  // Near the plain search's peak the subtrees' results do not fit side by
  // side (they take half as much again); at three times it they do.
  for (const std::size_t budget : {peak + peak / 10, 3 * peak}) {
    AnalysisContext ctx;
    ctx.threads = 3;
    ctx.memory.SetLimit(budget);
    AnalysisResult result = RunAnalysis(ctx, problem);
    EXPECT_TRUE(result.complete) << budget << " bytes";
    EXPECT_EQ(result.strategiesFound, expected.strategiesFound);
    EXPECT_EQ(result.joins, expected.joins);
    EXPECT_EQ(result.specialBest, expected.specialBest);
    EXPECT_LE(ctx.memory.Peak(), budget);
    ReleaseResult(ctx, result);
    EXPECT_EQ(ctx.memory.Held(), 0u);
    EXPECT_EQ(ctx.memory.Used(), 0u);
    EXPECT_EQ(ctx.reports.Count(), 0);
  }
  ReleaseResult(alone, expected);
}

}  // namespace
