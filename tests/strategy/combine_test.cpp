#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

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
  StrategyList united = UniteStrategyLists(ctx, list, newcomer);
  ASSERT_EQ(CountStrategies(united), 1);
  EXPECT_EQ(united->card, 'A');
  ReleaseStrategyList(ctx, united);
}

TEST_F(CombineTest, FewerSwitchesWinBeforeFewerCrossings) {
  StrategyList list = MakeStrategy(ctx, {2, 3}, /*switches=*/2, /*crossings=*/0, 'A');
  StrategyList newcomer = MakeStrategy(ctx, {2, 3}, 1, 5, 'B');
  StrategyList united = UniteStrategyLists(ctx, list, newcomer);
  ASSERT_EQ(CountStrategies(united), 1);
  EXPECT_EQ(united->card, 'B');
  StrategyList third = MakeStrategy(ctx, {2, 3}, 1, 4, 'C');
  united = UniteStrategyLists(ctx, united, third);
  ASSERT_EQ(CountStrategies(united), 1);
  EXPECT_EQ(united->card, 'C');
  ReleaseStrategyList(ctx, united);
}

TEST_F(CombineTest, UnionKeepsIncomparableStrategiesSecondListFirst) {
  StrategyList first =
      ListOf({MakeStrategy(ctx, {3, 1}, 0, 0, 'A'), MakeStrategy(ctx, {1, 1}, 0, 0, 'B')});
  StrategyList second =
      ListOf({MakeStrategy(ctx, {1, 3}, 0, 0, 'C'), MakeStrategy(ctx, {0, 0}, 0, 0, 'D')});
  StrategyList united = UniteStrategyLists(ctx, first, second);
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(second, nullptr);
  std::string cards;
  for (Strategy* s = united; s; s = s->next) cards += s->card;
  EXPECT_EQ(cards, "CA");  // B falls to C, D to A
  ReleaseStrategyList(ctx, united);
}

TEST_F(CombineTest, DropDominatedStopsAtTheFirstStrategyThatCoversTheCandidate) {
  // The candidate is covered by the first strategy; the later worse one stays.
  StrategyList list =
      ListOf({MakeStrategy(ctx, {3, 3}, 0, 0, 'A'), MakeStrategy(ctx, {1, 1}, 0, 0, 'B')});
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
  StrategyList r = UniteStrategyLists(ctx, a, empty);
  EXPECT_EQ(r, original);
  StrategyList empty2 = nullptr;
  r = UniteStrategyLists(ctx, empty2, r);
  EXPECT_EQ(r, original);
  StrategyList empty3 = nullptr;
  r = CrossStrategyLists(ctx, r, empty3);
  EXPECT_EQ(r, original);
  StrategyList empty4 = nullptr;
  r = CrossStrategyLists(ctx, empty4, r);
  EXPECT_EQ(r, original);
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
  ASSERT_NE(j->tree, nullptr);
  EXPECT_EQ(j->tree->defence, '2');
  EXPECT_EQ(j->tree->sibling->defence, '3');
  StrategyList list = ListOf({a, b, j});
  ReleaseStrategyList(ctx, list);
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

TEST_F(CombineTest, ProgressDisplayOnlyFromTenJoinsOn) {
  auto recorder = std::make_unique<RecordingBackend>();
  RecordingBackend* frames = recorder.get();
  con::SetBackend(std::move(recorder));
  con::Reset();

  StrategyList a = ListOf({MakeStrategy(ctx, {1, 2}), MakeStrategy(ctx, {2, 1})});
  StrategyList b = ListOf({MakeStrategy(ctx, {1, 2}), MakeStrategy(ctx, {2, 1}),
                           MakeStrategy(ctx, {3, 0}), MakeStrategy(ctx, {0, 3})});
  StrategyList r = CrossStrategyLists(ctx, a, b);
  EXPECT_TRUE(frames->frames.empty());
  ReleaseStrategyList(ctx, r);

  a = ListOf({MakeStrategy(ctx, {1, 2}), MakeStrategy(ctx, {2, 1})});
  b = ListOf({MakeStrategy(ctx, {1, 2}), MakeStrategy(ctx, {2, 1}), MakeStrategy(ctx, {3, 0}),
              MakeStrategy(ctx, {0, 3}), MakeStrategy(ctx, {1, 1})});
  r = CrossStrategyLists(ctx, a, b);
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
TEST_F(CombineTest, ProgressDisplayOfFiveDigitCountsIsErasedWhole) {
  con::Reset();
  std::vector<Strategy*> many;
  for (int i = 0; i < 10001; ++i) many.push_back(Unpacked(MakeStrategy(ctx, {1, 2})));
  StrategyList a = ListOf(many);
  StrategyList b = ListOf({MakeStrategy(ctx, {2, 1})});
  StrategyList r = CrossStrategyLists(ctx, a, b);
  EXPECT_EQ(con::RowTextTrimmed(1), "");
  EXPECT_EQ(con::WhereX(), 1);
  EXPECT_EQ(CountStrategies(r), 1);
  ReleaseStrategyList(ctx, r);
}

// More strategies than a 16-bit count holds: the display shows the true
// size.
TEST_F(CombineTest, ProgressDisplayShowsTheSizeOfListsBeyondSixteenBits) {
  auto recorder = std::make_unique<RecordingBackend>();
  RecordingBackend* frames = recorder.get();
  frames->limit = 6;
  con::SetBackend(std::move(recorder));
  con::Reset();
  std::vector<Strategy*> many;
  for (int i = 0; i < 70000; ++i) many.push_back(Unpacked(MakeStrategy(ctx, {1, 2})));
  StrategyList a = ListOf(many);
  StrategyList b = ListOf({MakeStrategy(ctx, {2, 1})});
  StrategyList r = CrossStrategyLists(ctx, a, b);
  ASSERT_GE(frames->frames.size(), 5u);
  EXPECT_EQ(frames->frames[4], "(70000x   1)");
  ReleaseStrategyList(ctx, r);
}

TEST_F(CombineTest, CrossKeepsOnlyUndominatedJoinsNewestFirst) {
  // Counted from here, not reset: the count is shared by every context.
  const std::uint64_t joinsBefore = JoinCount();
  StrategyList a =
      ListOf({MakeStrategy(ctx, {3, 0}, 0, 0, 'A'), MakeStrategy(ctx, {0, 3}, 0, 0, 'B')});
  StrategyList b =
      ListOf({MakeStrategy(ctx, {2, 2}, 0, 0, 'C'), MakeStrategy(ctx, {1, 3}, 0, 0, 'D')});
  StrategyList r = CrossStrategyLists(ctx, a, b);
  // Joins in order: A+C (2,0), A+D (1,0) dominated, B+C (0,2), B+D (0,3) beats B+C.
  std::vector<std::vector<int>> values;
  for (Strategy* s = r; s; s = s->next) values.push_back(ValuesOf(ctx, *s));
  EXPECT_EQ(values, (std::vector<std::vector<int>>{{0, 3}, {2, 0}}));
  EXPECT_EQ(JoinCount() - joinsBefore, 4u);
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
        *link = NewLayoutNode(ctx, static_cast<LayoutMask>(mask), static_cast<std::uint8_t>(value),
                              nullptr);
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
    StrategyList packed = CrossStrategyLists(ctx, a1, b1);
    StrategyList plain = CrossStrategyLists(ctx, a2, b2);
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
    StrategyList flat = UniteStrategyLists(ctx, a1, b1);
    StrategyList plain = UniteStrategyLists(ctx, a2, b2);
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
                            static_cast<std::uint8_t>(random() % static_cast<unsigned>(range)),
                            nullptr);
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

std::string Describe(StrategyContext& ctx, StrategyList list) {
  std::string text;
  for (Strategy* s = list; s; s = s->next) {
    for (PlayTreeNode* t = s->tree; t; t = t->sibling) text += t->defence;
    text += ':';
    for (int v : ValuesOf(ctx, *s)) text += static_cast<char>('0' + v);
    text += ' ' + std::to_string(s->switches) + ',' + std::to_string(s->crossings) + '\n';
  }
  return text;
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
    StrategyList packed = CrossStrategyLists(ctx, a1, b1);
    StrategyList plain = CrossStrategyLists(ctx, a2, b2);
    EXPECT_EQ(Describe(ctx, packed), Describe(ctx, plain)) << "round " << round;
    ReleaseStrategyList(ctx, packed);
    ReleaseStrategyList(ctx, plain);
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
    StrategyList a1 = lists.MakeList(ctx, all, 150 + round * 10, range);
    StrategyList b1 = lists.MakeList(ctx, all, 120, range, a1);
    StrategyList a2 = PlainCopy(ctx, a1), b2 = PlainCopy(ctx, b1);
    StrategyList indexed = UniteStrategyLists(ctx, a1, b1);
    StrategyList plain = UniteStrategyLists(ctx, a2, b2);
    EXPECT_EQ(Describe(ctx, indexed), Describe(ctx, plain)) << "round " << round;
    ReleaseStrategyList(ctx, indexed);
    ReleaseStrategyList(ctx, plain);
  }
}

}  // namespace
