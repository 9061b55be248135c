#include "platform/memory.h"

#include <sys/mman.h>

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
  if (block) Charge(bytes);
  return block;
}

void Budget::Give(void* block, std::size_t size) {
  if (kSlabs && size <= kLargestSmall) {
    ToSlab(block);  // kept for the next request of its size: still used
    return;
  }
  used_ -= BytesUsedFor(size);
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
  if (!pages) return nullptr;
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
  used_ -= carved;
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

}  // namespace mem
