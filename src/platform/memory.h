// Dynamic memory under an explicit budget. Every record and node of an
// analysis, and the working room of its computations, is allocated from its
// context's budget, so that "free memory" (budget minus bytes used) is what
// the process really has left to grow by, the leak check sees every block,
// and the budget can be made small in tests. The budget also carries the
// memory guard: once a request cannot be met, the guard is down and the
// analysis is abandoned.
#pragma once

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace mem {

constexpr std::size_t kDefaultBudget = std::size_t{1} << 30;  // 1 GiB
// The guard goes down when less than this is free.
constexpr std::size_t kGuardThreshold = 1000;

// One limit that the budgets of a computation's threads draw on side by
// side: each takes its room from it in grants, so that together they stay
// within it.
class SharedLimit {
 public:
  // The physical memory less an eighth of it or 512 MiB, whichever is more,
  // but at least half of it: what analyses side by side in one process may
  // take together, leaving room for the rest of the process and the
  // system. No limit where the size is unknown.
  static std::size_t MachineDefault();

  explicit SharedLimit(std::size_t limit) : limit_(limit) {}
  SharedLimit(const SharedLimit&) = delete;
  SharedLimit& operator=(const SharedLimit&) = delete;

  // A lower limit refuses new grants until enough came back; none is taken
  // back.
  void SetLimit(std::size_t bytes) { limit_.store(bytes, std::memory_order_relaxed); }
  std::size_t Limit() const { return limit_.load(std::memory_order_relaxed); }
  // Takes `bytes` when they fit.
  bool Take(std::size_t bytes);
  void Give(std::size_t bytes) { taken_.fetch_sub(bytes, std::memory_order_relaxed); }
  std::size_t Taken() const { return taken_.load(std::memory_order_relaxed); }
  std::size_t Peak() const { return peak_.load(std::memory_order_relaxed); }

 private:
  std::atomic<std::size_t> limit_;
  std::atomic<std::size_t> taken_{0};
  std::atomic<std::size_t> peak_{0};
};

class Budget {
 public:
  // Asked when a request cannot be met: it may give memory back (the spare
  // nodes of a pool) and answers whether it did, so that the request is tried
  // again.
  using SpareReleaser = bool (*)(void* owner);

  explicit Budget(std::size_t limit = kDefaultBudget);
  // Every slab and block goes back to the system, whether released or not.
  ~Budget();
  Budget(const Budget&) = delete;
  Budget& operator=(const Budget&) = delete;

  void SetLimit(std::size_t bytes) { limit_ = bytes; }
  std::size_t Limit() const { return limit_; }
  // Bytes of the blocks handed out by Allocate and not released, as asked
  // for: what the callers hold, and what the leak checks compare.
  std::size_t Held() const { return held_; }
  // Every byte the budget answers for, and what the limit bounds: the blocks
  // held and the released ones kept for reuse, each at its full size, and
  // the scratch. A request may take a kept block of its size as long as the
  // rest (Used without the kept blocks of that size) leaves room for it.
  std::size_t Used() const { return used_; }
  std::size_t ScratchHeld() const { return scratch_; }
  std::size_t Peak() const { return peak_; }  // the highest Used
  void ResetPeak() { peak_ = used_; }
  std::size_t FreeMemory() const { return used_ >= limit_ ? 0 : limit_ - used_; }
  std::size_t Requests() const { return requests_; }  // requests made so far

  void SetSpareReleaser(SpareReleaser releaser, void* owner) {
    releaser_ = releaser;
    releaserOwner_ = owner;
  }

  // Null when the request cannot be met even after the spare memory went
  // back; the guard is then down. A block is aligned for any object of its
  // size (up to 16 bytes).
  void* Allocate(std::size_t size);
  void Release(void* block, std::size_t size);
  // The same for the working room of a computation (ScratchVector): used
  // and limited alike, but not held, since it outlives the records. The
  // threads of one computation may ask at once (while no other request is
  // made).
  void* AllocateScratch(std::size_t size);
  void ReleaseScratch(void* block, std::size_t size);
  // Gives the slabs none of whose blocks is held back to the system.
  void TrimPools();
  // Held by the thread that makes records while other threads of its
  // computation may ask for scratch: their requests wait meanwhile.
  std::unique_lock<std::mutex> LockOutScratch() { return std::unique_lock<std::mutex>(scratchMutex_); }

  // From now on the limit is whatever this budget has taken from `shared`,
  // in grants as it grows. Only while nothing is used.
  void DrawOn(SharedLimit& shared);
  // Besides its own limit, every byte the budget uses is taken from `whole`
  // too, in grants as it grows: a limit that several analyses share (those
  // of one process), whatever their own budgets. Null for none. Only while
  // nothing is used.
  void AlsoDrawOn(SharedLimit* whole) { whole_ = whole; }
  SharedLimit* AlsoDrawsOn() const { return whole_; }
  // Takes over every block and slab of `other` (drawing on a shared limit,
  // or not), as if this budget had handed them out: they are released here
  // from now on. What `other` took from its shared limit goes back to it;
  // what it took from the whole limit, which must be this budget's too, is
  // this budget's from now on. Neither budget may be in use meanwhile.
  void Adopt(Budget& other);
  // The system refused pages the budget would have granted (a limit of the
  // process below the budget).
  bool SystemRefused() const { return systemRefused_; }
  // A std::bad_alloc unwound code that held blocks of this budget: they stay
  // counted in Held() until the budget ends (which unmaps every slab), so
  // Held() no longer comes back to what it was and a leak check must not
  // compare it.
  void MarkHeldOutOfReach() { heldOutOfReach_ = true; }
  bool HeldOutOfReach() const { return heldOutOfReach_; }
  // Raises the peak to `bytes`: what was used at once, counted elsewhere.
  void NotePeak(std::size_t bytes) {
    if (bytes > peak_) peak_ = bytes;
  }

  // The memory guard. It is down too while the stop flag (when one is set)
  // is raised: an analysis stops the same way when the user stops it.
  bool Ok() const { return ok_ && !Stopped(); }
  void SetOk(bool ok) { ok_ = ok; }
  // A flag that a signal handler may raise to stop the computation; null for
  // none.
  void SetStopFlag(const volatile std::sig_atomic_t* flag) { stop_ = flag; }
  const volatile std::sig_atomic_t* StopFlag() const { return stop_; }
  bool Stopped() const { return stop_ != nullptr && *stop_ != 0; }
  // Up when at least kGuardThreshold bytes are free.
  void Check() { ok_ = FreeMemory() >= kGuardThreshold; }

 private:
  // Small blocks are carved from slabs of their own size, which the budget
  // maps from the system and gives back once none of their blocks is held:
  // the search makes and frees strategy records and list nodes by the
  // million, and a heap's bookkeeping per block (and its habit of keeping
  // what was freed) would cost more than the search's own bytes, unseen by
  // the budget. A released block waits in its slab for the next request of
  // its size; it stays used (so Used never exceeds the limit). Larger blocks
  // are mapped one by one. The sanitizer build takes every block from the
  // heap (counted the same), so that it sees every block's life.
  static constexpr std::size_t kStep = 4;
  static constexpr std::size_t kSmallest = sizeof(void*);
  static constexpr std::size_t kLargestSmall = 16384;
  static constexpr std::size_t kSlabBytes = std::size_t{256} << 10;  // aligned to its size
  static constexpr std::size_t kPageBytes = 4096;
#ifdef QUORVANE_SANITIZED
  static constexpr bool kSlabs = false;
#else
  static constexpr bool kSlabs = true;
#endif
  struct Slab;
  struct SizeClass {
    Slab* current = nullptr;    // the slab released blocks are taken from
    Slab* partial = nullptr;    // other slabs with released blocks
    Slab* carving = nullptr;    // the one slab with blocks never handed out
    std::size_t keptBytes = 0;  // of the released blocks
  };
  static std::size_t ClassOf(std::size_t size) {
    return ((size < kSmallest ? kSmallest : size) + kStep - 1) / kStep;
  }
  // What a block of `size` bytes uses: small blocks in steps of kStep, at
  // least a pointer, large ones in whole pages.
  static std::size_t BytesUsedFor(std::size_t size);

  static std::size_t ScratchBlockBytes(std::size_t size);
  void* Obtain(std::size_t size);
  void Give(void* block, std::size_t size);
  void* TryObtain(std::size_t size);
  void* FromSlabs(std::size_t sizeClass);
  void ToSlab(void* block);
  Slab* NewSlab(std::size_t sizeClass);
  void FreeSlab(Slab* slab);
  void LinkPartial(Slab* slab);
  void UnlinkPartial(Slab* slab);
  void* Carve(Slab* slab);
  void* TakeReleased(Slab* slab);
  bool Fits(std::size_t bytes) {
    return (bytes <= FreeMemory() || Grow(bytes)) &&
           (!whole_ || used_ + bytes <= wholeTaken_ || GrowWhole(bytes));
  }
  // A budget drawing on a shared limit takes room for `bytes` more from it,
  bool Grow(std::size_t bytes);
  // and gives back what it holds far beyond its use.
  void GiveBackSurplus();
  // The same for the whole limit.
  bool GrowWhole(std::size_t bytes);
  void GiveBackWholeSurplus();
  void Uncharge(std::size_t bytes) {
    used_ -= bytes;
    if (shared_) GiveBackSurplus();
    if (whole_) GiveBackWholeSurplus();
  }
  bool FitsInKept(std::size_t bytes, std::size_t kept) const {
    return used_ - kept + bytes <= limit_;
  }
  void Charge(std::size_t bytes) {
    used_ += bytes;
    if (used_ > peak_) peak_ = used_;
  }

  std::mutex scratchMutex_;
  std::size_t limit_;
  std::size_t held_ = 0;
  std::size_t used_ = 0;
  std::size_t scratch_ = 0;
  std::size_t peak_ = 0;
  std::size_t requests_ = 0;
  std::size_t emptySlabs_ = 0;  // slabs none of whose blocks is held
  bool ok_ = true;
  bool systemRefused_ = false;
  bool heldOutOfReach_ = false;
  const volatile std::sig_atomic_t* stop_ = nullptr;
  SharedLimit* shared_ = nullptr;
  SharedLimit* whole_ = nullptr;
  std::size_t wholeTaken_ = 0;  // from whole_: at least used_
  SpareReleaser releaser_ = nullptr;
  void* releaserOwner_ = nullptr;
  Slab* slabs_ = nullptr;  // every slab
  SizeClass classes_[kLargestSmall / kStep + 1] = {};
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

// The budget a group of scratch vectors is charged to. The vectors are made
// before their computation knows its context, so the budget is named when
// they are first used (Bind); it must outlive them.
class ScratchHome {
 public:
  ScratchHome() = default;
  ScratchHome(const ScratchHome&) = delete;
  ScratchHome& operator=(const ScratchHome&) = delete;

  Budget* Bound() const { return budget_; }
  // Only while nothing is allocated: the blocks go back where they came from.
  void Bind(Budget& budget) { budget_ = &budget; }
  std::size_t Bytes() const { return bytes_.load(std::memory_order_relaxed); }

  // Throws std::bad_alloc (with the guard down) when the budget cannot meet
  // the request.
  void* Allocate(std::size_t size) {
    void* block = budget_ ? budget_->AllocateScratch(size) : nullptr;
    if (!block) throw std::bad_alloc();
    bytes_.fetch_add(size, std::memory_order_relaxed);
    return block;
  }
  void Release(void* block, std::size_t size) noexcept {
    budget_->ReleaseScratch(block, size);
    bytes_.fetch_sub(size, std::memory_order_relaxed);
  }

 private:
  Budget* budget_ = nullptr;
  // The threads of one computation may grow their vectors at once.
  std::atomic<std::size_t> bytes_{0};
};

// An allocator drawing on a ScratchHome, so that growing a container can
// fail (std::bad_alloc) like any other request to the budget.
template <class T>
class ScratchAllocator {
 public:
  using value_type = T;
  using propagate_on_container_copy_assignment = std::true_type;
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;

  // Implicit, so that a vector member is made with `{home}`.
  ScratchAllocator(ScratchHome& home) noexcept : home_(&home) {}
  template <class U>
  ScratchAllocator(const ScratchAllocator<U>& other) noexcept : home_(other.Home()) {}

  T* allocate(std::size_t n) {
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(home_->Allocate(n * sizeof(T)));
  }
  void deallocate(T* block, std::size_t n) noexcept { home_->Release(block, n * sizeof(T)); }

  ScratchHome* Home() const { return home_; }
  friend bool operator==(const ScratchAllocator& a, const ScratchAllocator& b) {
    return a.home_ == b.home_;
  }

 private:
  ScratchHome* home_;
};

template <class T>
using ScratchVector = std::vector<T, ScratchAllocator<T>>;

// A ScratchAllocator whose vectors leave the elements they add unset where
// no value is given (resize does not clear them): for large arrays that are
// written in full, often by several threads, before anything reads them.
// Clearing them first would cost one thread the pass over fresh pages.
template <class T>
class UnsetScratchAllocator : public ScratchAllocator<T> {
 public:
  using ScratchAllocator<T>::ScratchAllocator;
  template <class U>
  struct rebind {
    using other = UnsetScratchAllocator<U>;
  };

  template <class U, class... Args>
  void construct(U* at, Args&&... args) {
    if constexpr (sizeof...(Args) == 0)
      ::new (static_cast<void*>(at)) U;
    else
      ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};

template <class T>
using UnsetScratchVector = std::vector<T, UnsetScratchAllocator<T>>;

}  // namespace mem
