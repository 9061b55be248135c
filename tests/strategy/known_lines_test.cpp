#include "strategy/known_lines.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "layouts/masks.h"
#include "search/analysis.h"
#include "strategy/packed.h"
#include "strategy/strategy_test_support.h"

namespace {

class KnownLinesTest : public ::testing::Test {
 protected:
  void SetUp() override { SetUpLayouts(ctx, "KJ75", 0, 0); }  // sixteen layouts
  void TearDown() override {
    ReleaseStrategyList(ctx, known);
    lines.Clear();
    DisposeSpareNodes(ctx);
  }

  // Lines covering the first four layouts.
  void Know(std::initializer_list<std::initializer_list<int>> values) {
    Strategy** link = &known;
    for (auto v : values) {
      *link = MakeStrategy(ctx, v);
      link = &(*link)->next;
    }
  }
  // Packed values on the first layouts, the rest absent.
  std::vector<std::uint8_t> Bound(std::initializer_list<int> values) {
    std::vector<std::uint8_t> bound(static_cast<std::size_t>(PackedValueBytes(ctx)), kAbsent);
    std::size_t m = 0;
    for (int v : values) bound[m++] = static_cast<std::uint8_t>(v);
    return bound;
  }

  AnalysisContext ctx;
  StrategyList known = nullptr;
  KnownLines lines{ctx.combine.home};
  KnownLinesQuery query{ctx.combine.home};
};

TEST_F(KnownLinesTest, ALineBettersABoundItMatchesEverywhereAndExceedsSomewhere) {
  ctx.combine.Bind(ctx.memory);
  Know({{3, 1, 2, 2}, {1, 3, 2, 2}});
  ASSERT_TRUE(lines.Index(ctx, known, 0, nullptr));
  struct Case {
    std::initializer_list<int> bound;
    bool bettered;
  };
  const Case cases[] = {
      {{3, 1, 2, 1}, true},   // below the first on one layout
      {{0, 3, 2, 2}, true},   // below the second
      {{1, 1, 1, 1}, true},   // below both
      {{3, 1, 2, 2}, false},  // equal to the first: not bettered
      {{2, 2, 2, 2}, false},  // above each on some layout
      {{3, 3, 2, 2}, false},  // above both
      {{4, 0, 0, 0}, false},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> bound = Bound(c.bound);
    ASSERT_TRUE(lines.SameCover(bound.data()));
    EXPECT_EQ(lines.Betters(bound.data(), query), c.bettered) << testing::PrintToString(std::vector<int>(c.bound));
  }
  // A bound asked again after another keeps its answer (the line tried
  // first is only a guess).
  EXPECT_TRUE(lines.Betters(Bound({3, 1, 2, 1}).data(), query));
  EXPECT_FALSE(lines.Betters(Bound({2, 2, 2, 2}).data(), query));
}

TEST_F(KnownLinesTest, OnlyLinesSummingAboveTheGivenSumAreAsked) {
  ctx.combine.Bind(ctx.memory);
  Know({{3, 1, 2, 2}, {1, 1, 1, 4}});
  // The first sums to 8, the second to 7.
  ASSERT_TRUE(lines.Index(ctx, known, 8, nullptr));
  EXPECT_EQ(lines.Lines(), 0);
  EXPECT_FALSE(lines.Betters(Bound({3, 1, 2, 1}).data(), query));
  ASSERT_TRUE(lines.Index(ctx, known, 7, nullptr));
  EXPECT_EQ(lines.Lines(), 1);
  EXPECT_TRUE(lines.Betters(Bound({3, 1, 2, 1}).data(), query));
  EXPECT_FALSE(lines.Betters(Bound({1, 1, 1, 3}).data(), query)) << "the second line was left out";
}

TEST_F(KnownLinesTest, LinesOrBoundsOfOtherLayoutsAreRefused) {
  ctx.combine.Bind(ctx.memory);
  Know({{3, 1, 2, 2}, {1, 3, 2}});
  EXPECT_FALSE(lines.Index(ctx, known, 0, nullptr)) << "the lines cover different layouts";
  ReleaseStrategyList(ctx, known);
  Know({{3, 1, 2, 2}});
  ASSERT_TRUE(lines.Index(ctx, known, 0, nullptr));
  EXPECT_FALSE(lines.SameCover(Bound({1, 1, 1}).data()));
  EXPECT_FALSE(lines.SameCover(Bound({1, 1, 1, 1, 1}).data()));
  EXPECT_TRUE(lines.SameCover(Bound({1, 1, 1, 1}).data()));
}

TEST_F(KnownLinesTest, MaximaAndLowerValuesBoundJoins) {
  Know({{3, 1, 2, 2}, {1, 3, 0, 2}});
  std::vector<std::uint8_t> top(static_cast<std::size_t>(PackedValueBytes(ctx)));
  ASSERT_TRUE(ListMaxima(ctx, known, top.data()));
  EXPECT_EQ(top, Bound({3, 3, 2, 2}));
  // kAbsent stands above every value: a layout one side lacks takes the
  // other's value.
  std::vector<std::uint8_t> other = Bound({2, 9, 1});
  other[5] = 4;
  LowerValues(top.data(), other.data(), PackedValueBytes(ctx));
  std::vector<std::uint8_t> expected = Bound({2, 3, 1, 2});
  expected[5] = 4;
  EXPECT_EQ(top, expected);
  ReleaseStrategyList(ctx, known);
  Know({{3, 1, 2, 2}, {1, 3, 0}});
  EXPECT_FALSE(ListMaxima(ctx, known, top.data())) << "strategies of different layouts";
}

}  // namespace
