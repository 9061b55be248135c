#include "platform/memory.h"

#include <cstdlib>

namespace mem {

void* Budget::Allocate(std::size_t size) {
  for (;;) {
    ++requests_;
    if (size <= FreeMemory()) {
      void* block = nullptr;
      if (size > 0 && size <= kPooledUpTo) {
        FreeBlock*& pool = pools_[PoolOf(size)];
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
        held_ += size;
        if (held_ > peak_) peak_ = held_;
        return block;
      }
    }
    if (!releaser_ || !releaser_(releaserOwner_)) {
      ok_ = false;
      return nullptr;
    }
  }
}

void Budget::Release(void* block, std::size_t size) {
  if (!block) return;
  if (size > 0 && size <= kPooledUpTo) {
    auto* free = static_cast<FreeBlock*>(block);
    free->next = pools_[PoolOf(size)];
    pools_[PoolOf(size)] = free;
  } else {
    std::free(block);
  }
  held_ -= size;
}

void Budget::TrimPools() {
  for (FreeBlock*& pool : pools_)
    while (pool) {
      FreeBlock* next = pool->next;
      std::free(pool);
      pool = next;
    }
}

}  // namespace mem
