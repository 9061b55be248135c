#include "platform/memory.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class MemoryTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (reserve) budget.Release(reserve, kReserve);
  }

  static constexpr std::size_t kReserve = 300;
  mem::Budget budget;
  int releaserCalls = 0;
  void* reserve = nullptr;

  // Gives back a held block once, as the pool of spare nodes would.
  static bool FreeReserveOnce(void* owner) {
    auto& self = *static_cast<MemoryTest*>(owner);
    ++self.releaserCalls;
    if (!self.reserve) return false;
    self.budget.Release(self.reserve, kReserve);
    self.reserve = nullptr;
    return true;
  }
};

TEST_F(MemoryTest, FreeMemoryIsBudgetMinusBytesHeld) {
  budget.SetLimit(1000);
  void* a = budget.Allocate(100);
  void* b = budget.Allocate(250);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(budget.Held(), 350u);
  EXPECT_EQ(budget.FreeMemory(), 650u);
  budget.Release(a, 100);
  EXPECT_EQ(budget.FreeMemory(), 750u);
  EXPECT_EQ(budget.Peak(), 350u);
  budget.Release(b, 250);
  EXPECT_EQ(budget.Held(), 0u);
  budget.Release(nullptr, 40);  // releasing nothing changes nothing
  EXPECT_EQ(budget.Held(), 0u);
}

TEST_F(MemoryTest, BudgetBelowHeldGivesZeroFree) {
  void* a = budget.Allocate(500);
  budget.SetLimit(200);
  EXPECT_EQ(budget.FreeMemory(), 0u);
  budget.Release(a, 500);
  EXPECT_EQ(budget.FreeMemory(), 200u);
}

TEST_F(MemoryTest, RequestThatDoesNotFitWithoutReleaserYieldsNullAndLowersTheGuard) {
  budget.SetLimit(100);
  EXPECT_TRUE(budget.Ok());
  EXPECT_EQ(budget.Allocate(101), nullptr);
  EXPECT_FALSE(budget.Ok());
  EXPECT_EQ(budget.Held(), 0u);
  void* exact = budget.Allocate(100);
  EXPECT_NE(exact, nullptr);
  budget.Release(exact, 100);
}

TEST_F(MemoryTest, ReleaserThatFreesSomethingGetsTheRequestRetried) {
  budget.SetLimit(400);
  reserve = budget.Allocate(kReserve);
  budget.SetSpareReleaser(FreeReserveOnce, this);
  void* block = budget.Allocate(200);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(releaserCalls, 1);
  EXPECT_TRUE(budget.Ok());
  EXPECT_EQ(budget.Held(), 200u);
  budget.Release(block, 200);
}

TEST_F(MemoryTest, ReleaserIsAskedAgainUntilItHasNothingLeft) {
  budget.SetLimit(400);
  reserve = budget.Allocate(kReserve);
  budget.SetSpareReleaser(FreeReserveOnce, this);
  EXPECT_EQ(budget.Allocate(500), nullptr);  // freeing the reserve is not enough
  EXPECT_EQ(releaserCalls, 2);
  EXPECT_FALSE(budget.Ok());
  EXPECT_EQ(budget.Held(), 0u);
}

TEST_F(MemoryTest, GuardIsUpWhileEnoughIsFree) {
  budget.SetLimit(mem::kGuardThreshold + 100);
  budget.SetOk(false);
  budget.Check();
  EXPECT_TRUE(budget.Ok());
  void* block = budget.Allocate(101);
  budget.Check();
  EXPECT_FALSE(budget.Ok());
  budget.Release(block, 101);
}

TEST_F(MemoryTest, NewConstructsAndDeleteDestroysThroughTheBudget) {
  struct Record {
    int value;
    int* destroyed;
    ~Record() { ++*destroyed; }
  };
  int destroyed = 0;
  Record* r = mem::New<Record>(budget, 7, &destroyed);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->value, 7);
  EXPECT_EQ(budget.Held(), sizeof(Record));
  mem::Delete(budget, r);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(budget.Held(), 0u);
  mem::Delete<Record>(budget, nullptr);
  EXPECT_EQ(destroyed, 1);

  budget.SetLimit(sizeof(Record) - 1);
  EXPECT_EQ(mem::New<Record>(budget, 1, &destroyed), nullptr);
}

TEST_F(MemoryTest, TwoBudgetsCountApart) {
  mem::Budget other(500);
  void* a = budget.Allocate(100);
  void* b = other.Allocate(200);
  EXPECT_EQ(budget.Held(), 100u);
  EXPECT_EQ(other.Held(), 200u);
  EXPECT_EQ(other.FreeMemory(), 300u);
  budget.Release(a, 100);
  other.Release(b, 200);
}

// Released small blocks wait for the next request of their size; they are
// not held meanwhile, so the budget and the leak check see them as free.
TEST_F(MemoryTest, ReleasedSmallBlocksAreFreeAndServeTheNextRequestOfTheirSize) {
  budget.SetLimit(1000);
  void* a = budget.Allocate(150);
  ASSERT_NE(a, nullptr);
  budget.Release(a, 150);
  EXPECT_EQ(budget.Held(), 0u);
  EXPECT_EQ(budget.FreeMemory(), 1000u);
  void* b = budget.Allocate(152);  // the same step of sixteen bytes
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(budget.Held(), 152u);
#ifndef QUORVANE_SANITIZED  // the sanitizer build has every block from the heap
  EXPECT_EQ(b, a);
#endif
  // The budget still holds for kept blocks.
  budget.Release(b, 152);
  budget.SetLimit(100);
  EXPECT_EQ(budget.Allocate(152), nullptr);
  budget.TrimPools();
  EXPECT_EQ(budget.Held(), 0u);
}

}  // namespace
