#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/errors.h"
#include "cards/deal.h"
#include "cards/play.h"
#include "layouts/layout_list.h"
#include "layouts/masks.h"
#include "platform/console.h"
#include "platform/memory.h"
#include "search/search.h"
#include "strategy/strategy.h"
#include "test_support.h"
#include "ui/echo.h"

namespace {

struct Snapshot {
  std::string hands[5][2];
  char trickCards[5];
  int won[5];
  int toPlay, trickCount;
  bool operator==(const Snapshot&) const = default;
};

Snapshot TakeSnapshot(const DealContext& ctx) {
  Snapshot s{};
  for (int seat = 1; seat <= 4; ++seat) {
    s.hands[seat][0] = ctx.hands[seat].holding;
    s.hands[seat][1] = ctx.hands[seat].played;
    s.trickCards[seat] = ctx.hands[seat].trickCard;
    s.won[seat] = ctx.hands[seat].tricksWon;
  }
  s.toPlay = ctx.play.toPlay;
  s.trickCount = ctx.play.trickCount;
  return s;
}

class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitPlayState(ctx);
    con::UseScriptedConsole();
    held_ = ctx.memory.Held();
  }
  void TearDown() override {
    ReleaseStrategyList(ctx, result_);
    DisposeSpareNodes(ctx);
    EXPECT_EQ(ctx.memory.Held(), held_) << "blocks leaked";
    EXPECT_EQ(ctx.reports.Count(), 0);
    con::SetBackend(nullptr);
  }

  // Runs the whole search on a fresh deal; the result stays in result_.
  void Search(const char* north, const char* south, int knownWest = 0, int knownEast = 0) {
    ReleaseStrategyList(ctx, result_);
    SetUpDeal(ctx, north, south, knownWest, knownEast);
    LayoutList all = AllLayouts(ctx);
    SetEchoDepth(ctx, 0);
    result_ = DeclarerNode(ctx, all);
    ReleaseLayoutList(ctx, all);
  }

  // Best weight over all strategies of the layouts reaching `goal` tricks.
  std::int64_t BestWeightFor(int goal) {
    std::int64_t best = 0;
    for (Strategy* s = result_; s; s = s->next) {
      std::int64_t weight = 0;
      for (LayoutNode* n = LayoutsOf(ctx, *s); n; n = n->next)
        if (n->value >= goal) weight += LayoutWeight(ctx, n->mask);
      best = std::max(best, weight);
    }
    return best;
  }

  StrategyList result_ = nullptr;
  std::size_t held_ = 0;
  AnalysisContext ctx;
};

TEST_F(SearchTest, PlayStateIsUnchangedAfterTheSearch) {
  for (const auto& [north, south] : std::vector<std::pair<const char*, const char*>>{
           {"AKQ2", "543"}, {"AQ", "T9876"}, {"KJ2", "A43"}, {"AT9", "Q2"}}) {
    SetUpDeal(ctx, north, south, 0, 0);
    const Snapshot before = TakeSnapshot(ctx);
    LayoutList all = AllLayouts(ctx);
    SetEchoDepth(ctx, 0);
    StrategyList r = DeclarerNode(ctx, all);
    ReleaseLayoutList(ctx, all);
    EXPECT_TRUE(TakeSnapshot(ctx) == before) << north << " " << south;
    EXPECT_NE(r, nullptr);
    ReleaseStrategyList(ctx, r);
  }
}

// Watches the first column, where the first trick's lead is echoed.
class LeadRecorder final : public con::Backend {
 public:
  int ReadRawChar() override { return 13; }
  void Present(bool) override {
    const char c = static_cast<char>(con::CellAt(1, 1).ch);
    if (c != last && c != ' ') leads += c;
    last = c;
  }
  std::string leads;
  char last = ' ';
};

TEST_F(SearchTest, LeadsAreTriedInRisingOrderOneCardPerEquivalentGroup) {
  auto recorder = std::make_unique<LeadRecorder>();
  LeadRecorder* leads = recorder.get();
  con::SetBackend(std::move(recorder));
  con::Reset();
  ConsoleEcho echo;
  ctx.echo = &echo;
  SetUpDeal(ctx, "AK32", "QJ4", 0, 0);
  LayoutList all = AllLayouts(ctx);
  SetEchoDepth(ctx, 1);
  result_ = DeclarerNode(ctx, all);
  ctx.echo = nullptr;
  ReleaseLayoutList(ctx, all);
  EXPECT_EQ(leads->leads, "34QA");
  EXPECT_EQ(con::RowTextTrimmed(1), "");  // the echo is gone again
}

TEST_F(SearchTest, EveryLayoutHasATrickCount) {
  Search("AQT86", "972");
  ASSERT_NE(result_, nullptr);
  for (Strategy* s = result_; s; s = s->next) {
    int count = 0;
    for (LayoutNode* n = LayoutsOf(ctx, *s); n; n = n->next) {
      EXPECT_LE(n->value, 13);
      ++count;
    }
    EXPECT_EQ(count, LayoutCount(ctx));  // nothing known: every layout is possible
  }
}

// Exchanging two defenders' cards with no declarer card between them cannot
// change what any line takes.
TEST_F(SearchTest, AdjacentDefenderCardsGiveSymmetricResults) {
  Search("AJ8", "K93");
  const Holding unknown = UnknownCards(ctx);  // QT765 42 ...
  for (Strategy* s = result_; s; s = s->next) {
    std::vector<int> value(LayoutCount(ctx), -1);
    for (LayoutNode* n = LayoutsOf(ctx, *s); n; n = n->next) value[n->mask] = n->value;
    for (std::size_t i = 0; i + 1 < unknown.size(); ++i) {
      const char high = unknown[i], low = unknown[i + 1];
      if (NextLowerOf(high) != low) continue;
      for (int mask = 0; mask < LayoutCount(ctx); ++mask)
        EXPECT_EQ(value[mask],
                  value[ExchangeInLayout(ctx, static_cast<LayoutMask>(mask), high, low)])
            << high << low << " mask " << mask;
    }
  }
}

TEST_F(SearchTest, NoMemoryGivesAnEmptyResultAndAnUntouchedDeal) {
  SetUpDeal(ctx, "AKJ9", "8765", 0, 0);
  const Snapshot before = TakeSnapshot(ctx);
  LayoutList all = AllLayouts(ctx);
  ctx.memory.SetOk(false);
  result_ = DeclarerNode(ctx, all);
  EXPECT_EQ(result_, nullptr);
  EXPECT_TRUE(TakeSnapshot(ctx) == before);
  ctx.memory.SetOk(true);
  ReleaseLayoutList(ctx, all);
}

TEST_F(SearchTest, SmallBudgetRunsOutWithoutLeaking) {
  SetUpDeal(ctx, "A963", "KJ7", 0, 0);
  const Snapshot before = TakeSnapshot(ctx);
  ctx.memory.SetLimit(ctx.memory.Held() + 200 * 1024);
  LayoutList all = AllLayouts(ctx);
  result_ = DeclarerNode(ctx, all);
  ReleaseLayoutList(ctx, all);
  EXPECT_FALSE(ctx.memory.Ok());
  EXPECT_TRUE(TakeSnapshot(ctx) == before);
  ReleaseStrategyList(ctx, result_);
  DisposeSpareNodes(ctx);
  ctx.memory.SetLimit(mem::kDefaultBudget);
  ctx.memory.Check();
  EXPECT_TRUE(ctx.memory.Ok());
}

// Probability with nothing known that West holds exactly k of n unknown cards
// in one particular layout: vacant places 13 and 13.
double LayoutChance(int k, int n) {
  double p = 1;
  int west = 13, east = 13;
  for (int i = 0; i < k; ++i) {
    p *= static_cast<double>(west) / (west + east);
    --west;
  }
  for (int i = 0; i < n - k; ++i) {
    p *= static_cast<double>(east) / (west + east);
    --east;
  }
  return p;
}

struct KnownCase {
  const char* north;
  const char* south;
  int goal;
  double chance;
  const char* why;
};

class WellKnownCombination : public SearchTest,
                             public ::testing::WithParamInterface<KnownCase> {};

TEST_P(WellKnownCombination, BestChanceEqualsTheHandDerivation) {
  const KnownCase& c = GetParam();
  Search(c.north, c.south);
  const double best = static_cast<double>(BestWeightFor(c.goal)) / TotalWeight(ctx);
  EXPECT_NEAR(best, c.chance, 1e-12) << c.why;
}


INSTANTIATE_TEST_SUITE_P(
    Search, WellKnownCombination,
    ::testing::Values(
        // Four tricks need a 3-3 break: 20 layouts with three cards each.
        KnownCase{"AKQ2", "543", 4, 20 * LayoutChance(3, 6), "3-3 break"},
        KnownCase{"AKQ2", "543", 3, 1.0, "three top tricks"},
        // Cash the ace, then lead towards the queen: the king with West
        // (half the deals) or singleton with East.
        KnownCase{"AQ2", "543", 2, 0.5 + LayoutChance(6, 7), "simple finesse"},
        // Cash a top honour (any singleton queen falls), then finesse in
        // either direction: the queen with West or singleton with East.
        KnownCase{"AJ3", "KT2", 3, 0.5 + LayoutChance(6, 7), "two-way guess"},
        // Nine cards missing the queen: the ace drops a singleton queen on
        // either side; when both follow, the king drops any 2-2; when East
        // shows out, repeated finesses pick up Qxxx with West.
        KnownCase{"AKJT9", "5432", 5,
                  2 * LayoutChance(1, 4) + 6 * LayoutChance(2, 4) + LayoutChance(4, 4),
                  "nine cards missing the queen"},
        // Eight cards missing the queen: the ace drops a singleton queen on
        // either side, then finesse through West: Qx, Qxx, Qxxx with West;
        // five-nil with West is lost (the ace was cashed first).
        KnownCase{"AKJT9", "432", 5,
                  LayoutChance(1, 5) + 4 * LayoutChance(2, 5) + 6 * LayoutChance(3, 5) +
                      5 * LayoutChance(4, 5),
                  "eight cards missing the queen"}));

}  // namespace
