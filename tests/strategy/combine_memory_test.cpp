// The list combinations under a budget that runs out: their scratch draws on
// the budget like the strategies, and whatever the room, a combination gives
// either its whole result or nothing, with the guard down and nothing leaked.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "layouts/layout_list.h"
#include "layouts/masks.h"
#include "platform/memory.h"
#include "search/analysis.h"
#include "strategy/combine.h"

namespace {

// `count` strategies on the given masks, values 0..3 drawn from `seed`: the
// same seed gives the same list.
StrategyList MakeList(StrategyContext& ctx, unsigned seed, const std::vector<int>& masks,
                      int count) {
  std::mt19937 random(seed);
  StrategyList list = nullptr;
  for (int i = 0; i < count; ++i) {
    LayoutList layouts = nullptr;
    LayoutNode** link = &layouts;
    for (int mask : masks) {
      *link = NewLayoutNode(ctx, static_cast<LayoutMask>(mask),
                            static_cast<std::uint8_t>(random() % 4), nullptr);
      link = &(*link)->next;
    }
    PlayTreeNode* tree = nullptr;
    list = NewStrategy(ctx, layouts, '?', tree, static_cast<std::uint16_t>(random() % 3),
                       static_cast<std::uint16_t>(random() % 3), list);
  }
  return list;
}

// Every strategy's values, switches and crossings, in list order.
std::string Describe(StrategyContext& ctx, StrategyList list) {
  std::string text;
  for (Strategy* s = list; s; s = s->next) {
    for (LayoutNode* n = LayoutsOf(ctx, *s); n; n = n->next)
      text += static_cast<char>('0' + n->value);
    text += "/" + std::to_string(s->switches) + "/" + std::to_string(s->crossings) + " ";
  }
  return text;
}

class CombineMemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpLayouts(ctx, "QT9874", 0, 0);
    held_ = ctx.memory.Held();
  }
  void TearDown() override {
    DisposeSpareNodes(ctx);
    EXPECT_EQ(ctx.memory.Held(), held_) << "blocks leaked";
    EXPECT_EQ(ctx.reports.Count(), 0);
  }
  StrategyList MakeList(unsigned seed, const std::vector<int>& masks, int count) {
    return ::MakeList(ctx, seed, masks, count);
  }
  std::string Describe(StrategyList list) { return ::Describe(ctx, list); }

  AnalysisContext ctx;
  std::size_t held_ = 0;
};

std::vector<int> Range(int from, int to) {
  std::vector<int> masks;
  for (int m = from; m < to; ++m) masks.push_back(m);
  return masks;
}

enum class Combination { kCross, kUnion };

struct Case {
  const char* name;
  Combination combination;
  int rows, columns;  // strategies of the first and the second list
  std::vector<int> firstMasks, secondMasks;
};

// The prepared and the walked cross product, the flat and the indexed union.
const Case& CaseAt(int i) {
  static const Case cases[] = {
      {"prepared cross", Combination::kCross, 20, 15, Range(0, 40), Range(24, 64)},
      {"walked cross", Combination::kCross, 7, 5, Range(0, 40), Range(24, 64)},
      {"flat union", Combination::kUnion, 12, 10, Range(0, 64), Range(0, 64)},
      {"indexed union", Combination::kUnion, 130, 130, Range(0, 64), Range(0, 64)},
  };
  return cases[i];
}

TEST_F(CombineMemoryTest, WhateverTheRoomACombinationGivesAllOrNothing) {
  for (int i = 0; i < 4; ++i) {
    const Case& c = CaseAt(i);
    // The lists themselves always fit: the room counts from them.
    auto combine = [&](CombineScratch& scratch, std::size_t room) {
      StrategyList first = MakeList(1, c.firstMasks, c.rows);
      StrategyList second = MakeList(2, c.secondMasks, c.columns);
      ctx.memory.SetLimit(ctx.memory.Used() + room);
      StrategyList result = c.combination == Combination::kCross
                                ? CrossStrategyLists(ctx, scratch, first, second, nullptr)
                                : UniteStrategyLists(ctx, scratch, first, second);
      EXPECT_EQ(first, nullptr) << c.name;
      EXPECT_EQ(second, nullptr) << c.name;
      ctx.memory.SetLimit(mem::kDefaultBudget);
      std::string text = Describe(result);
      ReleaseStrategyList(ctx, result);
      return text;
    };
    std::string whole;
    {
      CombineScratch scratch;
      whole = combine(scratch, mem::kDefaultBudget);
    }
    DisposeSpareNodes(ctx);  // and the slabs: each round starts from nothing kept
    ASSERT_EQ(ctx.memory.Used(), ctx.memory.Held()) << c.name;
    ASSERT_FALSE(whole.empty()) << c.name;
    int failed = 0;
    for (std::size_t room = 0;; room += 256) {
      ctx.memory.SetOk(true);
      bool ok;
      std::string got;
      {
        CombineScratch scratch;  // no capacity from the last round
        got = combine(scratch, room);
        ok = ctx.memory.Ok();
        EXPECT_EQ(ctx.memory.ScratchHeld(), scratch.home.Bytes()) << c.name;
      }
      EXPECT_EQ(ctx.memory.ScratchHeld(), 0u) << c.name;
      DisposeSpareNodes(ctx);
      EXPECT_EQ(ctx.memory.Held(), held_) << c.name << " room " << room;
      if (!ok) {
        EXPECT_EQ(got, "") << c.name << " room " << room;
        ++failed;
        continue;
      }
      EXPECT_EQ(got, whole) << c.name << " room " << room;
      break;
    }
    EXPECT_GT(failed, 0) << c.name;
  }
  ctx.memory.SetOk(true);
}

// The room in which a combination's scratch cannot even start: it throws
// inside, and the combination gives nothing.
TEST_F(CombineMemoryTest, ScratchThatCannotGrowEndsTheCombinationAtOnce) {
  for (int i = 0; i < 4; ++i) {
    const Case& c = CaseAt(i);
    StrategyList first = MakeList(1, c.firstMasks, c.rows);
    StrategyList second = MakeList(2, c.secondMasks, c.columns);
    CombineScratch scratch;
    const std::uint64_t joinsBefore = scratch.joins;
    ctx.memory.SetLimit(ctx.memory.Used());
    StrategyList result = c.combination == Combination::kCross
                              ? CrossStrategyLists(ctx, scratch, first, second, nullptr)
                              : UniteStrategyLists(ctx, scratch, first, second);
    EXPECT_EQ(result, nullptr) << c.name;
    EXPECT_FALSE(ctx.memory.Ok()) << c.name;
    EXPECT_EQ(first, nullptr) << c.name;
    EXPECT_EQ(second, nullptr) << c.name;
    EXPECT_EQ(scratch.joins, joinsBefore) << c.name;
    DisposeSpareNodes(ctx);
    EXPECT_EQ(ctx.memory.Held(), held_) << c.name;
    ctx.memory.SetLimit(mem::kDefaultBudget);
    ctx.memory.SetOk(true);
  }
}

TEST_F(CombineMemoryTest, OnceTheGuardIsDownACombinationOnlyReleases) {
  for (int i = 0; i < 4; ++i) {
    const Case& c = CaseAt(i);
    StrategyList first = MakeList(1, c.firstMasks, c.rows);
    StrategyList second = MakeList(2, c.secondMasks, c.columns);
    CombineScratch scratch;
    ctx.memory.SetOk(false);
    StrategyList result = c.combination == Combination::kCross
                              ? CrossStrategyLists(ctx, scratch, first, second, nullptr)
                              : UniteStrategyLists(ctx, scratch, first, second);
    EXPECT_EQ(result, nullptr) << c.name;
    EXPECT_EQ(first, nullptr) << c.name;
    EXPECT_EQ(second, nullptr) << c.name;
    DisposeSpareNodes(ctx);
    EXPECT_EQ(ctx.memory.Held(), held_) << c.name;
    EXPECT_EQ(ctx.memory.ScratchHeld(), 0u) << c.name;
    ctx.memory.SetOk(true);
  }
}

// The scratch is charged to the context it works for, and gives its
// capacity back on demand, or to its old budget when it moves to another.
TEST_F(CombineMemoryTest, ScratchIsChargedToItsContextAndGivesItsCapacityBack) {
  const Case& c = CaseAt(0);
  AnalysisContext other;  // outlives the scratch, which ends up charged to it
  CombineScratch scratch;
  StrategyList first = MakeList(1, c.firstMasks, c.rows);
  StrategyList second = MakeList(2, c.secondMasks, c.columns);
  StrategyList result = CrossStrategyLists(ctx, scratch, first, second, nullptr);
  ReleaseStrategyList(ctx, result);
  EXPECT_GT(ctx.memory.ScratchHeld(), 0u);
  EXPECT_EQ(ctx.memory.ScratchHeld(), scratch.home.Bytes());
  scratch.ReleaseCapacity();
  EXPECT_EQ(ctx.memory.ScratchHeld(), 0u);

  // Used with another context, the scratch first gives this one back all
  // it kept, and gives the same result there.
  first = MakeList(1, c.firstMasks, c.rows);
  second = MakeList(2, c.secondMasks, c.columns);
  result = CrossStrategyLists(ctx, scratch, first, second, nullptr);
  const std::string here = Describe(result);
  ReleaseStrategyList(ctx, result);
  ASSERT_GT(ctx.memory.ScratchHeld(), 0u);
  SetUpLayouts(other, "QT9874", 0, 0);
  first = ::MakeList(other, 1, c.firstMasks, c.rows);
  second = ::MakeList(other, 2, c.secondMasks, c.columns);
  result = CrossStrategyLists(other, scratch, first, second, nullptr);
  EXPECT_EQ(ctx.memory.ScratchHeld(), 0u);
  EXPECT_GT(other.memory.ScratchHeld(), 0u);
  EXPECT_EQ(::Describe(other, result), here);
  ReleaseStrategyList(other, result);
  scratch.ReleaseCapacity();
  EXPECT_EQ(other.memory.ScratchHeld(), 0u);
}

}  // namespace
