#include "platform/memory.h"

#include <cstdlib>

namespace mem {
namespace {

// Released blocks of up to kPooledUpTo bytes are kept, by size in steps of
// kStep, for the next request of their size: the search frees and makes
// strategy records by the million, and the heap's own bookkeeping of that
// costs more than the search's. They no longer count as held. The sanitizer
// build goes straight to the heap, so that it sees every block's life.
#ifdef QUORVANE_SANITIZED
constexpr std::size_t kPooledUpTo = 0;
#else
constexpr std::size_t kPooledUpTo = 1024;
#endif
constexpr std::size_t kStep = 16;

struct FreeBlock {
  FreeBlock* next;
};

struct Budgeted {
  std::size_t budget = kDefaultBudget;
  std::size_t held = 0;
  std::size_t peak = 0;
  std::size_t requests = 0;
  ExhaustedHandler handler = nullptr;
  FreeBlock* pools[kPooledUpTo / kStep + 1] = {};
};

std::size_t PoolOf(std::size_t size) { return (size + kStep - 1) / kStep; }

Budgeted& State() {
  static Budgeted state;
  return state;
}

}  // namespace

void SetBudget(std::size_t bytes) { State().budget = bytes; }
std::size_t Budget() { return State().budget; }
std::size_t Held() { return State().held; }
std::size_t Peak() { return State().peak; }
void ResetPeak() { State().peak = State().held; }
std::size_t Requests() { return State().requests; }

std::size_t FreeMemory() {
  const Budgeted& s = State();
  return s.held >= s.budget ? 0 : s.budget - s.held;
}

void SetExhaustedHandler(ExhaustedHandler handler) { State().handler = handler; }

void* Allocate(std::size_t size) {
  Budgeted& s = State();
  for (;;) {
    ++s.requests;
    if (size <= FreeMemory()) {
      void* block = nullptr;
      if (size > 0 && size <= kPooledUpTo) {
        FreeBlock*& pool = s.pools[PoolOf(size)];
        if (pool) {
          block = pool;
          pool = pool->next;
        } else {
          block = std::malloc(PoolOf(size) * kStep);
        }
      } else {
        block = std::malloc(size);
      }
      if (block) {
        s.held += size;
        if (s.held > s.peak) s.peak = s.held;
        return block;
      }
    }
    if (!s.handler || s.handler(size) == Answer::kFail) return nullptr;
  }
}

void Release(void* block, std::size_t size) {
  if (!block) return;
  Budgeted& s = State();
  if (size > 0 && size <= kPooledUpTo) {
    auto* free = static_cast<FreeBlock*>(block);
    free->next = s.pools[PoolOf(size)];
    s.pools[PoolOf(size)] = free;
  } else {
    std::free(block);
  }
  s.held -= size;
}

void TrimPools() {
  for (FreeBlock*& pool : State().pools)
    while (pool) {
      FreeBlock* next = pool->next;
      std::free(pool);
      pool = next;
    }
}

void ResetForTests() {
  TrimPools();
  State() = Budgeted{};
}

}  // namespace mem
