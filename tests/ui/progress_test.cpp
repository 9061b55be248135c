#include "ui/progress.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "layouts/masks.h"
#include "platform/console.h"
#include "platform/memory.h"
#include "search/analysis.h"
#include "strategy/combine.h"
#include "strategy/strategy_test_support.h"
#include "test_support.h"

namespace {

// The display of the cross products, drawn while the search runs them.
class ConsoleCrossProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    con::UseScriptedConsole();
    SetUpLayouts(ctx, "KJ75", 0, 0);
    held_ = ctx.memory.Held();
  }
  void TearDown() override {
    DisposeSpareNodes(ctx);
    EXPECT_EQ(ctx.memory.Held(), held_) << "blocks leaked";
    con::SetBackend(nullptr);
  }
  std::size_t held_ = 0;
  AnalysisContext ctx;
  CombineScratch scratch_;
  ConsoleCrossProgress progress_;
};

StrategyList ListOf(std::vector<Strategy*> strategies) {
  for (std::size_t i = 0; i + 1 < strategies.size(); ++i) strategies[i]->next = strategies[i + 1];
  return strategies.empty() ? nullptr : strategies.front();
}

// Equal strategies in the thousands are quickly crossed by the list walk
// (each join is covered by the one before).
Strategy* Unpacked(Strategy* s) {
  s->packedClean = 0;
  return s;
}

// Records the text of row 1 at every forced screen update.
class RecordingBackend final : public con::Backend {
 public:
  int ReadRawChar() override { return 13; }
  void Present(bool force) override {
    if (force && frames.size() < limit) frames.push_back(con::RowTextTrimmed(1));
  }
  std::vector<std::string> frames;
  std::size_t limit = 1000;
};

TEST_F(ConsoleCrossProgressTest, ProgressDisplayOnlyFromTenJoinsOn) {
  auto recorder = std::make_unique<RecordingBackend>();
  RecordingBackend* frames = recorder.get();
  con::SetBackend(std::move(recorder));
  con::Reset();

  StrategyList a = ListOf({MakeStrategy(ctx, {1, 2}), MakeStrategy(ctx, {2, 1})});
  StrategyList b = ListOf({MakeStrategy(ctx, {1, 2}), MakeStrategy(ctx, {2, 1}), MakeStrategy(ctx, {3, 0}),
                           MakeStrategy(ctx, {0, 3})});
  StrategyList r = CrossStrategyLists(ctx, scratch_, a, b, &progress_);
  EXPECT_TRUE(frames->frames.empty());
  ReleaseStrategyList(ctx, r);

  a = ListOf({MakeStrategy(ctx, {1, 2}), MakeStrategy(ctx, {2, 1})});
  b = ListOf({MakeStrategy(ctx, {1, 2}), MakeStrategy(ctx, {2, 1}), MakeStrategy(ctx, {3, 0}),
              MakeStrategy(ctx, {0, 3}), MakeStrategy(ctx, {1, 1})});
  r = CrossStrategyLists(ctx, scratch_, a, b, &progress_);
  const std::vector<std::string> expected = {
      "(", "(   2", "(   2x", "(   2x   5", "(   2x   5)", "(   2x   5)   1",
      "(   2x   5)",  // counter erased: four spaces where it stood
      "(   2x   5)   2", "(   2x   5)", ""};
  EXPECT_EQ(frames->frames, expected);
  EXPECT_EQ(con::WhereX(), 1);  // the cursor is back where the display began
  ReleaseStrategyList(ctx, r);
}

// Lists of 10000 and more do not fit the four characters: the display and
// the counter are erased as wide as they were written, and nothing is left
// on the screen.
TEST_F(ConsoleCrossProgressTest, ProgressDisplayOfFiveDigitCountsIsErasedWhole) {
  con::Reset();
  std::vector<Strategy*> many;
  for (int i = 0; i < 10001; ++i) many.push_back(Unpacked(MakeStrategy(ctx, {1, 2})));
  StrategyList a = ListOf(many);
  StrategyList b = ListOf({MakeStrategy(ctx, {2, 1})});
  StrategyList r = CrossStrategyLists(ctx, scratch_, a, b, &progress_);
  EXPECT_EQ(con::RowTextTrimmed(1), "");
  EXPECT_EQ(con::WhereX(), 1);
  EXPECT_EQ(CountStrategies(r), 1);
  ReleaseStrategyList(ctx, r);
}

// More strategies than a 16-bit count holds: the display shows the true
// size.
TEST_F(ConsoleCrossProgressTest, ProgressDisplayShowsTheSizeOfListsBeyondSixteenBits) {
  auto recorder = std::make_unique<RecordingBackend>();
  RecordingBackend* frames = recorder.get();
  frames->limit = 6;
  con::SetBackend(std::move(recorder));
  con::Reset();
  std::vector<Strategy*> many;
  for (int i = 0; i < 70000; ++i) many.push_back(Unpacked(MakeStrategy(ctx, {1, 2})));
  StrategyList a = ListOf(many);
  StrategyList b = ListOf({MakeStrategy(ctx, {2, 1})});
  StrategyList r = CrossStrategyLists(ctx, scratch_, a, b, &progress_);
  ASSERT_GE(frames->frames.size(), 5u);
  EXPECT_EQ(frames->frames[4], "(70000x   1)");
  ReleaseStrategyList(ctx, r);
}

}  // namespace
