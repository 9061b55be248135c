#include "platform/memory.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class MemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mem::ResetForTests();
    handlerCalls = 0;
    lastRequest = 0;
    reserve = nullptr;
  }
  void TearDown() override {
    if (reserve) mem::Release(reserve, kReserve);
    mem::ResetForTests();
  }

  static constexpr std::size_t kReserve = 300;
  static inline int handlerCalls = 0;
  static inline std::size_t lastRequest = 0;
  static inline void* reserve = nullptr;

  // Gives back a held block once, as the pool of spare nodes would.
  static mem::Answer FreeReserveOnce(std::size_t size) {
    ++handlerCalls;
    lastRequest = size;
    if (!reserve) return mem::Answer::kFail;
    mem::Release(reserve, kReserve);
    reserve = nullptr;
    return mem::Answer::kRetry;
  }
};

TEST_F(MemoryTest, FreeMemoryIsBudgetMinusBytesHeld) {
  mem::SetBudget(1000);
  void* a = mem::Allocate(100);
  void* b = mem::Allocate(250);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(mem::Held(), 350u);
  EXPECT_EQ(mem::FreeMemory(), 650u);
  mem::Release(a, 100);
  EXPECT_EQ(mem::FreeMemory(), 750u);
  EXPECT_EQ(mem::Peak(), 350u);
  mem::Release(b, 250);
  EXPECT_EQ(mem::Held(), 0u);
  mem::Release(nullptr, 40);  // releasing nothing changes nothing
  EXPECT_EQ(mem::Held(), 0u);
}

TEST_F(MemoryTest, BudgetBelowHeldGivesZeroFree) {
  void* a = mem::Allocate(500);
  mem::SetBudget(200);
  EXPECT_EQ(mem::FreeMemory(), 0u);
  mem::Release(a, 500);
  EXPECT_EQ(mem::FreeMemory(), 200u);
}

TEST_F(MemoryTest, RequestThatDoesNotFitWithoutHandlerYieldsNull) {
  mem::SetBudget(100);
  EXPECT_EQ(mem::Allocate(101), nullptr);
  EXPECT_EQ(mem::Held(), 0u);
  void* exact = mem::Allocate(100);
  EXPECT_NE(exact, nullptr);
  mem::Release(exact, 100);
}

TEST_F(MemoryTest, HandlerThatFreesSomethingGetsTheRequestRetried) {
  mem::SetBudget(400);
  reserve = mem::Allocate(kReserve);
  mem::SetExhaustedHandler(FreeReserveOnce);
  void* block = mem::Allocate(200);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(handlerCalls, 1);
  EXPECT_EQ(lastRequest, 200u);
  EXPECT_EQ(mem::Held(), 200u);
  mem::Release(block, 200);
}

TEST_F(MemoryTest, HandlerIsAskedAgainUntilItAnswersFail) {
  mem::SetBudget(400);
  reserve = mem::Allocate(kReserve);
  mem::SetExhaustedHandler(FreeReserveOnce);
  EXPECT_EQ(mem::Allocate(500), nullptr);  // freeing the reserve is not enough
  EXPECT_EQ(handlerCalls, 2);
  EXPECT_EQ(mem::Held(), 0u);
}

TEST_F(MemoryTest, NewConstructsAndDeleteDestroysThroughTheBudget) {
  struct Record {
    int value;
    int* destroyed;
    ~Record() { ++*destroyed; }
  };
  int destroyed = 0;
  Record* r = mem::New<Record>(7, &destroyed);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->value, 7);
  EXPECT_EQ(mem::Held(), sizeof(Record));
  mem::Delete(r);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(mem::Held(), 0u);
  mem::Delete<Record>(nullptr);
  EXPECT_EQ(destroyed, 1);

  mem::SetBudget(sizeof(Record) - 1);
  EXPECT_EQ(mem::New<Record>(1, &destroyed), nullptr);
}

TEST_F(MemoryTest, ResetForTestsRestoresTheDefaultBudget) {
  mem::SetBudget(10);
  mem::ResetForTests();
  EXPECT_EQ(mem::Budget(), mem::kDefaultBudget);
  EXPECT_EQ(mem::FreeMemory(), mem::kDefaultBudget);
}

}  // namespace

namespace {

// Released small blocks wait for the next request of their size; they are
// not held meanwhile, so the budget and the leak check see them as free.
TEST_F(MemoryTest, ReleasedSmallBlocksAreFreeAndServeTheNextRequestOfTheirSize) {
  mem::SetBudget(1000);
  void* a = mem::Allocate(150);
  ASSERT_NE(a, nullptr);
  mem::Release(a, 150);
  EXPECT_EQ(mem::Held(), 0u);
  EXPECT_EQ(mem::FreeMemory(), 1000u);
  void* b = mem::Allocate(152);  // the same step of sixteen bytes
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(mem::Held(), 152u);
#ifndef QUORVANE_SANITIZED  // the sanitizer build has every block from the heap
  EXPECT_EQ(b, a);
#endif
  // The budget still holds for kept blocks.
  mem::Release(b, 152);
  mem::SetBudget(100);
  EXPECT_EQ(mem::Allocate(152), nullptr);
  mem::TrimPools();
  EXPECT_EQ(mem::Held(), 0u);
}

}  // namespace
