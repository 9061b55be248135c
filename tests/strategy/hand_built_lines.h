// Strategy lists built by hand for the evaluation tests: one line per row of
// trick values, one value per layout mask of the current unknown cards.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "layouts/layout_list.h"
#include "layouts/masks.h"
#include "platform/memory.h"
#include "search/analysis.h"
#include "strategy/payoff.h"
#include "strategy/strategy.h"
#include "test_support.h"

using TrickRow = std::vector<std::uint8_t>;

inline LayoutList LayoutsWithValues(StrategyContext& ctx, const TrickRow& values) {
  LayoutList list = nullptr;
  for (std::size_t mask = values.size(); mask > 0; --mask)
    list = NewLayoutNode(ctx, static_cast<LayoutMask>(mask - 1), values[mask - 1], list);
  return list;
}

inline Strategy* LineWithValues(StrategyContext& ctx, const TrickRow& values,
                                StrategyList following = nullptr) {
  LayoutList layouts = LayoutsWithValues(ctx, values);
  PlayTreeNode* tree = nullptr;
  return NewStrategy(ctx, layouts, '?', tree, 0, 0, following);
}

// The rows in list order.
inline StrategyList LinesWithValues(StrategyContext& ctx, const std::vector<TrickRow>& rows) {
  StrategyList list = nullptr;
  for (std::size_t i = rows.size(); i > 0; --i) list = LineWithValues(ctx, rows[i - 1], list);
  return list;
}

inline std::vector<Strategy*> LinesOf(StrategyList list) {
  std::vector<Strategy*> lines;
  for (Strategy* s = list; s; s = s->next) lines.push_back(s);
  return lines;
}

inline std::vector<std::string>& Reports() {
  static std::vector<std::string> reports;
  return reports;
}

inline void RecordReport(std::string_view message) { Reports().emplace_back(message); }

// Three unknown cards, nothing known: the weights are 11 for masks 0 and 7
// and 13 for the six others, over a total of 100, so weight sums read as
// percentages.
class HandBuiltLinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Reports().clear();
    ctx.reports.SetHook(RecordReport);
    SetUpLayouts(ctx, "QJT", 0, 0);
    SetStandardMode(ctx);
    heldAtStart_ = ctx.memory.Held();
  }

  void TearDown() override {
    ReleaseStrategyList(ctx, list);
    DisposeSpareNodes(ctx);
    EXPECT_EQ(ctx.memory.Held(), heldAtStart_) << "blocks left after releasing the lines";
    SetStandardMode(ctx);
  }

  AnalysisContext ctx;
  StrategyList list = nullptr;

 private:
  std::size_t heldAtStart_ = 0;
};
