// Dynamic memory under an explicit budget. Every record and node of an
// analysis is allocated from its context's budget, so that "free memory"
// (budget minus bytes held) is exact, the leak check sees every block, and
// the budget can be made small in tests. The budget also carries the memory
// guard: once a request cannot be met, the guard is down and the analysis is
// abandoned.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

namespace mem {

constexpr std::size_t kDefaultBudget = std::size_t{1} << 30;  // 1 GiB
// The guard goes down when less than this is free.
constexpr std::size_t kGuardThreshold = 1000;

class Budget {
 public:
  // Asked when a request cannot be met: it may give memory back (the spare
  // nodes of a pool) and answers whether it did, so that the request is tried
  // again.
  using SpareReleaser = bool (*)(void* owner);

  explicit Budget(std::size_t limit = kDefaultBudget) : limit_(limit) {}
  ~Budget() { TrimPools(); }
  Budget(const Budget&) = delete;
  Budget& operator=(const Budget&) = delete;

  void SetLimit(std::size_t bytes) { limit_ = bytes; }
  std::size_t Limit() const { return limit_; }
  std::size_t Held() const { return held_; }
  std::size_t Peak() const { return peak_; }
  void ResetPeak() { peak_ = held_; }
  std::size_t FreeMemory() const { return held_ >= limit_ ? 0 : limit_ - held_; }
  std::size_t Requests() const { return requests_; }  // heap requests made so far

  void SetSpareReleaser(SpareReleaser releaser, void* owner) {
    releaser_ = releaser;
    releaserOwner_ = owner;
  }

  // Null when the request cannot be met even after the spare memory went
  // back; the guard is then down.
  void* Allocate(std::size_t size);
  void Release(void* block, std::size_t size);
  // Gives the kept released blocks back to the heap.
  void TrimPools();

  // The memory guard.
  bool Ok() const { return ok_; }
  void SetOk(bool ok) { ok_ = ok; }
  // Up when at least kGuardThreshold bytes are free.
  void Check() { ok_ = FreeMemory() >= kGuardThreshold; }

 private:
  static constexpr std::size_t kStep = 16;
  // Released blocks of up to kPooledUpTo bytes are kept, by size in steps of
  // kStep, for the next request of their size: the search frees and makes
  // strategy records by the million, and the heap's own bookkeeping of that
  // costs more than the search's. They no longer count as held. The
  // sanitizer build goes straight to the heap, so that it sees every block's
  // life.
#ifdef QUORVANE_SANITIZED
  static constexpr std::size_t kPooledUpTo = 0;
#else
  static constexpr std::size_t kPooledUpTo = 1024;
#endif
  struct FreeBlock {
    FreeBlock* next;
  };
  static std::size_t PoolOf(std::size_t size) { return (size + kStep - 1) / kStep; }

  std::size_t limit_;
  std::size_t held_ = 0;
  std::size_t peak_ = 0;
  std::size_t requests_ = 0;
  bool ok_ = true;
  SpareReleaser releaser_ = nullptr;
  void* releaserOwner_ = nullptr;
  FreeBlock* pools_[kPooledUpTo / kStep + 1] = {};
};

template <class T, class... Args>
T* New(Budget& budget, Args&&... args) {
  void* block = budget.Allocate(sizeof(T));
  return block ? ::new (block) T{std::forward<Args>(args)...} : nullptr;
}

template <class T>
void Delete(Budget& budget, T* object) {
  if (!object) return;
  object->~T();
  budget.Release(object, sizeof(T));
}

}  // namespace mem
