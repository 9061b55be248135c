#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "layouts/masks.h"
#include "platform/memory.h"
#include "platform/workers.h"
#include "strategy/packed.h"
#include "strategy/strategy.h"
#include "strategy/strategy_test_support.h"
#include "test_support.h"

namespace {

class PlayTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpLayouts(ctx, "KJ75", 0, 0);
    held_ = ctx.memory.Held();
  }
  void TearDown() override {
    DisposeSpareNodes(ctx);
    EXPECT_EQ(ctx.memory.Held(), held_) << "blocks leaked";
  }
  AnalysisContext ctx;
  std::size_t held_ = 0;
};

PlayTreeNode* Chain(StrategyContext& ctx, std::initializer_list<char> defences) {
  PlayTreeNode* head = nullptr;
  for (auto it = std::rbegin(defences); it != std::rend(defences); ++it)
    head = NewPlayTreeNode(ctx, *it, 'A', nullptr, head);
  return head;
}

TEST_F(PlayTreeTest, ReleaseFreesNodesWithZeroOrOneReference) {
  PlayTreeNode* node = NewPlayTreeNode(ctx, '2', 'A', Chain(ctx, {'3'}), Chain(ctx, {'4', '5'}));
  node->refs = 0;
  ReleasePlayTree(ctx, node);
  EXPECT_EQ(node, nullptr);
}

TEST_F(PlayTreeTest, SharedNodeIsOnlyDecremented) {
  PlayTreeNode* node = Chain(ctx, {'2'});
  PlayTreeNode* other = SharePlayTree(node);
  ReleasePlayTree(ctx, node);
  ASSERT_EQ(other->refs, 1);
  ReleasePlayTree(ctx, other);
}

// A column of a large cross product ends in the trees of more joins than a
// 16-bit count holds; the node must live until the last one lets go.
TEST_F(PlayTreeTest, NodeSharedMoreThanSixteenBitsCountsStaysUntilTheLastRelease) {
  PlayTreeNode* node = Chain(ctx, {'2'});
  const std::size_t held = ctx.memory.Held();
  std::vector<PlayTreeNode*> shares;
  for (int i = 0; i < 70000; ++i) shares.push_back(SharePlayTree(node));
  ReleasePlayTree(ctx, node);
  for (std::size_t i = 0; i + 1 < shares.size(); ++i) ReleasePlayTree(ctx, shares[i]);
  EXPECT_EQ(ctx.memory.Held(), held) << "freed too early";
  EXPECT_EQ(shares.back()->refs, 1u);
  ReleasePlayTree(ctx, shares.back());
  EXPECT_LT(ctx.memory.Held(), held);
}

TEST_F(PlayTreeTest, JoinWithNoneGivesTheChainItself) {
  PlayTreeNode* chain = Chain(ctx, {'2', '3'});
  PlayTreeNode* joined = JoinPlayTrees(ctx, nullptr, chain);
  EXPECT_EQ(joined, chain);
  PlayTreeNode* unchanged = JoinPlayTrees(ctx, joined, nullptr);
  EXPECT_EQ(unchanged, chain);
  EXPECT_EQ(unchanged->sibling->defence, '3');
  EXPECT_EQ(unchanged->sibling->sibling, nullptr);
  ReleasePlayTree(ctx, unchanged);
}

// The defender cards of a plain chain, in its order.
std::string ChainText(const PlayTreeNode* chain) {
  std::string text;
  for (; chain; chain = chain->sibling) text += chain->defence;
  return text;
}

TEST_F(PlayTreeTest, FlatteningRelinksUnsharedFrontAndCopiesFromFirstSharedNode) {
  // Chain 2 -> 3 -> 4 where 3 is also held elsewhere.
  PlayTreeNode* four = NewPlayTreeNode(ctx, '4', 'K', nullptr, nullptr);
  PlayTreeNode* continuation = NewPlayTreeNode(ctx, '9', 'Q', nullptr, nullptr);
  PlayTreeNode* three = NewPlayTreeNode(ctx, '3', 'K', continuation, four);
  PlayTreeNode* two = NewPlayTreeNode(ctx, '2', 'A', nullptr, three);
  PlayTreeNode* elsewhere = SharePlayTree(three);
  PlayTreeNode* second = Chain(ctx, {'8'});

  PlayTreeNode* joined = JoinPlayTrees(ctx, two, second);
  ASSERT_EQ(joined->defence, kJoinedChains);  // one node for both chains
  EXPECT_EQ(joined->continuation, two);
  EXPECT_EQ(joined->sibling, second);
  FlattenPlayTree(ctx, joined);
  ASSERT_EQ(joined, two);  // the unshared head is reused
  PlayTreeNode* copy3 = joined->sibling;
  ASSERT_NE(copy3, three);  // the shared node is copied ...
  EXPECT_EQ(copy3->defence, '3');
  EXPECT_EQ(copy3->continuation, continuation);  // ... sharing its continuation
  EXPECT_EQ(continuation->refs, 2);
  PlayTreeNode* copy4 = copy3->sibling;
  ASSERT_NE(copy4, four);  // and so is everything after it
  EXPECT_EQ(copy4->defence, '4');
  EXPECT_EQ(copy4->sibling, second);
  // The chain seen elsewhere is untouched.
  EXPECT_EQ(three->refs, 1);
  EXPECT_EQ(three->sibling, four);
  EXPECT_EQ(four->sibling, nullptr);
  EXPECT_EQ(four->refs, 1);

  ReleasePlayTree(ctx, joined);
  ReleasePlayTree(ctx, elsewhere);
}

// A cross product joins its rows' trees again at every list, and its rows
// and columns are shared by many joins: flattening one join gives the whole
// chain in order and leaves every other join, and the parts, as they were.
TEST_F(PlayTreeTest, FlatteningNestedSharedJoinsLeavesTheOthersWhole) {
  PlayTreeNode* row = JoinPlayTrees(ctx, Chain(ctx, {'2'}), Chain(ctx, {'5', '7'}));
  PlayTreeNode* column = Chain(ctx, {'9'});
  PlayTreeNode* first = JoinPlayTrees(ctx, SharePlayTree(row), SharePlayTree(column));
  PlayTreeNode* other = JoinPlayTrees(ctx, SharePlayTree(row), Chain(ctx, {'T'}));
  PlayTreeNode* shared = SharePlayTree(first);
  const std::size_t held = ctx.memory.Held();

  FlattenPlayTree(ctx, first);
  EXPECT_EQ(ChainText(first), "2579");
  EXPECT_EQ(shared->defence, kJoinedChains);
  EXPECT_GT(ctx.memory.Held(), held);  // the shared parts were copied
  FlattenPlayTree(ctx, other);
  EXPECT_EQ(ChainText(other), "257T");
  FlattenPlayTree(ctx, shared);
  EXPECT_EQ(ChainText(shared), "2579");
  FlattenPlayTree(ctx, row);
  EXPECT_EQ(ChainText(row), "257");
  EXPECT_EQ(ChainText(column), "9");

  for (PlayTreeNode* tree : {first, other, shared, row, column}) ReleasePlayTree(ctx, tree);
}

TEST_F(PlayTreeTest, FlatteningWithoutMemoryLosesTheTreeAndLowersTheGuard) {
  PlayTreeNode* row = Chain(ctx, {'2', '3'});
  PlayTreeNode* joined = JoinPlayTrees(ctx, SharePlayTree(row), Chain(ctx, {'4'}));
  ctx.memory.SetLimit(ctx.memory.Used());  // the shared row cannot be copied
  FlattenPlayTree(ctx, joined);
  EXPECT_EQ(joined, nullptr);
  EXPECT_FALSE(ctx.memory.Ok());
  EXPECT_EQ(ChainText(row), "23");  // the row is whole
  ReleasePlayTree(ctx, row);
}

class StrategyRecordTest : public PlayTreeTest {};

TEST_F(StrategyRecordTest, ExtendGivesATreeNodeAndResetsTheCard) {
  Strategy* s = MakeStrategy(ctx, {1, 2}, 0, 0, 'Q');
  StrategyList list = ExtendPlayTrees(ctx, s, '7');
  ASSERT_NE(list->tree, nullptr);
  EXPECT_EQ(list->tree->defence, '7');
  EXPECT_EQ(list->tree->reply, 'Q');
  EXPECT_EQ(list->tree->continuation, nullptr);
  EXPECT_EQ(list->card, '?');
  ReleaseStrategyList(ctx, list);
}

TEST_F(StrategyRecordTest, TagStrategiesCutsTheListWhenMemoryRunsOut) {
  StrategyList empty = nullptr;
  ctx.memory.SetOk(false);
  EXPECT_EQ(TagStrategies(ctx, empty, 'A'), nullptr);
  ctx.memory.SetOk(true);
  Strategy* b = MakeStrategy(ctx, {1});
  Strategy* a = MakeStrategy(ctx, {2});
  a->next = b;
  StrategyList tagged = TagStrategies(ctx, a, 'K');
  EXPECT_EQ(tagged->card, 'K');
  EXPECT_EQ(tagged->next->card, 'K');
  ctx.memory.SetOk(false);
  EXPECT_EQ(TagStrategies(ctx, tagged, 'Q'), nullptr);  // released whole
  ctx.memory.SetOk(true);
}

TEST_F(StrategyRecordTest, FailedNewStrategyReleasesEverythingItWasGiven) {
  StrategyList following = MakeStrategy(ctx, {1, 1});
  LayoutList layouts = MakeList(ctx, {{0, 3}, {1, 2}});
  PlayTreeNode* tree = Chain(ctx, {'2'});
  ctx.memory.SetOk(false);
  EXPECT_EQ(NewStrategy(ctx, layouts, 'A', tree, 0, 0, following), nullptr);
  EXPECT_EQ(layouts, nullptr);
  EXPECT_EQ(tree, nullptr);
  EXPECT_EQ(following, nullptr);
  ctx.memory.SetOk(true);
}

TEST_F(StrategyRecordTest, NewStrategyStartsUnevaluated) {
  Strategy* s = MakeStrategy(ctx, {4, 3}, 2, 5, 'J');
  EXPECT_EQ(s->maximal, 1);
  EXPECT_EQ(s->eliminated, 0);
  EXPECT_EQ(s->letter, '?');
  EXPECT_EQ(s->beater, nullptr);
  EXPECT_EQ(s->goals, nullptr);
  EXPECT_EQ(s->switches, 2);
  EXPECT_EQ(s->crossings, 5);
  EXPECT_EQ(s->values[0], 4);
  EXPECT_EQ(s->values[1], 3);
  EXPECT_EQ(s->values[2], kAbsent);
  EXPECT_EQ(s->blockSums[0], 7);
  StrategyList list = s;
  ReleaseStrategyList(ctx, list);
}

// Block sums add the covered values of each eight layouts; only trick counts
// (0 to 13) on the covered layouts let the packed comparisons be used.
TEST_F(StrategyRecordTest, PackedBlockSumsAndCleanFlag) {
  struct Case {
    std::initializer_list<int> values;  // on masks 0, 1, ... of the sixteen
    int firstSum, secondSum;
    bool clean;
  };
  const Case cases[] = {
      {{4, 3}, 7, 0, true},
      {{13, 13, 13, 13, 13, 13, 13, 13, 1}, 104, 1, true},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 13}, 0, 13, true},
      {{2, 14}, 16, 0, false},
      {{1, 1, 1, 1, 1, 1, 1, 1, 1, 0x80}, 8, 129, false},
  };
  for (const Case& c : cases) {
    Strategy* s = MakeStrategy(ctx, c.values);
    EXPECT_EQ(s->blockSums[0], c.firstSum);
    EXPECT_EQ(s->blockSums[1], c.secondSum);
    EXPECT_EQ(s->packedClean, c.clean ? 1 : 0);
    StrategyList list = s;
    ReleaseStrategyList(ctx, list);
  }
}

TEST_F(StrategyRecordTest, RemoveAtHeadAndInTheMiddle) {
  Strategy* c = MakeStrategy(ctx, {3});
  Strategy* b = MakeStrategy(ctx, {2});
  Strategy* a = MakeStrategy(ctx, {1});
  a->next = b;
  b->next = c;
  StrategyList head = a;
  Strategy* current = b;
  RemoveStrategyAt(ctx, current, a, head);
  EXPECT_EQ(current, c);
  EXPECT_EQ(a->next, c);
  current = head;
  RemoveStrategyAt(ctx, current, nullptr, head);
  EXPECT_EQ(head, c);
  EXPECT_EQ(current, c);
  EXPECT_EQ(CountStrategies(head), 1);
  ReleaseStrategyList(ctx, head);
}

TEST_F(StrategyRecordTest, DeletingFromAnEmptyListIsReported) {
  int reports = 0;
  ctx.reports.SetHook([](std::string_view m) { EXPECT_EQ(m, "could not delete empty strat"); });
  StrategyList empty = nullptr;
  DeleteFirstStrategy(ctx, empty);
  reports = ctx.reports.Count();
  EXPECT_EQ(reports, 1);
}

// A strategy made from packed values has the layout list those values say,
// built on first use, the covered layouts in rising order.
TEST_F(StrategyRecordTest, ListOfAStrategyFromValuesIsBuiltOnFirstUse) {
  std::uint8_t values[16];
  std::fill(std::begin(values), std::end(values), kAbsent);
  values[3] = 2;
  values[9] = 0;
  values[12] = 4;
  PlayTreeNode* tree = nullptr;
  StrategyList none = nullptr;
  Strategy* s = NewStrategyFromValues(ctx, '?', tree, 1, 2, none, values);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->layouts, nullptr);
  EXPECT_EQ(s->blockSums[0], 2);
  EXPECT_EQ(s->blockSums[1], 4);
  std::vector<std::pair<int, int>> got;
  for (LayoutNode* n = LayoutsOf(ctx, *s); n; n = n->next) got.emplace_back(n->mask, n->value);
  EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{3, 2}, {9, 0}, {12, 4}}));
  EXPECT_EQ(LayoutsOf(ctx, *s), s->layouts) << "built once";
  StrategyList list = s;
  ReleaseStrategyList(ctx, list);
}

// Exchanging layouts gives the same values and list whether the list was
// built or left to first use.
TEST_F(StrategyRecordTest, EquivalentLayoutsOfAStrategyFromValuesMatchTheBuiltList) {
  LayoutList layouts = MakeList(ctx, {{1, 3}, {2, 1}, {8, 2}, {13, 0}});
  PlayTreeNode* tree = nullptr;
  StrategyList none = nullptr;
  StrategyList built = NewStrategy(ctx, layouts, '?', tree, 0, 0, none);
  StrategyList pending = NewStrategyFromValues(ctx, '?', tree, 0, 0, none, built->values);
  AddEquivalentLayouts(ctx, built, '7', '5');
  AddEquivalentLayouts(ctx, pending, '7', '5');
  EXPECT_TRUE(std::equal(built->values, built->values + 16, pending->values));
  std::vector<std::pair<int, int>> a, b;
  for (LayoutNode* n = LayoutsOf(ctx, *built); n; n = n->next) a.emplace_back(n->mask, n->value);
  for (LayoutNode* n = LayoutsOf(ctx, *pending); n; n = n->next) b.emplace_back(n->mask, n->value);
  EXPECT_EQ(a, b);
  EXPECT_FALSE(a.empty());
  ReleaseStrategyList(ctx, built);
  ReleaseStrategyList(ctx, pending);
}

// Packing sums and checks only the blocks a list touches; whatever the list,
// the sums, the cleanliness and the covered words are those of every block.
TEST_F(StrategyRecordTest, PackedSumsAndCleanlinessAreThoseOfEveryBlock) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> nodes;
  };
  const std::vector<Case> cases = {
      {"one block", {{1, 3}, {2, 1}}},
      {"blocks apart", {{0, 2}, {13, 4}, {15, 1}}},
      {"falling masks", {{13, 4}, {2, 1}, {9, 3}}},
      {"a mask twice", {{9, 3}, {9, 5}, {12, 2}}},
      {"not a trick count", {{3, 2}, {10, 200}}},
      {"a no-value marker", {{4, 254}, {11, 1}}},
  };
  for (const Case& c : cases) {
    LayoutList layouts = nullptr;
    for (auto node = c.nodes.rbegin(); node != c.nodes.rend(); ++node)
      layouts = NewLayoutNode(ctx, static_cast<LayoutMask>(node->first), static_cast<std::uint8_t>(node->second),
                              layouts);
    PlayTreeNode* tree = nullptr;
    StrategyList none = nullptr;
    StrategyList s = NewStrategy(ctx, layouts, '?', tree, 0, 0, none);
    std::vector<std::uint8_t> packedSums(s->blockSums, s->blockSums + 8);
    const int packedClean = s->packedClean;
    ComputeBlockSums(ctx, *s);
    EXPECT_EQ(packedSums, std::vector<std::uint8_t>(s->blockSums, s->blockSums + 8)) << c.name;
    bool clean = true;
    for (int mask = 0; mask < PackedValueBytes(ctx); ++mask)
      clean = clean && (s->values[mask] == kAbsent || s->values[mask] <= 13);
    EXPECT_EQ(packedClean, clean ? 1 : 0) << c.name;
    std::uint64_t cover = 0;
    for (int mask = 0; mask < PackedValueBytes(ctx); ++mask)
      if (s->values[mask] < 0x80) cover |= std::uint64_t{1} << (mask / 8);
    EXPECT_EQ(s->coverWords, cover) << c.name;
    ReleaseStrategyList(ctx, s);
  }
}

// About two thirds of the 16 layouts of four unknown cards, values 0 to 4.
LayoutList RandomLayouts(LayoutContext& ctx, std::mt19937& random) {
  LayoutList layouts = nullptr;
  for (int mask = 15; mask >= 0; --mask)
    if (random() % 3 != 0)
      layouts = NewLayoutNode(ctx, static_cast<LayoutMask>(mask), static_cast<std::uint8_t>(random() % 5), layouts);
  return layouts;
}

// The same for many lists and every pair of the unknown cards, and the same
// as the exchange of the layout list itself, node by node.
TEST_F(StrategyRecordTest, EquivalentLayoutsFromValuesMatchTheBuiltListForEveryPairOfCards) {
  std::mt19937 random(3);
  const std::pair<char, char> pairs[] = {{'7', '5'}, {'J', '7'}, {'K', '5'}, {'K', 'J'}, {'5', 'J'}};
  for (int round = 0; round < 200; ++round) {
    LayoutList layouts = RandomLayouts(ctx, random);
    if (!layouts) continue;
    PlayTreeNode* tree = nullptr;
    StrategyList none = nullptr;
    LayoutList exchanged = CopyLayoutList(ctx, layouts);
    StrategyList built = NewStrategy(ctx, layouts, '?', tree, 0, 0, none);
    StrategyList pending = NewStrategyFromValues(ctx, '?', tree, 0, 0, none, built->values);
    const auto [card, equivalent] = pairs[round % 5];
    AddExchangedLayouts(ctx, exchanged, card, equivalent);
    AddEquivalentLayouts(ctx, built, card, equivalent);
    AddEquivalentLayouts(ctx, pending, card, equivalent);
    std::vector<std::pair<int, int>> a, b, expected;
    for (LayoutNode* n = LayoutsOf(ctx, *built); n; n = n->next) a.emplace_back(n->mask, n->value);
    for (LayoutNode* n = LayoutsOf(ctx, *pending); n; n = n->next) b.emplace_back(n->mask, n->value);
    for (LayoutNode* n = exchanged; n; n = n->next) expected.emplace_back(n->mask, n->value);
    ReleaseLayoutList(ctx, exchanged);
    EXPECT_EQ(a, expected) << "round " << round;
    EXPECT_EQ(b, expected) << "round " << round;
    EXPECT_TRUE(std::equal(built->blockSums, built->blockSums + 2, pending->blockSums)) << "round " << round;
    std::uint64_t cover = 0;
    for (const auto& [mask, value] : expected) cover |= std::uint64_t{1} << (mask / 8);
    EXPECT_EQ(built->coverWords, cover) << "round " << round;
    EXPECT_EQ(pending->coverWords, cover) << "round " << round;
    ReleaseStrategyList(ctx, built);
    ReleaseStrategyList(ctx, pending);
  }
}

// A long list is exchanged by the threads where its strategies' lists wait
// (and in order, as before, where they do not): the same strategies as the
// exchange by one thread alone.
TEST_F(StrategyRecordTest, EquivalentLayoutsOfALongListAreTheSameWithThreads) {
  std::mt19937 random(11);
  WorkerPool pool(4);
  for (const auto& [card, equivalent] : {std::pair{'7', '5'}, std::pair{'K', 'J'}}) {
    StrategyList lists[2] = {nullptr, nullptr};
    for (int n = 0; n < 3000; ++n) {
      LayoutList layouts = RandomLayouts(ctx, random);
      if (!layouts) continue;
      const bool waiting = random() % 4 != 0;
      for (StrategyList& list : lists) {
        PlayTreeNode* tree = nullptr;
        LayoutList copy = CopyLayoutList(ctx, layouts);
        Strategy* s = NewStrategy(ctx, copy, '?', tree, 0, 0, list);
        if (waiting) {
          StrategyList rest = s->next;
          s->next = nullptr;
          StrategyList made = NewStrategyFromValues(ctx, '?', tree, 0, 0, rest, s->values);
          ReleaseStrategyList(ctx, s);
          s = made;
        }
        list = s;
      }
      ReleaseLayoutList(ctx, layouts);
    }
    AddEquivalentLayouts(ctx, lists[0], card, equivalent);
    AddEquivalentLayouts(ctx, lists[1], card, equivalent, &pool);
    const int bytes = PackedValueBytes(ctx);
    int n = 0;
    for (Strategy *a = lists[0], *b = lists[1]; a || b; a = a->next, b = b->next, ++n) {
      ASSERT_TRUE(a && b) << "strategy " << n;
      EXPECT_TRUE(std::equal(a->values, a->values + bytes, b->values)) << "strategy " << n;
      EXPECT_TRUE(std::equal(a->blockSums, a->blockSums + 2, b->blockSums)) << "strategy " << n;
      EXPECT_EQ(a->coverWords, b->coverWords) << "strategy " << n;
      EXPECT_EQ(a->layoutsPending, b->layoutsPending) << "strategy " << n;
      EXPECT_EQ(a->packedClean, b->packedClean) << "strategy " << n;
    }
    for (StrategyList& list : lists) ReleaseStrategyList(ctx, list);
  }
}

TEST_F(StrategyRecordTest, EquivalentLayoutsTakeTheExchangedResults) {
  // Unknown K J 7 5: exchange 7 and 5. Layout 0b0010 (7 with West) gets the
  // value of 0b0001 (5 with West), and a layout present twice keeps the smaller.
  LayoutList layouts = MakeList(ctx, {{1, 3}, {2, 1}});
  PlayTreeNode* tree = nullptr;
  StrategyList none = nullptr;
  StrategyList list = NewStrategy(ctx, layouts, '?', tree, 0, 0, none);
  AddEquivalentLayouts(ctx, list, '7', '5');
  const LayoutNode* nodes = LayoutsOf(ctx, *list);
  ASSERT_NE(nodes, nullptr);
  ASSERT_NE(nodes->next, nullptr);
  EXPECT_EQ(nodes->mask, 1);
  EXPECT_EQ(nodes->value, 1);
  EXPECT_EQ(nodes->next->mask, 2);
  EXPECT_EQ(nodes->next->value, 1);
  EXPECT_EQ(nodes->next->next, nullptr);
  EXPECT_EQ(list->values[1], 1);
  EXPECT_EQ(list->values[2], 1);
  ReleaseStrategyList(ctx, list);
}

}  // namespace

// A join's packed word: in every lane the smaller of two trick counts, the
// one present where the other is absent, absent where both are; whatever
// the neighbouring lanes hold, so that nothing crosses between lanes.
TEST(PackedValuesTest, JoinOfTwoWordsIsTheSmallerOrThePresentValueInEveryLane) {
  std::vector<std::uint8_t> values;
  for (std::uint8_t v = 0; v <= 13; ++v) values.push_back(v);
  values.push_back(kAbsent);
  std::mt19937 random(9);
  for (int lane = 0; lane < 8; ++lane)
    for (const std::uint8_t x : values)
      for (const std::uint8_t y : values) {
        std::uint8_t a[8], b[8];
        for (int i = 0; i < 8; ++i) {
          a[i] = values[random() % values.size()];
          b[i] = values[random() % values.size()];
        }
        a[lane] = x;
        b[lane] = y;
        const std::uint64_t joined = LaneMinOrAbsent(PackedWord(a), PackedWord(b));
        std::uint8_t got[8];
        std::memcpy(got, &joined, sizeof got);
        for (int i = 0; i < 8; ++i)
          ASSERT_EQ(got[i], std::min(a[i], b[i])) << "lane " << i << " of " << int{x} << " and " << int{y};
      }
}
