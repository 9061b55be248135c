// What a caller inside the process adds to BatchJson: a stop flag, and a
// limit shared with its other analyses.
#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <string>
#include <vector>

#include "app/batch.h"
#include "platform/memory.h"

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

struct Outcome {
  int status = -1;
  std::string json, message;
};

Outcome Json(const std::vector<std::string>& arguments, const BatchControls& controls) {
  Outcome outcome;
  outcome.status = BatchJson(arguments, controls, outcome.json, outcome.message);
  return outcome;
}

TEST(BatchControlsTest, ARaisedStopFlagStopsTheAnalysis) {
  volatile std::sig_atomic_t stop = 1;
  const Outcome stopped = Json({"A963", "KJ7"}, BatchControls{&stop, nullptr});
  EXPECT_EQ(stopped.status, kBatchStopped);
  EXPECT_EQ(stopped.message, "the analysis was stopped");
  EXPECT_EQ(stopped.json, "");
  stop = 0;
  EXPECT_EQ(Json({"A963", "KJ7"}, BatchControls{&stop, nullptr}).status, kBatchOk);
}

// A963 - KJ7 needs some 32 MiB, far below its own budget (1 GiB), with its
// subtrees shared out over four threads.
TEST(BatchControlsTest, TheSharedLimitBoundsTheAnalysisBesidesItsBudget) {
  std::string alone, message;
  ASSERT_EQ(BatchJson({"--threads", "4", "A963", "KJ7"}, alone, message), kBatchOk) << message;

  // Neither every line nor the best lines of - KJ973 fit in 8 MiB.
  mem::SharedLimit small(8 * kMiB);
  const Outcome refused = Json({"--threads", "4", "-", "KJ973"}, BatchControls{nullptr, &small});
  EXPECT_EQ(refused.status, kBatchMemory);
  EXPECT_EQ(refused.message.rfind("Not enough memory for evaluating this", 0), 0u) << refused.message;
  EXPECT_LE(small.Peak(), 8 * kMiB);
  EXPECT_EQ(small.Taken(), 0u) << "what the failed analysis took went back";

  mem::SharedLimit ample(256 * kMiB);
  const Outcome within = Json({"--threads", "4", "A963", "KJ7"}, BatchControls{nullptr, &ample});
  EXPECT_EQ(within.status, kBatchOk) << within.message;
  EXPECT_EQ(within.json, alone);
  EXPECT_GT(ample.Peak(), 8 * kMiB);
  EXPECT_EQ(ample.Taken(), 0u);
}

}  // namespace
