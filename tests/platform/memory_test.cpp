#include "platform/memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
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

// Held is what the callers asked for; Used is what the budget answers for
// (blocks in steps of four bytes, released ones kept until their slab is
// empty), and the limit bounds Used.
TEST_F(MemoryTest, FreeMemoryIsBudgetMinusBytesUsed) {
  budget.SetLimit(1000);
  void* a = budget.Allocate(100);
  void* b = budget.Allocate(250);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(budget.Held(), 350u);
  EXPECT_EQ(budget.Used(), 352u);  // 250 takes 252
  EXPECT_EQ(budget.FreeMemory(), 648u);
  budget.Release(a, 100);
  EXPECT_EQ(budget.Held(), 250u);
  budget.TrimPools();
  EXPECT_EQ(budget.Used(), 252u);
  EXPECT_EQ(budget.FreeMemory(), 748u);
  EXPECT_EQ(budget.Peak(), 352u);
  budget.Release(b, 250);
  EXPECT_EQ(budget.Held(), 0u);
  budget.Release(nullptr, 40);  // releasing nothing changes nothing
  EXPECT_EQ(budget.Held(), 0u);
  budget.TrimPools();
  EXPECT_EQ(budget.Used(), 0u);
}

TEST_F(MemoryTest, BudgetBelowUsedGivesZeroFree) {
  void* a = budget.Allocate(500);
  budget.SetLimit(200);
  EXPECT_EQ(budget.FreeMemory(), 0u);
  budget.Release(a, 500);
  budget.TrimPools();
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

// A released small block waits in its slab for the next request of its
// size and stays used meanwhile: the process still has it.
TEST_F(MemoryTest, ReleasedSmallBlockIsKeptUsedAndServesTheNextRequestOfItsSize) {
  budget.SetLimit(1000);
  void* a = budget.Allocate(150);
  ASSERT_NE(a, nullptr);
  budget.Release(a, 150);
  EXPECT_EQ(budget.Held(), 0u);
#ifndef QUORVANE_SANITIZED  // the sanitizer build has every block from the heap
  EXPECT_EQ(budget.Used(), 152u);
#endif
  void* b = budget.Allocate(152);  // the same step of four bytes
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(budget.Held(), 152u);
  EXPECT_EQ(budget.Used(), 152u);
#ifndef QUORVANE_SANITIZED
  EXPECT_EQ(b, a);
#endif
  budget.Release(b, 152);
  budget.TrimPools();
  EXPECT_EQ(budget.Used(), 0u);
}

// The limit counts a kept block once: a request of its size may take it
// even when the rest fills the budget, but it makes no room for another
// size while its slab holds a block.
TEST_F(MemoryTest, KeptBlocksServeTheirOwnSizeOnlyWithinTheLimit) {
  budget.SetLimit(1000);
  void* first = budget.Allocate(300);
  void* second = budget.Allocate(300);
  void* rest = budget.Allocate(400);
  ASSERT_NE(rest, nullptr);
  EXPECT_EQ(budget.FreeMemory(), 0u);
  budget.Release(first, 300);
  first = budget.Allocate(300);
  EXPECT_NE(first, nullptr);
  EXPECT_TRUE(budget.Ok());
  budget.Release(first, 300);
#ifndef QUORVANE_SANITIZED
  EXPECT_EQ(budget.Allocate(200), nullptr);  // the slab of `second` cannot go
  EXPECT_FALSE(budget.Ok());
  budget.SetOk(true);
#endif
  budget.Release(second, 300);
  void* other = budget.Allocate(200);  // now the slab is empty and goes back
  EXPECT_NE(other, nullptr);
  EXPECT_TRUE(budget.Ok());
  EXPECT_EQ(budget.Used(), 600u);
  budget.Release(other, 200);
  budget.Release(rest, 400);
}

// Small blocks cost their size, in steps of four bytes, with no bookkeeping
// of their own, and each is aligned as an object of its size needs.
TEST_F(MemoryTest, SmallBlocksCostTheirSizeAndAreAligned) {
  constexpr int kBlocks = 100000;
  std::vector<void*> nodes;
  for (int i = 0; i < kBlocks; ++i) nodes.push_back(budget.Allocate(16));
  EXPECT_EQ(budget.Used(), std::size_t{16} * kBlocks);
  std::vector<std::uintptr_t> addresses;
  for (void* node : nodes) addresses.push_back(reinterpret_cast<std::uintptr_t>(node));
  std::sort(addresses.begin(), addresses.end());
  EXPECT_EQ(std::adjacent_find(addresses.begin(), addresses.end(),
                               [](std::uintptr_t x, std::uintptr_t y) { return y - x < 16; }),
            addresses.end())
      << "blocks overlap";
  for (std::uintptr_t address : addresses) ASSERT_EQ(address % 16, 0u);
  for (void* node : nodes) budget.Release(node, 16);
  budget.TrimPools();
  EXPECT_EQ(budget.Used(), 0u);

  struct Case { std::size_t size, alignment; };
  for (const Case c : {Case{8, 8}, Case{12, 4}, Case{24, 8}, Case{44, 4}, Case{48, 16},
                       Case{376, 8}, Case{9288, 8}, Case{16384, 16}}) {
    void* one = budget.Allocate(c.size);
    void* two = budget.Allocate(c.size);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(one) % c.alignment, 0u) << c.size;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(two) % c.alignment, 0u) << c.size;
    std::memset(one, 0xA5, c.size);  // the sanitizer build sees any overlap
    std::memset(two, 0x5A, c.size);
    EXPECT_EQ(static_cast<unsigned char*>(one)[c.size - 1], 0xA5) << c.size;
    budget.Release(one, c.size);
    budget.Release(two, c.size);
  }
}

TEST_F(MemoryTest, LargeBlocksUseWholePagesAndGoBackAtOnce) {
  void* block = budget.Allocate(20000);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(budget.Held(), 20000u);
  EXPECT_EQ(budget.Used(), 20480u);
  budget.Release(block, 20000);
  EXPECT_EQ(budget.Used(), 0u);
  EXPECT_EQ(budget.Peak(), 20480u);
}

// A request that would not fit first has the empty slabs given back.
TEST_F(MemoryTest, EmptySlabsGoBackWhenARequestWouldNotFit) {
  budget.SetLimit(1000);
  void* kept = budget.Allocate(600);
  budget.Release(kept, 600);
  void* other = budget.Allocate(500);
  EXPECT_NE(other, nullptr);
  EXPECT_TRUE(budget.Ok());
  EXPECT_EQ(budget.Used(), 500u);
  budget.Release(other, 500);
}

// Scratch counts against the limit like blocks, but not as held.
TEST_F(MemoryTest, ScratchIsUsedButNotHeld) {
  budget.SetLimit(1000);
  void* scratch = budget.AllocateScratch(100);
  ASSERT_NE(scratch, nullptr);
  EXPECT_EQ(budget.Held(), 0u);
  EXPECT_EQ(budget.ScratchHeld(), 100u);
  EXPECT_EQ(budget.Used(), 128u);  // small scratch in powers of two
  EXPECT_EQ(budget.AllocateScratch(1000), nullptr);
  EXPECT_FALSE(budget.Ok());
  budget.ReleaseScratch(scratch, 100);
  EXPECT_EQ(budget.ScratchHeld(), 0u);
}

// A vector on the budget grows like any other, until the budget says no:
// then it throws, the guard is down and the vector is as it was.
TEST_F(MemoryTest, ScratchVectorGrowsWithinTheBudgetAndThrowsBeyondIt) {
  budget.SetLimit(64 * 1024);
  mem::ScratchHome home;
  home.Bind(budget);
  {
    mem::ScratchVector<std::uint64_t> values{home};
    for (std::uint64_t i = 0; i < 1000; ++i) values.push_back(i);
    EXPECT_GE(budget.Used(), 8000u);
    EXPECT_EQ(home.Bytes(), values.capacity() * sizeof(std::uint64_t));
    EXPECT_THROW(values.resize(16 * 1024), std::bad_alloc);
    EXPECT_FALSE(budget.Ok());
    ASSERT_EQ(values.size(), 1000u);
    EXPECT_EQ(values[999], 999u);
  }
  EXPECT_EQ(home.Bytes(), 0u);
  EXPECT_EQ(budget.ScratchHeld(), 0u);
  EXPECT_EQ(budget.Held(), 0u);
}

// Budgets drawing on one shared limit stay within it together, whatever
// each of them uses, and give back what they no longer need.
TEST(SharedLimitTest, BudgetsDrawingOnOneLimitStayWithinItTogether) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  mem::SharedLimit shared(10 * kMiB);
  mem::Budget first, second;
  first.DrawOn(shared);
  second.DrawOn(shared);
  std::vector<std::pair<mem::Budget*, void*>> blocks;
  // Large blocks (their own pages) and small ones (slabs), in turn.
  const auto sizeOf = [](std::size_t i) { return i % 3 ? std::size_t{100} * 1024 : std::size_t{40}; };
  for (std::size_t i = 0;; ++i) {
    mem::Budget& budget = i % 2 ? second : first;
    void* block = budget.Allocate(sizeOf(i));
    if (!block) break;
    blocks.emplace_back(&budget, block);
    ASSERT_LE(shared.Taken(), 10 * kMiB);
    ASSERT_LE(first.Used() + second.Used(), shared.Taken());
  }
  EXPECT_GT(first.Used() + second.Used(), 9 * kMiB) << "the limit serves both, not half each";
  EXPECT_LE(shared.Peak(), 10 * kMiB);
  EXPECT_FALSE(first.Ok() && second.Ok());
  for (std::size_t i = 0; i < blocks.size(); ++i) blocks[i].first->Release(blocks[i].second, sizeOf(i));
  first.TrimPools();
  second.TrimPools();
  EXPECT_EQ(first.Used() + second.Used(), 0u);
  EXPECT_LE(shared.Taken(), 8 * kMiB) << "room far beyond the use goes back";
}

// Budgets with limits of their own that also draw on one whole limit: each
// is refused once the whole is used up, though its own limit has room; what
// one gives back serves the other; a budget that adopts another's blocks
// answers for them there; nothing stays taken once they are gone.
TEST(SharedLimitTest, BudgetsAlsoDrawingOnAWholeLimitStayWithinItTogether) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  mem::SharedLimit whole(8 * kMiB);
  {
    mem::Budget first(64 * kMiB), second(64 * kMiB);
    first.AlsoDrawOn(&whole);
    second.AlsoDrawOn(&whole);
    void* large = first.Allocate(6 * kMiB);
    void* small = first.Allocate(40);
    ASSERT_TRUE(large && small);
    EXPECT_LE(first.Used(), whole.Taken());
    EXPECT_EQ(second.Allocate(3 * kMiB), nullptr) << "only 1 MiB of the whole is left";
    EXPECT_FALSE(second.Ok());
    first.Release(large, 6 * kMiB);
    second.Check();
    void* now = second.Allocate(3 * kMiB);
    ASSERT_NE(now, nullptr);
    EXPECT_LE(first.Used() + second.Used(), whole.Taken());
    EXPECT_LE(whole.Taken(), 8 * kMiB);

    // A thread's budget drawing on a limit of its own and on the same whole.
    mem::SharedLimit threads(64 * kMiB);
    mem::Budget child;
    child.DrawOn(threads);
    child.AlsoDrawOn(&whole);
    EXPECT_EQ(child.Allocate(5 * kMiB), nullptr) << "the thread's limit has room, the whole none";
    void* childs = child.Allocate(kMiB);
    ASSERT_NE(childs, nullptr);
    const std::size_t taken = whole.Taken();
    second.Adopt(child);
    EXPECT_EQ(whole.Taken(), taken) << "the adopted room is the adopter's now";
    second.Release(childs, kMiB);
    second.Release(now, 3 * kMiB);
    first.Release(small, 40);
  }
  EXPECT_EQ(whole.Taken(), 0u);
}

// An adopted block is the adopter's: held and used there, released there,
// and its slab serves the adopter's next requests of its size.
TEST_F(MemoryTest, AdoptedBlocksAreTheAdoptersOwn) {
  mem::SharedLimit shared(std::size_t{1} << 20);
  mem::Budget other;
  other.DrawOn(shared);
  budget.SetLimit(std::size_t{1} << 20);
  void* mine = budget.Allocate(24);
  void* kept = other.Allocate(24);
  void* theirs = other.Allocate(24);
  void* large = other.Allocate(20000);
  ASSERT_TRUE(mine && kept && theirs && large);
  std::memset(theirs, 7, 24);
  other.Release(kept, 24);  // a released block of theirs, kept in its slab
  const std::size_t usedBoth = budget.Used() + other.Used();
  budget.Adopt(other);
  EXPECT_EQ(other.Held(), 0u);
  EXPECT_EQ(other.Used(), 0u);
  EXPECT_EQ(shared.Taken(), 0u) << "the adopted budget's grants went back";
  EXPECT_EQ(budget.Held(), 24u + 24u + 20000u);
  EXPECT_EQ(budget.Used(), usedBoth);
  EXPECT_EQ(static_cast<unsigned char*>(theirs)[23], 7);
  // The kept block of theirs may serve here now; every block goes back here.
  void* next = budget.Allocate(24);
  ASSERT_NE(next, nullptr);
  budget.Release(next, 24);
  budget.Release(theirs, 24);
  budget.Release(large, 20000);
  budget.Release(mine, 24);
  EXPECT_EQ(budget.Held(), 0u);
  budget.TrimPools();
  EXPECT_EQ(budget.Used(), 0u) << "the adopted slabs are the adopter's to give back";
}

}  // namespace
