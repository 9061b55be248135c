/*
 * Exercises linked lists of layouts, each node holding a mask and a value, together with the node
 * pool and memory guard behind them. With the cards KJ75 the mask bits are K = 8, J = 4, 7 = 2 and
 * 5 = 1, and a set bit puts the card with West. Nodes come from the pool of spare nodes first and
 * from the heap after that, and released lists go back to the pool. The tests own the lists they
 * build and must release them, because the fixture compares the memory held before and after. The
 * later tests lower the memory limit to make allocations fail at chosen points.
 */
#include "layouts/layout_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "layouts/masks.h"
#include "platform/memory.h"

namespace {

using Pairs = std::vector<std::pair<int, int>>;  // (mask, value) in list order

// The parameter is a copy of the head pointer, so walking it leaves the caller's list where it
// was.
Pairs Contents(LayoutList list) {
  Pairs pairs;
  for (; list; list = list->next) pairs.emplace_back(list->mask, list->value);
  return pairs;
}

// Compares node addresses, not contents, so two equal lists built separately share nothing.
bool SharesNodes(LayoutList a, LayoutList b) {
  std::set<const LayoutNode*> seen;
  for (; a; a = a->next) seen.insert(a);
  for (; b; b = b->next)
    if (seen.count(b)) return true;
  return false;
}

// Gives each test a fresh context for KJ75 with nothing known, collects reported messages in
// reports, and checks for leaks at the end.
class LayoutListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx.reports.SetHook([this](std::string_view message) { reports.emplace_back(message); });
    SetUpLayouts(ctx, "KJ75", 0, 0);
    // Taken after the set-up, so memory that the set-up itself holds is not counted as a leak.
    start_ = ctx.memory.Held();
  }
  void TearDown() override {
    // Spare nodes still count as held memory, so the pool must be emptied before the comparison.
    DisposeSpareNodes(ctx);
    EXPECT_EQ(ctx.memory.Held(), start_) << "layout nodes leaked";
  }
  // Builds from the last pair to the first, because a new node goes in front of the tail it is
  // given. The pairs keep their order and are not sorted, so tests can make unordered lists and
  // repeated masks.
  LayoutList Make(const Pairs& pairs) {
    LayoutList list = nullptr;
    for (auto it = pairs.rbegin(); it != pairs.rend(); ++it)
      list = NewLayoutNode(ctx, static_cast<LayoutMask>(it->first),
                           static_cast<std::uint8_t>(it->second), list);
    return list;
  }
  // Room for exactly `nodes` more nodes, with an empty pool.
  void AllowNodes(int nodes) {
    // Emptying the pool first matters twice: spare nodes would serve requests without touching the
    // limit, and they would inflate the held amount the limit is based on.
    DisposeSpareNodes(ctx);
    ctx.memory.SetLimit(ctx.memory.Held() + static_cast<std::size_t>(nodes) * sizeof(LayoutNode));
    // An earlier failure leaves the guard down, and while it is down the heap is not asked, so new
    // room alone would not help.
    ctx.memory.SetOk(true);
  }

  LayoutContext ctx;
  std::vector<std::string> reports;
  std::size_t start_ = 0;
};

TEST_F(LayoutListTest, AllLayoutsHoldsEveryLayoutWithWeight) {
  LayoutList all = AllLayouts(ctx);
  Pairs expected;
  // Four cards give 16 layouts, listed by ascending mask from 0 (all with East) to 15 (all with
  // West).
  for (int m = 0; m < 16; ++m) expected.emplace_back(m, kValueUnset);
  EXPECT_EQ(Contents(all), expected);
  ReleaseLayoutList(ctx, all);

  SetUpLayouts(ctx, "KJ75", 13, 0);  // West has no vacant place
  all = AllLayouts(ctx);
  EXPECT_EQ(Contents(all), (Pairs{{0, kValueUnset}}));
  ReleaseLayoutList(ctx, all);

  SetUpLayouts(ctx, "KJ7", 11, 0);  // West cannot hold all three
  all = AllLayouts(ctx);
  // Three cards give 8 layouts; mask 7, with all three in West's two vacant places, is left out.
  EXPECT_EQ(LayoutListLength(all), 7);
  for (LayoutList p = all; p; p = p->next) EXPECT_NE(p->mask, 7);
  ReleaseLayoutList(ctx, all);
}

TEST_F(LayoutListTest, FiltersKeepOrderAndValues) {
  Pairs source;
  // The formula gives neighbouring masks different values (0, 5, 10, 1, 6, ...), so a value that
  // ends up on the wrong mask shows.
  for (int m = 0; m < 16; ++m) source.emplace_back(m, (m * 5) % 14);
  LayoutList list = Make(source);

  struct FilterCase {
    const char* name;
    std::function<LayoutList(LayoutList)> filter;
    std::function<bool(LayoutMask)> keeps;
  };
  // Each filter is paired with a plain bit test that predicts what it keeps. A seat other than
  // East is treated as West, and "East fewer than 1" leaves only mask 15.
  const FilterCase cases[] = {
      {"J with East", [this](LayoutList l) { return LayoutsWithCard(ctx, l, kEast, 'J'); },
       [](LayoutMask m) { return (m & 4) == 0; }},
      {"J with West", [this](LayoutList l) { return LayoutsWithCard(ctx, l, kWest, 'J'); },
       [](LayoutMask m) { return (m & 4) != 0; }},
      {"5, seat not East", [this](LayoutList l) { return LayoutsWithCard(ctx, l, kSouth, '5'); },
       [](LayoutMask m) { return (m & 1) != 0; }},
      {"West fewer than 2", [this](LayoutList l) { return LayoutsWithFewer(ctx, l, kWest, 2); },
       [](LayoutMask m) { return std::popcount(m) < 2; }},
      {"East fewer than 1", [this](LayoutList l) { return LayoutsWithFewer(ctx, l, kEast, 1); },
       [](LayoutMask m) { return m == 15; }},
      {"East fewer than 0", [this](LayoutList l) { return LayoutsWithFewer(ctx, l, kEast, 0); },
       [](LayoutMask) { return false; }},
      {"copy", [this](LayoutList l) { return CopyLayoutList(ctx, l); },
       [](LayoutMask) { return true; }},
  };
  for (const FilterCase& c : cases) {
    Pairs expected;
    for (const auto& [mask, value] : source)
      if (c.keeps(static_cast<LayoutMask>(mask))) expected.emplace_back(mask, value);
    LayoutList result = c.filter(list);
    EXPECT_EQ(Contents(result), expected) << c.name;
    EXPECT_FALSE(SharesNodes(result, list)) << c.name;
    EXPECT_EQ(c.filter(nullptr), nullptr) << c.name;
    ReleaseLayoutList(ctx, result);
  }
  // Filters build new lists, so after all the cases the source must still hold its original masks
  // and values.
  EXPECT_EQ(Contents(list), source);
  ReleaseLayoutList(ctx, list);
}

TEST_F(LayoutListTest, ReleasedNodesAreReusedBeforeTheHeap) {
  EXPECT_FALSE(DisposeSpareNodes(ctx));
  LayoutList list = Make({{1, 1}, {2, 2}, {3, 3}});
  const LayoutNode* first = list;
  const LayoutNode* second = list->next;
  ReleaseLayoutList(ctx, list);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(SpareNodeCount(ctx), 3);
  ReleaseLayoutList(ctx, list);  // an empty list changes nothing
  EXPECT_EQ(SpareNodeCount(ctx), 3);

  const std::size_t requests = ctx.memory.Requests();
  // The pool hands the nodes out in the order of the released list, old head first, and the
  // request count stays unchanged.
  LayoutNode* a = NewLayoutNode(ctx, 7, 4, nullptr);
  LayoutNode* b = NewLayoutNode(ctx, 6, 5, a);
  EXPECT_EQ(a, first);
  EXPECT_EQ(b, second);
  EXPECT_EQ(Contents(b), (Pairs{{6, 5}, {7, 4}}));
  EXPECT_EQ(ctx.memory.Requests(), requests);
  EXPECT_EQ(SpareNodeCount(ctx), 1);

  ReleaseLayoutList(ctx, b);
  EXPECT_TRUE(DisposeSpareNodes(ctx));
  EXPECT_EQ(SpareNodeCount(ctx), 0);
  EXPECT_EQ(ctx.memory.Held(), start_);
  EXPECT_FALSE(DisposeSpareNodes(ctx));
}

TEST_F(LayoutListTest, SetValuesInsertAndSort) {
  LayoutList list = Make({{2, 1}, {5, 2}, {9, 3}});
  SetLayoutValues(7, list);
  EXPECT_EQ(Contents(list), (Pairs{{2, 7}, {5, 7}, {9, 7}}));

  // The three insertions cover the front, the middle and the end of an ascending list.
  InsertLayout(ctx, 0, 1, list);
  InsertLayout(ctx, 7, 2, list);
  InsertLayout(ctx, 12, 3, list);
  EXPECT_EQ(Contents(list), (Pairs{{0, 1}, {2, 7}, {5, 7}, {7, 2}, {9, 7}, {12, 3}}));
  EXPECT_TRUE(reports.empty());

  // A mask already in the list is refused with a report. The unchanged spare count shows that the
  // refused insertion leaves no extra node in the pool.
  const int spare = SpareNodeCount(ctx);
  InsertLayout(ctx, 5, 0, list);
  EXPECT_EQ(reports, std::vector<std::string>{"Div already present"});
  EXPECT_EQ(Contents(list), (Pairs{{0, 1}, {2, 7}, {5, 7}, {7, 2}, {9, 7}, {12, 3}}));
  EXPECT_EQ(SpareNodeCount(ctx), spare);
  ReleaseLayoutList(ctx, list);

  reports.clear();
  list = Make({{9, 1}, {2, 2}, {12, 3}, {0, 4}, {5, 5}, {6, 6}, {1, 7}});
  SortLayoutList(ctx, list);
  EXPECT_EQ(Contents(list), (Pairs{{0, 4}, {1, 7}, {2, 2}, {5, 5}, {6, 6}, {9, 1}, {12, 3}}));
  EXPECT_TRUE(reports.empty());
  ReleaseLayoutList(ctx, list);

  // A repeated mask is reported and its first occurrence kept.
  list = Make({{3, 1}, {1, 2}, {3, 3}});
  SortLayoutList(ctx, list);
  EXPECT_EQ(Contents(list), (Pairs{{1, 2}, {3, 1}}));
  EXPECT_EQ(reports, std::vector<std::string>{"Div already present"});
  ReleaseLayoutList(ctx, list);
}

TEST_F(LayoutListTest, ExchangeRewritesMasksInPlace) {
  LayoutList list = Make({{1, 1}, {4, 2}, {8, 3}, {12, 4}});
  const LayoutNode* head = list;
  // K and 5 swap bits 8 and 1: mask 12 (K and J) becomes 5 (J and 5), while mask 4 has neither
  // card and stays. The nodes keep their places, so the list is no longer in mask order.
  ExchangeInLayoutList(ctx, list, 'K', '5');
  EXPECT_EQ(list, head);
  EXPECT_EQ(Contents(list), (Pairs{{8, 1}, {4, 2}, {1, 3}, {5, 4}}));
  ReleaseLayoutList(ctx, list);
}

TEST_F(LayoutListTest, MergeTakesTheUnionWithTheWorseValue) {
  struct ValueCase {
    int a, b, merged;
  };
  // On a shared mask the smaller number wins, 254 gives way to any other value here, and 255
  // prevails over everything it meets.
  const ValueCase values[] = {
      {3, 5, 3},   {5, 3, 3},       {254, 5, 5},   {5, 254, 5},
      {254, 254, 254}, {255, 3, 255}, {3, 255, 255}, {254, 255, 255},
  };
  for (const ValueCase& v : values) {
    // Only mask 3 is in both lists, so the other entries must come through with their own values,
    // interleaved by mask.
    LayoutList a = Make({{0, 1}, {3, v.a}, {5, 2}});
    LayoutList b = Make({{1, 4}, {3, v.b}, {6, 6}});
    LayoutList merged = MergeLayoutLists(ctx, a, b);
    EXPECT_EQ(Contents(merged), (Pairs{{0, 1}, {1, 4}, {3, v.merged}, {5, 2}, {6, 6}}))
        << v.a << " with " << v.b;
    EXPECT_EQ(Contents(a), (Pairs{{0, 1}, {3, v.a}, {5, 2}}));
    EXPECT_EQ(Contents(b), (Pairs{{1, 4}, {3, v.b}, {6, 6}}));
    EXPECT_FALSE(SharesNodes(merged, a));
    EXPECT_FALSE(SharesNodes(merged, b));
    ReleaseLayoutList(ctx, merged);
    ReleaseLayoutList(ctx, a);
    ReleaseLayoutList(ctx, b);
  }

  LayoutList a = Make({{2, 1}, {9, 2}});
  // An empty list on either side must give a fresh copy of the other one, not the same nodes;
  // otherwise releasing both would return them twice.
  for (int side = 0; side < 2; ++side) {
    LayoutList copy =
        side == 0 ? MergeLayoutLists(ctx, a, nullptr) : MergeLayoutLists(ctx, nullptr, a);
    EXPECT_EQ(Contents(copy), Contents(a));
    EXPECT_FALSE(SharesNodes(copy, a));
    ReleaseLayoutList(ctx, copy);
  }
  EXPECT_EQ(MergeLayoutLists(ctx, nullptr, nullptr), nullptr);
  ReleaseLayoutList(ctx, a);
}

// The exchange done the long way: copy, exchange, sort, merge the copy with
// the list, release both.
void AddExchangedByHand(LayoutContext& ctx, LayoutList& list, char c1, char c2) {
  LayoutList copy = CopyLayoutList(ctx, list);
  ExchangeInLayoutList(ctx, copy, c1, c2);
  // The exchange can break the ascending order that the merge works on, so the copy is sorted
  // first.
  SortLayoutList(ctx, copy);
  LayoutList merged = MergeLayoutLists(ctx, copy, list);
  ReleaseLayoutList(ctx, copy);
  // The merged list shares no nodes with its sources, so both can be released before list takes
  // over the result.
  ReleaseLayoutList(ctx, list);
  list = merged;
}

TEST_F(LayoutListTest, AddExchangedLayoutsExamples) {
  // K with East and 5 with West in mask 1; the exchange gives mask 8.
  LayoutList list = Make({{1, 2}, {8, 4}});
  AddExchangedLayouts(ctx, list, 'K', '5');
  EXPECT_EQ(Contents(list), (Pairs{{1, 2}, {8, 2}}));
  ReleaseLayoutList(ctx, list);

  // The cards are named in the other order here. Mask 1 adds mask 8 with its value 254, while mask
  // 4 maps to itself and keeps 6.
  list = Make({{1, 254}, {4, 6}});
  AddExchangedLayouts(ctx, list, '5', 'K');
  EXPECT_EQ(Contents(list), (Pairs{{1, 254}, {4, 6}, {8, 254}}));
  ReleaseLayoutList(ctx, list);

  // K and J together in every layout: masks stay, each value meets itself.
  list = Make({{0, 3}, {3, 254}, {12, 255}, {13, 5}});
  AddExchangedLayouts(ctx, list, 'K', 'J');
  EXPECT_EQ(Contents(list), (Pairs{{0, 3}, {3, 254}, {12, 255}, {13, 5}}));
  ReleaseLayoutList(ctx, list);

  LayoutList empty = nullptr;
  AddExchangedLayouts(ctx, empty, 'K', 'J');
  EXPECT_EQ(empty, nullptr);
}

TEST_F(LayoutListTest, AddExchangedLayoutsMatchesTheLongWay) {
  // A fixed seed makes the generator repeat the same lists and card pairs on every run, so a
  // failing round can be reproduced.
  std::mt19937 random(20240601);
  const int values[] = {0, 1, 2, 3, 5, 8, 13, 254, 255};
  for (const char* cards : {"KJ75", "AQT8642", "98765432"}) {
    SetUpLayouts(ctx, cards, 0, 0);
    const std::string pairs = std::string(cards) + "A-";  // and cards that are not unknown
    for (int round = 0; round < 60; ++round) {
      // A density of 1 keeps every layout, because any number modulo 1 is 0; a density of 4 keeps
      // about a quarter.
      const unsigned density = 1u + random() % 4u;  // keep about 1 in density
      Pairs source;
      for (unsigned m = 0; m < LayoutCount(ctx); ++m)
        if (random() % density == 0) source.emplace_back(m, values[random() % 9]);
      // The two cards are drawn independently, so they may be the same card, which is also
      // compared with the long way.
      const char c1 = pairs[random() % pairs.size()];
      const char c2 = pairs[random() % pairs.size()];

      reports.clear();
      LayoutList expected = Make(source);
      AddExchangedByHand(ctx, expected, c1, c2);
      const std::size_t expectedReports = reports.size();
      // Cleared again so that each way's reports are counted separately; both must report equally
      // often.
      reports.clear();
      LayoutList actual = Make(source);
      AddExchangedLayouts(ctx, actual, c1, c2);
      ASSERT_EQ(Contents(actual), Contents(expected))
          << cards << " " << c1 << c2 << " round " << round;
      EXPECT_EQ(reports.size(), expectedReports);
      ReleaseLayoutList(ctx, expected);
      ReleaseLayoutList(ctx, actual);
    }
  }
}

// The memory guard's retry: a request that fails while spare nodes wait is
// met once the pool has gone back to the heap.
TEST_F(LayoutListTest, FailedRequestWithSpareNodesIsRetried) {
  AllowNodes(4);
  LayoutList list = Make({{0, 1}, {1, 1}, {2, 1}, {3, 1}});
  ASSERT_EQ(LayoutListLength(list), 4);
  ReleaseLayoutList(ctx, list);
  ASSERT_EQ(SpareNodeCount(ctx), 4);

  // The four spare nodes use up the whole limit, so this block fits only after the pool is given
  // back. The guard stays up because the second attempt succeeds.
  void* block = ctx.memory.Allocate(2 * sizeof(LayoutNode));
  EXPECT_NE(block, nullptr);
  EXPECT_TRUE(ctx.memory.Ok());
  EXPECT_EQ(SpareNodeCount(ctx), 0);
  ctx.memory.Release(block, 2 * sizeof(LayoutNode));
}

TEST_F(LayoutListTest, NoNodeWithAnEmptyPool) {
  AllowNodes(3);
  LayoutList list = Make({{0, 1}, {1, 1}, {2, 1}});
  ASSERT_TRUE(ctx.memory.Ok());

  const std::size_t requests = ctx.memory.Requests();
  // The failed call has already released the tail, so list now points at pooled nodes and must not
  // be used or released again.
  EXPECT_EQ(NewLayoutNode(ctx, 9, 1, list), nullptr);
  EXPECT_FALSE(ctx.memory.Ok());
  EXPECT_GT(ctx.memory.Requests(), requests);
  EXPECT_EQ(SpareNodeCount(ctx), 3);  // the tail it was given went to the pool

  // With the guard down the pool still serves, but the heap is not asked.
  const std::size_t afterFailure = ctx.memory.Requests();
  // Make starts from the back, so masks 7, 6 and 5 use up the three spare nodes and mask 4 is the
  // one that fails.
  LayoutList rebuilt = Make({{4, 1}, {5, 1}, {6, 1}, {7, 1}});
  EXPECT_EQ(rebuilt, nullptr);  // the fourth node failed and took the rest with it
  EXPECT_EQ(ctx.memory.Requests(), afterFailure);
  EXPECT_EQ(SpareNodeCount(ctx), 3);
}

// Out of memory part way, a builder gives the leading part of its full
// result, the guard stays down and nothing leaks.
TEST_F(LayoutListTest, BuildersGiveTheLeadingPartWhenMemoryRunsOut) {
  LayoutList source =
      Make({{0, 1}, {2, 2}, {3, 254}, {6, 4}, {7, 5}, {10, 6}, {11, 7}, {13, 8}, {15, 9}});
  LayoutList other = Make({{1, 3}, {3, 4}, {7, 254}, {12, 2}});
  struct BuilderCase {
    const char* name;
    std::function<LayoutList()> build;
  };
  const BuilderCase builders[] = {
      {"AllLayouts", [this] { return AllLayouts(ctx); }},
      {"LayoutsWithCard", [&] { return LayoutsWithCard(ctx, source, kWest, '7'); }},
      {"LayoutsWithFewer", [&] { return LayoutsWithFewer(ctx, source, kEast, 3); }},
      {"CopyLayoutList", [&] { return CopyLayoutList(ctx, source); }},
      {"MergeLayoutLists", [&] { return MergeLayoutLists(ctx, source, other); }},
  };
  // The two source lists stay alive throughout, so this is the level each round must return to,
  // not start_.
  const std::size_t withSources = ctx.memory.Held();
  const std::size_t budget = ctx.memory.Limit();
  for (const BuilderCase& b : builders) {
    // Built once with the normal budget to learn the full result and the number of nodes it takes.
    LayoutList full = b.build();
    const Pairs whole = Contents(full);
    ReleaseLayoutList(ctx, full);
    // Runs up to and including the full size, so the last round is the one that must succeed with
    // the guard still up.
    for (int room = 0; room <= static_cast<int>(whole.size()); ++room) {
      AllowNodes(room);
      LayoutList part = b.build();
      const Pairs got = Contents(part);
      ASSERT_LE(got.size(), whole.size());
      EXPECT_EQ(got, Pairs(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(got.size())))
          << b.name << " room " << room;
      const bool complete = room == static_cast<int>(whole.size());
      EXPECT_EQ(ctx.memory.Ok(), complete) << b.name << " room " << room;
      if (complete) {
        EXPECT_EQ(got, whole) << b.name;
      }
      // AllLayouts is held only to a correct leading part, whatever its length; the other builders
      // must use every node they are allowed.
      if (b.name != std::string("AllLayouts")) {
        EXPECT_EQ(got.size(), static_cast<std::size_t>(room)) << b.name;
      }
      ReleaseLayoutList(ctx, part);
      DisposeSpareNodes(ctx);
      EXPECT_EQ(ctx.memory.Held(), withSources) << b.name << " room " << room;
    }
    // The normal budget and a raised guard are needed again before the next builder makes its full
    // list.
    ctx.memory.SetLimit(budget);
    ctx.memory.SetOk(true);
  }
  ReleaseLayoutList(ctx, source);
  ReleaseLayoutList(ctx, other);
}

TEST_F(LayoutListTest, SortAndExchangeLeakNothingWhenMemoryRunsOut) {
  // The range lies on both sides of the 8 nodes needed, so it covers failure in the sort, failure
  // in the exchange and full success.
  for (int room = 0; room < 12; ++room) {
    LayoutList unsorted = Make({{9, 1}, {2, 2}, {12, 3}, {0, 4}, {5, 5}, {6, 6}});
    // Exchanging K and 7 turns mask 2 into 8 and 9 into 3 and leaves the other four alone, so the
    // union has 8 masks: 1, 2, 3, 5, 8, 9, 10 and 14.
    LayoutList exchanged = Make({{1, 1}, {2, 2}, {5, 3}, {9, 4}, {10, 5}, {14, 6}});
    AllowNodes(room);
    SortLayoutList(ctx, unsorted);
    AddExchangedLayouts(ctx, exchanged, 'K', '7');
    // The sort needs 6 nodes and hands back the 6 it replaced; the exchange
    // then needs 8, two more than that.
    EXPECT_EQ(ctx.memory.Ok(), room >= 8) << room;
    // Whatever part of each list survived is still owned here, and an empty one may be released
    // too.
    ReleaseLayoutList(ctx, unsorted);
    ReleaseLayoutList(ctx, exchanged);
    DisposeSpareNodes(ctx);
    EXPECT_EQ(ctx.memory.Held(), start_) << room;
    ctx.memory.SetLimit(mem::kDefaultBudget);
    ctx.memory.SetOk(true);
  }
}

}  // namespace
