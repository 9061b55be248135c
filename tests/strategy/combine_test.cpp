#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/errors.h"
#include "layouts/masks.h"
#include "platform/console.h"
#include "platform/memory.h"
#include "strategy/combine.h"
#include "strategy/strategy_test_support.h"
#include "test_support.h"

namespace {

class CombineTest : public ::testing::Test {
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
  AnalysisContext ctx;
  std::size_t held_ = 0;
  CombineScratch scratch_;
};

StrategyList ListOf(std::vector<Strategy*> strategies) {
  for (std::size_t i = 0; i + 1 < strategies.size(); ++i) strategies[i]->next = strategies[i + 1];
  return strategies.empty() ? nullptr : strategies.front();
}

std::vector<int> ValuesOf(StrategyContext& ctx, const Strategy& s) {
  std::vector<int> values;
  for (LayoutNode* n = LayoutsOf(ctx, s); n; n = n->next) values.push_back(n->value);
  return values;
}

// The calls a cross product makes to its progress, as text: "S2x3" for
// Started, "R1" for RowStarted, "D" for RowDone, "F" for Finished.
class ProgressLog : public CrossProgress {
 public:
  void Started(std::uint64_t rows, std::uint64_t columns) override {
    Add("S" + std::to_string(rows) + "x" + std::to_string(columns));
  }
  void RowStarted(std::uint64_t row) override { Add("R" + std::to_string(row)); }
  void RowDone() override { Add("D"); }
  void Finished() override { Add("F"); }
  std::string text;

 private:
  void Add(const std::string& call) { text += (text.empty() ? "" : " ") + call; }
};

TEST_F(CombineTest, CompareStrategiesCharacters) {
  struct Case { std::initializer_list<int> a, b; char expected; };
  const Case cases[] = {
      {{1, 2, 3}, {1, 2, 3}, '='}, {{1, 2, 2}, {1, 2, 3}, '<'}, {{2, 2, 3}, {1, 2, 3}, '>'},
      {{2, 2, 2}, {1, 2, 3}, '|'}, {{}, {}, '='},
  };
  for (const Case& c : cases) {
    Strategy* a = MakeStrategy(ctx, c.a);
    Strategy* b = MakeStrategy(ctx, c.b);
    EXPECT_EQ(CompareStrategies(ctx, a->layouts, b->layouts), c.expected);
    EXPECT_EQ(CompareStrategyRecords(ctx, *a, *b), c.expected);
    StrategyList list = ListOf({a, b});
    ReleaseStrategyList(ctx, list);
  }
}

TEST_F(CombineTest, UnsetValuesAndDifferentSetsAreReported) {
  ctx.reports.SetHook([](std::string_view) {});
  LayoutList a = MakeList(ctx, {{0, 255}});
  LayoutList b = MakeList(ctx, {{0, 3}});
  CompareStrategies(ctx, a, b);
  EXPECT_EQ(ctx.reports.Count(), 1);
  LayoutList c = MakeList(ctx, {{1, 3}, {2, 3}});
  CompareStrategies(ctx, b, c);
  EXPECT_GE(ctx.reports.Count(), 2);
  ReleaseLayoutList(ctx, a);
  ReleaseLayoutList(ctx, b);
  ReleaseLayoutList(ctx, c);
}

TEST_F(CombineTest, EqualResultsKeepTheStrategyAlreadyInTheList) {
  StrategyList list = MakeStrategy(ctx, {2, 3}, 1, 1, 'A');
  StrategyList newcomer = MakeStrategy(ctx, {2, 3}, 1, 1, 'B');
  StrategyList united = UniteStrategyLists(ctx, scratch_, list, newcomer);
  ASSERT_EQ(CountStrategies(united), 1);
  EXPECT_EQ(united->card, 'A');
  ReleaseStrategyList(ctx, united);
}

TEST_F(CombineTest, FewerSwitchesWinBeforeFewerCrossings) {
  StrategyList list = MakeStrategy(ctx, {2, 3}, /*switches=*/2, /*crossings=*/0, 'A');
  StrategyList newcomer = MakeStrategy(ctx, {2, 3}, 1, 5, 'B');
  StrategyList united = UniteStrategyLists(ctx, scratch_, list, newcomer);
  ASSERT_EQ(CountStrategies(united), 1);
  EXPECT_EQ(united->card, 'B');
  StrategyList third = MakeStrategy(ctx, {2, 3}, 1, 4, 'C');
  united = UniteStrategyLists(ctx, scratch_, united, third);
  ASSERT_EQ(CountStrategies(united), 1);
  EXPECT_EQ(united->card, 'C');
  ReleaseStrategyList(ctx, united);
}

TEST_F(CombineTest, UnionKeepsIncomparableStrategiesSecondListFirst) {
  StrategyList first = ListOf({MakeStrategy(ctx, {3, 1}, 0, 0, 'A'), MakeStrategy(ctx, {1, 1}, 0, 0, 'B')});
  StrategyList second = ListOf({MakeStrategy(ctx, {1, 3}, 0, 0, 'C'), MakeStrategy(ctx, {0, 0}, 0, 0, 'D')});
  StrategyList united = UniteStrategyLists(ctx, scratch_, first, second);
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(second, nullptr);
  std::string cards;
  for (Strategy* s = united; s; s = s->next) cards += s->card;
  EXPECT_EQ(cards, "CA");  // B falls to C, D to A
  ReleaseStrategyList(ctx, united);
}

TEST_F(CombineTest, DropDominatedStopsAtTheFirstStrategyThatCoversTheCandidate) {
  // The candidate is covered by the first strategy; the later worse one stays.
  StrategyList list = ListOf({MakeStrategy(ctx, {3, 3}, 0, 0, 'A'), MakeStrategy(ctx, {1, 1}, 0, 0, 'B')});
  Strategy* candidate = MakeStrategy(ctx, {2, 2});
  bool dominated = false;
  DropDominated(ctx, list, *candidate, dominated);
  EXPECT_TRUE(dominated);
  EXPECT_EQ(CountStrategies(list), 2);
  ReleaseStrategyList(ctx, list);
  StrategyList c = candidate;
  ReleaseStrategyList(ctx, c);
}

TEST_F(CombineTest, EmptyOperandsGiveTheOtherList) {
  StrategyList a = MakeStrategy(ctx, {1, 2});
  Strategy* original = a;
  StrategyList empty = nullptr;
  StrategyList r = UniteStrategyLists(ctx, scratch_, a, empty);
  EXPECT_EQ(r, original);
  StrategyList empty2 = nullptr;
  r = UniteStrategyLists(ctx, scratch_, empty2, r);
  EXPECT_EQ(r, original);
  ProgressLog progress;
  StrategyList empty3 = nullptr;
  r = CrossStrategyLists(ctx, scratch_, r, empty3, &progress);
  EXPECT_EQ(r, original);
  StrategyList empty4 = nullptr;
  r = CrossStrategyLists(ctx, scratch_, empty4, r, &progress);
  EXPECT_EQ(r, original);
  EXPECT_EQ(progress.text, "");  // nothing joined, nothing to tell
  EXPECT_EQ(scratch_.joins, 0u);
  EXPECT_EQ(con::RowTextTrimmed(1), "");
  ReleaseStrategyList(ctx, r);
}

TEST_F(CombineTest, JoinTakesTheSmallerValueAndSumsTheCounts) {
  Strategy* a = nullptr;
  {
    LayoutList l = MakeList(ctx, {{0, 3}, {2, 1}});
    PlayTreeNode* t = NewPlayTreeNode(ctx, '2', 'A', nullptr, nullptr);
    StrategyList none = nullptr;
    a = NewStrategy(ctx, l, 'K', t, 1, 2, none);
  }
  Strategy* b = nullptr;
  {
    LayoutList l = MakeList(ctx, {{0, 2}, {1, 4}});
    PlayTreeNode* t = NewPlayTreeNode(ctx, '3', 'Q', nullptr, nullptr);
    StrategyList none = nullptr;
    b = NewStrategy(ctx, l, 'K', t, 3, 4, none);
  }
  Strategy* j = JoinStrategies(ctx, *a, *b);
  ASSERT_NE(j, nullptr);
  EXPECT_EQ(ValuesOf(ctx, *j), (std::vector<int>{2, 4, 1}));
  EXPECT_EQ(j->crossings, 4);
  EXPECT_EQ(j->switches, 6);
  EXPECT_EQ(j->card, '?');
  FlattenPlayTree(ctx, j->tree);
  ASSERT_NE(j->tree, nullptr);
  EXPECT_EQ(j->tree->defence, '2');
  EXPECT_EQ(j->tree->sibling->defence, '3');
  StrategyList list = ListOf({a, b, j});
  ReleaseStrategyList(ctx, list);
}

TEST_F(CombineTest, CrossKeepsOnlyUndominatedJoinsNewestFirst) {
  StrategyList a = ListOf({MakeStrategy(ctx, {3, 0}, 0, 0, 'A'), MakeStrategy(ctx, {0, 3}, 0, 0, 'B')});
  StrategyList b = ListOf({MakeStrategy(ctx, {2, 2}, 0, 0, 'C'), MakeStrategy(ctx, {1, 3}, 0, 0, 'D')});
  StrategyList r = CrossStrategyLists(ctx, scratch_, a, b, nullptr);
  // Joins in order: A+C (2,0), A+D (1,0) dominated, B+C (0,2), B+D (0,3) beats B+C.
  std::vector<std::vector<int>> values;
  for (Strategy* s = r; s; s = s->next) values.push_back(ValuesOf(ctx, *s));
  EXPECT_EQ(values, (std::vector<std::vector<int>>{{0, 3}, {2, 0}}));
  EXPECT_EQ(scratch_.joins, 4u);
  ReleaseStrategyList(ctx, r);
}

// Packed values compare exactly as the layout lists do, whatever the values.
TEST_F(CombineTest, PackedComparisonAgreesWithListComparison) {
  SetUpLayouts(ctx, "QT98743", 0, 0);  // 128 layouts, sixteen words
  std::mt19937 random(7);
  for (int round = 0; round < 400; ++round) {
    Strategy* pair[2];
    const int spread = 1 + round % 4;
    for (Strategy*& s : pair) {
      LayoutList head = nullptr;
      LayoutNode** link = &head;
      for (int mask = 0; mask < 128; ++mask) {
        if (mask % 5 == 2) continue;
        const int value = round % 3 == 0 && mask > 3 ? 3 : 3 + static_cast<int>(random() % spread);
        *link = NewLayoutNode(ctx, static_cast<LayoutMask>(mask), static_cast<std::uint8_t>(value), nullptr);
        link = &(*link)->next;
      }
      PlayTreeNode* tree = nullptr;
      StrategyList none = nullptr;
      s = NewStrategy(ctx, head, '?', tree, 0, 0, none);
    }
    EXPECT_EQ(CompareStrategyRecords(ctx, *pair[0], *pair[1]),
              CompareStrategies(ctx, pair[0]->layouts, pair[1]->layouts))
        << "round " << round;
    StrategyList list = ListOf({pair[0], pair[1]});
    ReleaseStrategyList(ctx, list);
  }
}

// The packed comparison must give exactly the list comparison's results: the
// same cross product computed both ways has the same strategies in the same
// order.
TEST_F(CombineTest, PackedCrossProductMatchesTheListCrossProduct) {
  SetUpLayouts(ctx, "QT9874", 0, 0);  // 64 layouts, eight words of packed values
  std::mt19937 random(12345);
  auto randomList = [&](int count, bool packed) {
    std::vector<Strategy*> strategies;
    std::mt19937 local = random;
    for (int i = 0; i < count; ++i) {
      LayoutList head = nullptr;
      LayoutNode** link = &head;
      for (int mask = 0; mask < 64; ++mask) {
        if (mask % 3 == 1) continue;  // a partial layout set, the same for all
        *link = NewLayoutNode(ctx, static_cast<LayoutMask>(mask),
                              static_cast<std::uint8_t>(2 + local() % 3), nullptr);
        link = &(*link)->next;
      }
      PlayTreeNode* tree = nullptr;
      StrategyList none = nullptr;
      Strategy* s = NewStrategy(ctx, head, '?', tree, static_cast<std::uint16_t>(local() % 3),
                                static_cast<std::uint16_t>(local() % 2), none);
      if (!packed) s->packedClean = 0;
      strategies.push_back(s);
    }
    return ListOf(strategies);
  };
  for (int round = 0; round < 5; ++round) {
    random.seed(static_cast<unsigned>(round));
    StrategyList a1 = randomList(12, true);
    random.discard(1000);
    StrategyList b1 = randomList(9, true);
    random.seed(static_cast<unsigned>(round));
    StrategyList a2 = randomList(12, false);
    random.discard(1000);
    StrategyList b2 = randomList(9, false);
    StrategyList packed = CrossStrategyLists(ctx, scratch_, a1, b1, nullptr);
    StrategyList plain = CrossStrategyLists(ctx, scratch_, a2, b2, nullptr);
    std::vector<std::vector<int>> p, q;
    for (Strategy* s = packed; s; s = s->next) p.push_back(ValuesOf(ctx, *s));
    for (Strategy* s = plain; s; s = s->next) q.push_back(ValuesOf(ctx, *s));
    EXPECT_EQ(p, q) << "round " << round;
    EXPECT_GT(p.size(), 1u);
    ReleaseStrategyList(ctx, packed);
    ReleaseStrategyList(ctx, plain);
  }
}

}  // namespace

namespace {

// The union over flat copies of the lists must keep exactly what the plain
// walk keeps, in the same order, also for lists that are not free of
// dominated strategies themselves.
TEST_F(CombineTest, FlatUnionMatchesThePlainUnion) {
  SetUpLayouts(ctx, "QT9874", 0, 0);
  auto makeList = [this](unsigned seed, int count, bool packed) {
    std::mt19937 random(seed);
    std::vector<Strategy*> strategies;
    for (int i = 0; i < count; ++i) {
      LayoutList head = nullptr;
      LayoutNode** link = &head;
      for (int mask = 0; mask < 64; ++mask) {
        *link = NewLayoutNode(ctx, static_cast<LayoutMask>(mask),
                              static_cast<std::uint8_t>(1 + random() % 2), nullptr);
        link = &(*link)->next;
      }
      PlayTreeNode* tree = nullptr;
      StrategyList none = nullptr;
      Strategy* s = NewStrategy(ctx, head, static_cast<char>('a' + i), tree,
                                static_cast<std::uint16_t>(random() % 2),
                                static_cast<std::uint16_t>(random() % 2), none);
      if (!packed) s->packedClean = 0;
      strategies.push_back(s);
    }
    return ListOf(strategies);
  };
  for (unsigned round = 0; round < 20; ++round) {
    // Few layouts differ, so that strategies are often comparable or equal.
    StrategyList a1 = makeList(round, 12, true), b1 = makeList(round + 100, 9, true);
    StrategyList a2 = makeList(round, 12, false), b2 = makeList(round + 100, 9, false);
    for (StrategyList l : {a1, b1, a2, b2})
      for (Strategy* s = l; s; s = s->next)
        for (LayoutNode* n = s->layouts; n; n = n->next)
          if (n->mask > 5) n->value = 1;
    for (StrategyList l : {a1, b1}) {
      for (Strategy* s = l; s; s = s->next) PackStrategyValues(ctx, *s);
    }
    StrategyList flat = UniteStrategyLists(ctx, scratch_, a1, b1);
    StrategyList plain = UniteStrategyLists(ctx, scratch_, a2, b2);
    std::string p, q;
    for (Strategy* s = flat; s; s = s->next) p += s->card;
    for (Strategy* s = plain; s; s = s->next) q += s->card;
    EXPECT_EQ(p, q) << "round " << round;
    ReleaseStrategyList(ctx, flat);
    ReleaseStrategyList(ctx, plain);
  }
}

}  // namespace

namespace {

// Random lists for comparing the packed combinations with the plain walk over
// the layout lists. Each strategy covers the layouts of its list's set, has
// values from a small range (so that joins are often equal or comparable),
// and a one-node play tree naming it, so that a join shows which two made it.
struct RandomLists {
  std::mt19937 random;
  char nextName = '!';

  Strategy* Make(StrategyContext& ctx, const std::vector<int>& masks, int range, bool packed) {
    LayoutList head = nullptr;
    LayoutNode** link = &head;
    for (int mask : masks) {
      *link = NewLayoutNode(ctx, static_cast<LayoutMask>(mask),
                            static_cast<std::uint8_t>(random() % static_cast<unsigned>(range)), nullptr);
      link = &(*link)->next;
    }
    PlayTreeNode* tree = NewPlayTreeNode(ctx, nextName, '-', nullptr, nullptr);
    nextName = static_cast<char>(nextName == '~' ? '!' : nextName + 1);
    StrategyList none = nullptr;
    Strategy* s = NewStrategy(ctx, head, '?', tree, static_cast<std::uint16_t>(random() % 2),
                              static_cast<std::uint16_t>(random() % 2), none);
    if (!packed) s->packedClean = 0;
    return s;
  }

  // A list of `count`, some of them copies of the values of earlier ones or
  // of strategies of `others` (covering the same layouts).
  StrategyList MakeList(StrategyContext& ctx, const std::vector<int>& masks, int count, int range,
                        StrategyList others = nullptr) {
    std::vector<Strategy*> strategies, sources;
    for (Strategy* o = others; o; o = o->next) sources.push_back(o);
    for (int i = 0; i < count; ++i) {
      Strategy* s = Make(ctx, masks, range, true);
      const bool fromOthers = !sources.empty() && random() % 2 == 0;
      if ((i > 0 || fromOthers) && random() % 4 == 0) {
        const std::vector<Strategy*>& from = fromOthers ? sources : strategies;
        const Strategy& earlier = *from[random() % from.size()];
        for (LayoutNode *n = s->layouts, *e = earlier.layouts; n; n = n->next, e = e->next)
          n->value = e->value;
        PackStrategyValues(ctx, *s);
      }
      strategies.push_back(s);
    }
    return ListOf(strategies);
  }

  std::vector<int> Masks(int layouts, unsigned percent) {
    std::vector<int> masks;
    for (int mask = 0; mask < layouts; ++mask)
      if (random() % 100 < percent) masks.push_back(mask);
    if (masks.empty()) masks.push_back(static_cast<int>(random() % static_cast<unsigned>(layouts)));
    return masks;
  }
};

// The same list with the packed values switched off: the plain walk.
StrategyList PlainCopy(StrategyContext& ctx, StrategyList list) {
  std::vector<Strategy*> copies;
  for (Strategy* s = list; s; s = s->next) {
    LayoutList layouts = CopyLayoutList(ctx, LayoutsOf(ctx, *s));
    PlayTreeNode* tree = SharePlayTree(s->tree);
    StrategyList none = nullptr;
    Strategy* c = NewStrategy(ctx, layouts, s->card, tree, s->crossings, s->switches, none);
    c->packedClean = 0;
    copies.push_back(c);
  }
  return ListOf(copies);
}

// The words of a strategy's packed values that hold a covered layout.
std::uint64_t WordsHoldingACoveredLayout(StrategyContext& ctx, const Strategy& s) {
  std::uint64_t words = 0;
  for (int w = 0; w < PackedBlockCount(ctx); ++w)
    if (~PackedWord(s.values + 8 * w) & kHighLanes) words |= std::uint64_t{1} << w;
  return words;
}

// Every strategy of a combined list, as text; each one's record of its
// covered words is checked against its values on the way.
std::string Describe(StrategyContext& ctx, StrategyList list) {
  std::string text;
  for (Strategy* s = list; s; s = s->next) {
    EXPECT_EQ(s->coverWords, WordsHoldingACoveredLayout(ctx, *s));
    FlattenPlayTree(ctx, s->tree);
    for (PlayTreeNode* t = s->tree; t; t = t->sibling) text += t->defence;
    text += ':';
    for (int v : ValuesOf(ctx, *s)) text += static_cast<char>('0' + v);
    text += ' ' + std::to_string(s->switches) + ',' + std::to_string(s->crossings) + '\n';
  }
  return text;
}

// The union of a and b made with `threads` (the union of plain copies of
// them in the plain walk, on one thread, beside it), both described; both
// results go back.
std::pair<std::string, std::string> UnitedBothWays(StrategyContext& ctx, CombineScratch& scratch, StrategyList a,
                                                   StrategyList b, int threads) {
  StrategyList a2 = PlainCopy(ctx, a), b2 = PlainCopy(ctx, b);
  ctx.threads = threads;
  StrategyList united = UniteStrategyLists(ctx, scratch, a, b);
  ctx.threads = 1;
  StrategyList plain = UniteStrategyLists(ctx, scratch, a2, b2);
  std::pair<std::string, std::string> texts{Describe(ctx, united), Describe(ctx, plain)};
  ReleaseStrategyList(ctx, united);
  ReleaseStrategyList(ctx, plain);
  return texts;
}

// Lists of every shape the search makes (the second list's layouts inside
// the first's, overlapping, apart), small and large, with many equal and
// comparable joins: the cross product keeps the same joins in the same order
// as the plain walk.
TEST_F(CombineTest, CrossProductMatchesThePlainWalkForEveryShape) {
  SetUpLayouts(ctx, "QT9874", 0, 0);
  RandomLists lists{std::mt19937(7), '!'};
  for (int round = 0; round < 240; ++round) {
    const unsigned percent = 20 + static_cast<unsigned>(round % 4) * 25;
    std::vector<int> first = lists.Masks(64, percent), second = lists.Masks(64, percent);
    if (round % 3 == 1) {
      // As in the search: the second list's layouts mostly the first's, and
      // one or two of its own, so that many columns share their own values.
      second.clear();
      for (int mask : first)
        if (lists.random() % 3 != 0) second.push_back(mask);
      for (int extra = 0; extra < 64 && second.size() < first.size() + 2; ++extra)
        if (std::find(first.begin(), first.end(), extra) == first.end()) second.push_back(extra);
      std::sort(second.begin(), second.end());
    } else if (round % 3 == 2) {
      std::swap(first, second);
    }
    const int range = 2 + round % 3;
    const int rows = 1 + static_cast<int>(lists.random() % (round % 5 == 0 ? 120 : 25));
    const int columns = 1 + static_cast<int>(lists.random() % (round % 7 == 0 ? 90 : 25));
    StrategyList a1 = lists.MakeList(ctx, first, rows, range);
    StrategyList b1 = lists.MakeList(ctx, second, columns, range);
    StrategyList a2 = PlainCopy(ctx, a1), b2 = PlainCopy(ctx, b1);
    StrategyList packed = CrossStrategyLists(ctx, scratch_, a1, b1, nullptr);
    StrategyList plain = CrossStrategyLists(ctx, scratch_, a2, b2, nullptr);
    EXPECT_EQ(Describe(ctx, packed), Describe(ctx, plain)) << "round " << round;
    ReleaseStrategyList(ctx, packed);
    ReleaseStrategyList(ctx, plain);
  }
}

// Lists the search knows hold no strategy covering another of its list,
// over layouts apart: the product is every join, as the walk makes it.
TEST_F(CombineTest, ProductOfAntichainsOverDisjointLayoutsIsEveryJoinInTheWalksOrder) {
  SetUpLayouts(ctx, "QT9874", 0, 0);
  RandomLists lists{std::mt19937(5), '!'};
  // A list's strategies that no other one covers, in the walk's order: the
  // product with one strategy at least as high everywhere on its layouts.
  auto antichain = [&](const std::vector<int>& masks, int count, int range) {
    StrategyList list = lists.MakeList(ctx, masks, count, range);
    LayoutList top = nullptr;
    for (auto m = masks.rbegin(); m != masks.rend(); ++m)
      top = NewLayoutNode(ctx, static_cast<LayoutMask>(*m), 13, top);
    PlayTreeNode* tree = nullptr;
    StrategyList none = nullptr;
    StrategyList high = NewStrategy(ctx, top, '?', tree, 0, 0, none);
    return CrossStrategyLists(ctx, scratch_, list, high, nullptr);
  };
  for (int round = 0; round < 60; ++round) {
    std::vector<int> first, second;
    for (int mask = 0; mask < 64; ++mask)
      if (lists.random() % 3 != 0) (lists.random() % 2 ? first : second).push_back(mask);
    if (first.empty() || second.empty()) continue;
    const int range = 2 + round % 4;
    StrategyList a1 = antichain(first, 1 + static_cast<int>(lists.random() % 60), range);
    StrategyList b1 = antichain(second, 1 + static_cast<int>(lists.random() % 30), range);
    StrategyList a2 = PlainCopy(ctx, a1), b2 = PlainCopy(ctx, b1);
    const std::uint64_t joinsBefore = scratch_.joins;
    StrategyList known = CrossStrategyLists(ctx, scratch_, a1, b1, nullptr, true);
    const std::uint64_t knownJoins = scratch_.joins - joinsBefore;
    StrategyList walked = CrossStrategyLists(ctx, scratch_, a2, b2, nullptr);
    EXPECT_EQ(Describe(ctx, known), Describe(ctx, walked)) << "round " << round;
    EXPECT_EQ(knownJoins, scratch_.joins - joinsBefore - knownJoins) << "round " << round;
    ReleaseStrategyList(ctx, known);
    ReleaseStrategyList(ctx, walked);
  }
}

// Large lists go through the index of the first list: the union still keeps
// what the plain walk keeps, in its order, also for lists holding dominated
// and equal strategies themselves.
TEST_F(CombineTest, IndexedUnionMatchesThePlainWalk) {
  SetUpLayouts(ctx, "QT9874", 0, 0);
  RandomLists lists{std::mt19937(11), '!'};
  std::vector<int> all(64);
  for (int mask = 0; mask < 64; ++mask) all[static_cast<std::size_t>(mask)] = mask;
  for (int round = 0; round < 12; ++round) {
    const int range = 2 + round % 2;
    StrategyList a = lists.MakeList(ctx, all, 150 + round * 10, range);
    StrategyList b = lists.MakeList(ctx, all, 120, range, a);
    const auto [indexed, plain] = UnitedBothWays(ctx, scratch_, a, b, 1);
    EXPECT_EQ(indexed, plain) << "round " << round;
  }
}

// A union shared out over threads (its candidates asked a round at a time)
// keeps what the plain walk keeps, in its order: also where candidates are
// covered by many strategies that earlier candidates of the round remove.
TEST_F(CombineTest, SharedOutUnionMatchesThePlainWalk) {
  SetUpLayouts(ctx, "QT9874", 0, 0);
  RandomLists lists{std::mt19937(17), '!'};
  std::vector<int> all(64);
  for (int mask = 0; mask < 64; ++mask) all[static_cast<std::size_t>(mask)] = mask;
  for (int round = 0; round < 16; ++round) {
    const int range = 2 + round % 3;
    StrategyList a = lists.MakeList(ctx, all, 100 + round * 20, range);
    StrategyList b = lists.MakeList(ctx, all, 150, range, round % 2 ? a : nullptr);
    ctx.parallelFrom = 0;
    const auto [shared, plain] = UnitedBothWays(ctx, scratch_, a, b, 1 + round % 4);
    EXPECT_EQ(shared, plain) << "round " << round;
  }
}

// A candidate of a shared-out union covered by more strategies than a thread
// keeps for it, the kept ones removed by an earlier candidate of its round:
// the next covering strategy is still found, and the candidate goes.
TEST_F(CombineTest, SharedOutUnionFindsACoverBeyondTheKeptOnes) {
  SetUpLayouts(ctx, "QT9874", 0, 0);
  // Every layout takes `value`, layout `at` takes `there`.
  auto line = [&](int value, int at, int there, char card) {
    LayoutList layouts = nullptr;
    for (int mask = 63; mask >= 0; --mask)
      layouts = NewLayoutNode(ctx, static_cast<LayoutMask>(mask),
                              static_cast<std::uint8_t>(mask == at ? there : value), layouts);
    PlayTreeNode* tree = NewPlayTreeNode(ctx, card, '-', nullptr, nullptr);
    StrategyList none = nullptr;
    return NewStrategy(ctx, layouts, '?', tree, 0, 0, none);
  };
  // First list: four lines covering C that E beats, a fifth covering C that
  // E does not beat, then lines of one high layout that touch none of them.
  std::vector<Strategy*> first = {line(2, 0, 2, 'a'), line(2, 0, 2, 'b'), line(2, 0, 2, 'c'),
                                  line(2, 0, 2, 'd'), line(2, 0, 4, 'F')};
  std::vector<Strategy*> second = {line(3, 0, 2, 'E'), line(1, 0, 1, 'C')};
  for (int k = 0; k < 64; ++k) {
    first.push_back(line(0, k, 13, 'x'));
    first.push_back(line(0, k, 12, 'x'));
    second.push_back(line(0, k, 11, 'y'));
    second.push_back(line(0, k, 10, 'y'));
  }
  auto chain = [](const std::vector<Strategy*>& v) {
    for (std::size_t i = 0; i + 1 < v.size(); ++i) v[i]->next = v[i + 1];
    return v.front();
  };
  StrategyList a1 = chain(first), b1 = chain(second);
  StrategyList a2 = PlainCopy(ctx, a1), b2 = PlainCopy(ctx, b1);
  ctx.threads = 2;
  ctx.parallelFrom = 0;
  StrategyList shared = UniteStrategyLists(ctx, scratch_, a1, b1);
  ctx.threads = 1;
  StrategyList plain = UniteStrategyLists(ctx, scratch_, a2, b2);
  const std::string kept = Describe(ctx, shared);
  EXPECT_EQ(kept, Describe(ctx, plain));
  EXPECT_NE(kept.find("E:"), std::string::npos);
  EXPECT_EQ(kept.find("C:"), std::string::npos) << "F still covers C";
  EXPECT_EQ(kept.find("a:"), std::string::npos) << "E beats the first four";
  ReleaseStrategyList(ctx, shared);
  ReleaseStrategyList(ctx, plain);
}

// A combination gives its working room back when it holds more than the
// context keeps, and keeps it otherwise; what it makes is the same.
TEST_F(CombineTest, CombinationsGiveBackTheRoomBeyondWhatIsKept) {
  SetUpLayouts(ctx, "QT9874", 0, 0);
  RandomLists lists{std::mt19937(23), '!'};
  std::vector<int> all(64);
  for (int mask = 0; mask < 64; ++mask) all[static_cast<std::size_t>(mask)] = mask;
  const std::vector<int> half = lists.Masks(64, 50);
  auto both = [&](std::size_t kept) {
    RandomLists same{std::mt19937(29), '!'};
    ctx.keptScratch = kept;
    StrategyList a = same.MakeList(ctx, all, 150, 3), b = same.MakeList(ctx, all, 120, 3);
    StrategyList united = UniteStrategyLists(ctx, scratch_, a, b);
    const std::size_t afterUnion = scratch_.home.Bytes();
    StrategyList c = same.MakeList(ctx, half, 40, 3), d = same.MakeList(ctx, half, 30, 3);
    StrategyList crossed = CrossStrategyLists(ctx, scratch_, c, d, nullptr);
    const std::size_t afterCross = scratch_.home.Bytes();
    const std::string made = Describe(ctx, united) + "|" + Describe(ctx, crossed);
    ReleaseStrategyList(ctx, united);
    ReleaseStrategyList(ctx, crossed);
    return std::make_tuple(made, afterUnion, afterCross);
  };
  const auto [keptMade, keptUnion, keptCross] = both(std::size_t{64} << 20);
  const auto [trimmedMade, trimmedUnion, trimmedCross] = both(0);
  EXPECT_EQ(trimmedMade, keptMade);
  EXPECT_GT(keptUnion, 0u);
  EXPECT_GT(keptCross, 0u);
  EXPECT_EQ(trimmedUnion, 0u);
  EXPECT_EQ(trimmedCross, 0u);
}

// What the cross product tells its progress, and the joins it counts, are
// the same on all its paths: the list walk (small or unpacked lists) and the
// prepared product of packed lists.
TEST_F(CombineTest, CrossTellsItsProgressRowByRowOnEveryPath) {
  SetUpLayouts(ctx, "QT9874", 0, 0);
  struct Case {
    int rows, columns;
    bool packed;
    const char* path;
  };
  const Case cases[] = {
      {2, 3, true, "walk"}, {12, 9, true, "prepared"}, {5, 20, false, "walk without packing"}};
  for (const Case& c : cases) {
    RandomLists lists{std::mt19937(3), '!'};
    const std::vector<int> masks = lists.Masks(64, 60);
    StrategyList a = lists.MakeList(ctx, masks, c.rows, 3);
    StrategyList b = lists.MakeList(ctx, masks, c.columns, 3);
    if (!c.packed) {
      StrategyList plainA = PlainCopy(ctx, a), plainB = PlainCopy(ctx, b);
      ReleaseStrategyList(ctx, a);
      ReleaseStrategyList(ctx, b);
      a = plainA;
      b = plainB;
    }
    std::string expected = "S" + std::to_string(c.rows) + "x" + std::to_string(c.columns);
    for (int row = 1; row <= c.rows; ++row) expected += " R" + std::to_string(row) + " D";
    expected += " F";
    CombineScratch scratch;
    ProgressLog progress;
    StrategyList r = CrossStrategyLists(ctx, scratch, a, b, &progress);
    EXPECT_EQ(progress.text, expected) << c.path;
    EXPECT_EQ(scratch.joins, static_cast<std::uint64_t>(c.rows * c.columns)) << c.path;
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
    ReleaseStrategyList(ctx, r);
  }
}

// Runs a cross product of its own, on another scratch, while the one it
// watches is under way.
class CrossInTheMiddle : public CrossProgress {
 public:
  explicit CrossInTheMiddle(std::function<void()> cross) : cross_(std::move(cross)) {}
  void Started(std::uint64_t, std::uint64_t) override {}
  void RowStarted(std::uint64_t row) override {
    if (row == 2) cross_();
  }
  void RowDone() override {}
  void Finished() override {}

 private:
  std::function<void()> cross_;
};

// Each analysis keeps the state of its combinations in its own scratch: a
// cross product run in the middle of another, on a second scratch, changes
// neither result nor either join count, on either path.
TEST_F(CombineTest, CrossProductsOnTheirOwnScratchesDoNotDisturbEachOther) {
  SetUpLayouts(ctx, "QT9874", 0, 0);
  // Two lists of overlapping layouts, as the search makes them.
  auto makeLists = [this](unsigned seed, int rows, int columns, bool packed) {
    RandomLists lists{std::mt19937(seed), '!'};
    std::vector<int> first = lists.Masks(64, 70), second;
    for (int mask : first)
      if (lists.random() % 3 != 0) second.push_back(mask);
    for (int extra = 0; extra < 64 && second.size() < first.size() + 2; ++extra)
      if (std::find(first.begin(), first.end(), extra) == first.end()) second.push_back(extra);
    std::sort(second.begin(), second.end());
    std::pair<StrategyList, StrategyList> made{lists.MakeList(ctx, first, rows, 3),
                                               lists.MakeList(ctx, second, columns, 3)};
    if (!packed) {
      std::pair<StrategyList, StrategyList> plain{PlainCopy(ctx, made.first), PlainCopy(ctx, made.second)};
      ReleaseStrategyList(ctx, made.first);
      ReleaseStrategyList(ctx, made.second);
      made = plain;
    }
    return made;
  };
  auto crossAlone = [&](unsigned seed, int rows, int columns, bool packed) {
    auto [a, b] = makeLists(seed, rows, columns, packed);
    CombineScratch scratch;
    StrategyList r = CrossStrategyLists(ctx, scratch, a, b, nullptr);
    const std::string text = Describe(ctx, r);
    ReleaseStrategyList(ctx, r);
    return text;
  };
  for (const bool outerPacked : {true, false})
    for (const bool innerPacked : {true, false}) {
      const std::string outerAlone = crossAlone(1, 20, 15, outerPacked);
      const std::string innerAlone = crossAlone(2, 18, 12, innerPacked);
      CombineScratch outerScratch, innerScratch;
      std::string innerText;
      CrossInTheMiddle middle([&] {
        auto [a, b] = makeLists(2, 18, 12, innerPacked);
        StrategyList r = CrossStrategyLists(ctx, innerScratch, a, b, nullptr);
        innerText = Describe(ctx, r);
        ReleaseStrategyList(ctx, r);
      });
      auto [a, b] = makeLists(1, 20, 15, outerPacked);
      StrategyList r = CrossStrategyLists(ctx, outerScratch, a, b, &middle);
      const std::string where = std::string(outerPacked ? "packed" : "plain") + " in " +
                                (innerPacked ? "packed" : "plain");
      EXPECT_EQ(Describe(ctx, r), outerAlone) << where;
      EXPECT_EQ(innerText, innerAlone) << where;
      EXPECT_EQ(outerScratch.joins, 20u * 15u) << where;
      EXPECT_EQ(innerScratch.joins, 18u * 12u) << where;
      ReleaseStrategyList(ctx, r);
    }
}

}  // namespace
