// An analysis whose stop flag is raised while it runs ends at once, as
// stopped and not complete, gives back everything it built, and leaves the
// context fit for the next one.
#include <gtest/gtest.h>

#include <csignal>

#include "search/analysis.h"

namespace {

// Raises the flag once the deal is set up, as Ctrl+C during the search would.
class RaiseWhenReady final : public AnalysisObserver {
 public:
  explicit RaiseWhenReady(volatile std::sig_atomic_t& flag) : flag_(flag) {}
  void DealReady(const AnalysisContext&) override { flag_ = 1; }

 private:
  volatile std::sig_atomic_t& flag_;
};

TEST(AnalysisStopTest, RaisedFlagStopsTheSearchAndTheNextAnalysisRunsWhole) {
  AnalysisContext ctx;
  volatile std::sig_atomic_t flag = 0;
  ctx.memory.SetStopFlag(&flag);
  Problem problem;
  problem.north = "A963";
  problem.south = "KJ7";
  RaiseWhenReady raise(flag);
  AnalysisResult stopped = RunAnalysis(ctx, problem, &raise);
  EXPECT_TRUE(stopped.stopped);
  EXPECT_FALSE(stopped.complete);
  // The search tried no more cards once the flag was up: nowhere near the
  // 4,380,669 joins of the whole search.
  EXPECT_LT(stopped.joins, 1000u);
  ReleaseResult(ctx, stopped);
  EXPECT_EQ(ctx.memory.Held(), 0u);

  flag = 0;
  problem.north = "AKQ2";
  problem.south = "543";
  AnalysisResult whole = RunAnalysis(ctx, problem);
  EXPECT_FALSE(whole.stopped);
  EXPECT_TRUE(whole.complete);
  ReleaseResult(ctx, whole);
  EXPECT_EQ(ctx.reports.Count(), 0);
}

// Raises the flag at the n-th cross product the analysis shows: with threads,
// those made of the results of the subtrees searched side by side.
class RaiseAtProduct final : public CrossProgress {
 public:
  RaiseAtProduct(volatile std::sig_atomic_t& flag, int n) : flag_(flag), left_(n) {}
  void Started(std::uint64_t, std::uint64_t) override {
    if (--left_ == 0) flag_ = 1;
  }
  void RowStarted(std::uint64_t) override {}
  void RowDone() override {}
  void Finished() override {}

 private:
  volatile std::sig_atomic_t& flag_;
  int left_;
};

TEST(AnalysisStopTest, AStopWhileTheThreadsShareTheSearchStopsItCleanly) {
  Problem problem;
  problem.north = "T";
  problem.south = "K864";
  for (const int n : {1, 2, 3, 5, 8, 13, 21, 34}) {
    AnalysisContext ctx;
    ctx.threads = 3;
    volatile std::sig_atomic_t flag = 0;
    ctx.memory.SetStopFlag(&flag);
    RaiseAtProduct raise(flag, n);
    ctx.progress = &raise;
    AnalysisResult result = RunAnalysis(ctx, problem);
    EXPECT_TRUE(!flag || result.stopped) << n;
    EXPECT_FALSE(flag && result.complete) << n;
    ReleaseResult(ctx, result);
    EXPECT_EQ(ctx.memory.Held(), 0u) << n;
    EXPECT_EQ(ctx.reports.Count(), 0) << n;
    ctx.memory.SetStopFlag(nullptr);
  }
}

}  // namespace
