#include "platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <bit>
#include <cstdlib>
#include <cstring>

namespace mem {

// A slab's header stands at its start, so that a block finds its slab by
// rounding its address down to the slab size.
struct Budget::Slab {
  Slab* previous;  // every slab of the budget
  Slab* next;
  Slab* previousPartial;  // the partial slabs of its size
  Slab* nextPartial;
  std::byte* released;  // the first released block; each holds the next
  std::byte* uncarved;  // the next block never handed out
  std::byte* end;       // past the last whole block
  std::uint32_t live;   // blocks held
  std::uint32_t sizeClass;
  bool inPartial;
};

namespace {

constexpr std::size_t kHeaderBytes = 80;

std::byte* MapPages(std::size_t bytes) {
  void* pages = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return pages == MAP_FAILED ? nullptr : static_cast<std::byte*>(pages);
}

void UnmapPages(void* pages, std::size_t bytes) { ::munmap(pages, bytes); }

// `bytes` aligned to their size: twice as many mapped, the ends cut off.
std::byte* MapAligned(std::size_t bytes) {
  std::byte* raw = MapPages(2 * bytes);
  if (!raw) return nullptr;
  const auto address = reinterpret_cast<std::uintptr_t>(raw);
  const std::size_t before = (bytes - address % bytes) % bytes;
  if (before) UnmapPages(raw, before);
  UnmapPages(raw + before + bytes, bytes - before);
  return raw + before;
}

std::byte* FirstBlock(void* slab) { return static_cast<std::byte*>(slab) + kHeaderBytes; }

std::byte* NextReleased(const std::byte* block) {
  std::byte* next;
  std::memcpy(&next, block, sizeof next);  // blocks of 12 bytes are not aligned for a pointer
  return next;
}

void SetNextReleased(std::byte* block, std::byte* next) { std::memcpy(block, &next, sizeof next); }

}  // namespace

Budget::Budget(std::size_t limit) : limit_(limit) {
  static_assert(sizeof(Slab) <= kHeaderBytes && kHeaderBytes % 16 == 0);
}

Budget::~Budget() {
  while (slabs_) {
    Slab* next = slabs_->next;
    UnmapPages(slabs_, kSlabBytes);
    slabs_ = next;
  }
  if (whole_) whole_->Give(wholeTaken_);
}

std::size_t Budget::BytesUsedFor(std::size_t size) {
  if (size <= kLargestSmall) return ClassOf(size) * kStep;
  return (size + kPageBytes - 1) / kPageBytes * kPageBytes;
}

void* Budget::Allocate(std::size_t size) {
  void* block = Obtain(size);
  if (block) held_ += size;
  return block;
}

void Budget::Release(void* block, std::size_t size) {
  if (!block) return;
  Give(block, size);
  held_ -= size;
}

// Scratch comes in every size as vectors grow: small sizes are rounded up
// to a power of two, so that they share a few slabs instead of keeping one
// of their own each.
std::size_t Budget::ScratchBlockBytes(std::size_t size) {
  return size <= kLargestSmall ? std::bit_ceil(size < 16 ? std::size_t{16} : size) : size;
}

void* Budget::AllocateScratch(std::size_t size) {
  std::lock_guard lock(scratchMutex_);
  void* block = Obtain(ScratchBlockBytes(size));
  if (block) scratch_ += size;
  return block;
}

void Budget::ReleaseScratch(void* block, std::size_t size) {
  if (!block) return;
  std::lock_guard lock(scratchMutex_);
  Give(block, ScratchBlockBytes(size));
  scratch_ -= size;
}

void* Budget::Obtain(std::size_t size) {
  for (;;) {
    ++requests_;
    if (void* block = TryObtain(size)) return block;
    // Empty slabs first: they cost the releaser nothing.
    const std::size_t usedBefore = used_;
    TrimPools();
    if (used_ < usedBefore) continue;
    if (!releaser_ || !releaser_(releaserOwner_)) {
      ok_ = false;
      return nullptr;
    }
  }
}

void* Budget::TryObtain(std::size_t size) {
  if (kSlabs && size <= kLargestSmall) return FromSlabs(ClassOf(size));
  const std::size_t bytes = BytesUsedFor(size);
  if (!Fits(bytes)) return nullptr;
  void* block = kSlabs ? static_cast<void*>(MapPages(bytes)) : std::malloc(size ? size : 1);
  if (block)
    Charge(bytes);
  else
    systemRefused_ = true;
  return block;
}

void Budget::Give(void* block, std::size_t size) {
  if (kSlabs && size <= kLargestSmall) {
    ToSlab(block);  // kept for the next request of its size: still used
    return;
  }
  Uncharge(BytesUsedFor(size));
  if (kSlabs)
    UnmapPages(block, BytesUsedFor(size));
  else
    std::free(block);
}

// Released blocks of the size before new bytes, so that new bytes are
// taken only when no block of the size waits; a new slab when the one being
// carved is used up.
void* Budget::FromSlabs(std::size_t sizeClass) {
  SizeClass& blocks = classes_[sizeClass];
  const std::size_t bytes = sizeClass * kStep;
  if (blocks.keptBytes > 0) {
    if (!FitsInKept(bytes, blocks.keptBytes)) return nullptr;
    Slab* slab = blocks.current;
    if (!slab || !slab->released) {
      // The current slab has no released block left, so it is in no list
      // until one of its blocks comes back.
      slab = blocks.partial;
      UnlinkPartial(slab);
      blocks.current = slab;
    }
    return TakeReleased(slab);
  }
  if (!Fits(bytes)) return nullptr;
  Slab* slab = blocks.carving;
  if (!slab || static_cast<std::size_t>(slab->end - slab->uncarved) < bytes) {
    slab = NewSlab(sizeClass);
    if (!slab) return nullptr;
    blocks.carving = slab;
  }
  return Carve(slab);
}

void Budget::ToSlab(void* block) {
  auto* bytes = static_cast<std::byte*>(block);
  auto* slab = reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(block) & ~(kSlabBytes - 1));
  SetNextReleased(bytes, slab->released);
  slab->released = bytes;
  if (--slab->live == 0) ++emptySlabs_;
  SizeClass& blocks = classes_[slab->sizeClass];
  blocks.keptBytes += slab->sizeClass * kStep;
  if (!slab->inPartial && slab != blocks.current) LinkPartial(slab);
}

void* Budget::Carve(Slab* slab) {
  std::byte* block = slab->uncarved;
  const std::size_t bytes = slab->sizeClass * kStep;
  slab->uncarved += bytes;
  Charge(bytes);
  if (slab->live++ == 0) --emptySlabs_;
  return block;
}

void* Budget::TakeReleased(Slab* slab) {
  std::byte* block = slab->released;
  slab->released = NextReleased(block);
  if (slab->live++ == 0) --emptySlabs_;
  classes_[slab->sizeClass].keptBytes -= slab->sizeClass * kStep;
  return block;
}

Budget::Slab* Budget::NewSlab(std::size_t sizeClass) {
  std::byte* pages = MapAligned(kSlabBytes);
  if (!pages) {
    systemRefused_ = true;
    return nullptr;
  }
  // The header is not charged: a fixed share of every slab, far below one
  // block in a hundred of the smallest size.
  auto* slab = ::new (pages) Slab{};
  const std::size_t bytes = sizeClass * kStep;
  slab->sizeClass = static_cast<std::uint32_t>(sizeClass);
  slab->uncarved = FirstBlock(slab);
  slab->end = slab->uncarved + (kSlabBytes - kHeaderBytes) / bytes * bytes;
  slab->next = slabs_;
  if (slabs_) slabs_->previous = slab;
  slabs_ = slab;
  ++emptySlabs_;
  return slab;
}

void Budget::FreeSlab(Slab* slab) {
  SizeClass& blocks = classes_[slab->sizeClass];
  if (blocks.current == slab) blocks.current = nullptr;
  if (blocks.carving == slab) blocks.carving = nullptr;
  if (slab->inPartial) UnlinkPartial(slab);
  const auto carved = static_cast<std::size_t>(slab->uncarved - FirstBlock(slab));
  blocks.keptBytes -= carved;  // every carved block is released
  if (slab->previous)
    slab->previous->next = slab->next;
  else
    slabs_ = slab->next;
  if (slab->next) slab->next->previous = slab->previous;
  Uncharge(carved);
  --emptySlabs_;
  UnmapPages(slab, kSlabBytes);
}

void Budget::LinkPartial(Slab* slab) {
  SizeClass& blocks = classes_[slab->sizeClass];
  slab->previousPartial = nullptr;
  slab->nextPartial = blocks.partial;
  if (blocks.partial) blocks.partial->previousPartial = slab;
  blocks.partial = slab;
  slab->inPartial = true;
}

void Budget::UnlinkPartial(Slab* slab) {
  SizeClass& blocks = classes_[slab->sizeClass];
  if (slab->previousPartial)
    slab->previousPartial->nextPartial = slab->nextPartial;
  else
    blocks.partial = slab->nextPartial;
  if (slab->nextPartial) slab->nextPartial->previousPartial = slab->previousPartial;
  slab->inPartial = false;
}

void Budget::TrimPools() {
  if (emptySlabs_ == 0) return;
  for (Slab* slab = slabs_; slab;) {
    Slab* next = slab->next;
    if (slab->live == 0) FreeSlab(slab);
    slab = next;
  }
}

namespace {

// Grants of a megabyte at least, so that the threads seldom meet at the
// shared count; what a budget holds beyond four of them goes back.
constexpr std::size_t kGrantBytes = std::size_t{1} << 20;

// Takes room for `needed` bytes more from `limit` into `room`: a grant, or
// only what is needed when the grant does not fit.
bool TakeRoom(SharedLimit& limit, std::size_t needed, std::size_t& room) {
  const std::size_t grant = needed > kGrantBytes ? needed : kGrantBytes;
  if (limit.Take(grant)) {
    room += grant;
    return true;
  }
  if (grant > needed && limit.Take(needed)) {
    room += needed;
    return true;
  }
  return false;
}

void GiveBackRoom(SharedLimit& limit, std::size_t used, std::size_t& room) {
  if (room - used <= 4 * kGrantBytes) return;
  const std::size_t surplus = room - used - kGrantBytes;
  limit.Give(surplus);
  room -= surplus;
}

}  // namespace

std::size_t SharedLimit::MachineDefault() {
  constexpr std::size_t kMebibyte = std::size_t{1} << 20;
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageBytes = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageBytes <= 0) return std::numeric_limits<std::size_t>::max();
  const auto physical = static_cast<std::size_t>(pages) * static_cast<std::size_t>(pageBytes);
  std::size_t margin = physical / 8 > 512 * kMebibyte ? physical / 8 : 512 * kMebibyte;
  if (margin > physical / 2) margin = physical / 2;
  return physical - margin;
}

bool SharedLimit::Take(std::size_t bytes) {
  const std::size_t limit = limit_.load(std::memory_order_relaxed);
  std::size_t now = taken_.load(std::memory_order_relaxed);
  do {
    if (bytes > limit || now > limit - bytes) return false;
  } while (!taken_.compare_exchange_weak(now, now + bytes, std::memory_order_relaxed));
  std::size_t peak = peak_.load(std::memory_order_relaxed);
  while (now + bytes > peak && !peak_.compare_exchange_weak(peak, now + bytes, std::memory_order_relaxed)) {
  }
  return true;
}

void Budget::DrawOn(SharedLimit& shared) {
  shared_ = &shared;
  limit_ = used_;
}

bool Budget::Grow(std::size_t bytes) {
  return shared_ && TakeRoom(*shared_, used_ + bytes - limit_, limit_);
}

void Budget::GiveBackSurplus() { GiveBackRoom(*shared_, used_, limit_); }

bool Budget::GrowWhole(std::size_t bytes) { return TakeRoom(*whole_, used_ + bytes - wholeTaken_, wholeTaken_); }

void Budget::GiveBackWholeSurplus() { GiveBackRoom(*whole_, used_, wholeTaken_); }

void Budget::Adopt(Budget& other) {
  held_ += other.held_;
  used_ += other.used_;
  scratch_ += other.scratch_;
  requests_ += other.requests_;
  emptySlabs_ += other.emptySlabs_;
  if (used_ > peak_) peak_ = used_;
  for (std::size_t c = 0; c < std::size(classes_); ++c) {
    SizeClass& mine = classes_[c];
    SizeClass& theirs = other.classes_[c];
    mine.keptBytes += theirs.keptBytes;
    // Their current slab is in no list; with released blocks it joins the
    // partial ones here.
    if (theirs.current && theirs.current->released && !theirs.current->inPartial) LinkPartial(theirs.current);
    while (Slab* slab = theirs.partial) {
      other.UnlinkPartial(slab);
      LinkPartial(slab);
    }
    // One slab is carved at a time: the rest of theirs stays uncarved when
    // this budget has one of its own.
    if (!mine.carving) mine.carving = theirs.carving;
    theirs = SizeClass{};
  }
  while (Slab* slab = other.slabs_) {
    other.slabs_ = slab->next;
    slab->previous = nullptr;
    slab->next = slabs_;
    if (slabs_) slabs_->previous = slab;
    slabs_ = slab;
  }
  if (other.shared_) other.shared_->Give(other.limit_);
  wholeTaken_ += other.wholeTaken_;
  other.held_ = other.used_ = other.scratch_ = other.emptySlabs_ = other.wholeTaken_ = 0;
  other.limit_ = 0;
}

}  // namespace mem
