#include "layouts/layout_list.h"

#include <bit>
#include <new>


namespace {

[[gnu::noinline]] LayoutNode* NodeFromHeap(LayoutContext& ctx, LayoutMask mask, std::uint8_t value, LayoutList next) {
  // The exhaustion handler empties the pool and retries, so a null block
  // here means the memory is really gone.
  void* block = ctx.memory.Ok() ? ctx.memory.Allocate(sizeof(LayoutNode)) : nullptr;
  if (!block) {
    ReleaseLayoutList(ctx, next);
    // Normally the handler has cleared the flag already; clearing it here as
    // well keeps a shortened list from passing for a complete one.
    ctx.memory.SetOk(false);
    return nullptr;
  }
  return ::new (block) LayoutNode{mask, value, next};
}

inline LayoutNode* TakeNode(LayoutContext& ctx, LayoutMask mask, std::uint8_t value, LayoutList next) {
  LayoutNode* node = ctx.spareNodes;
  if (!node) return NodeFromHeap(ctx, mask, value, next);
  ctx.spareNodes = node->next;
  node->mask = mask;
  node->value = value;
  node->next = next;
  return node;
}

// Builds a list front to back. Once a node cannot be had nothing more is
// added, so what was built is the leading part of the full result.
struct Appender {
  explicit Appender(LayoutContext& context) : ctx(context) {}

  LayoutContext& ctx;
  LayoutList head = nullptr;
  LayoutNode** tail = &head;

  bool Add(LayoutMask mask, std::uint8_t value) {
    LayoutNode* node = TakeNode(ctx, mask, value, nullptr);
    if (!node) return false;
    *tail = node;
    tail = &node->next;
    return true;
  }

  bool AddAll(LayoutList from) {
    for (; from; from = from->next)
      if (!Add(from->mask, from->value)) return false;
    return true;
  }
};

inline std::uint8_t MergedValue(std::uint8_t a, std::uint8_t b) {
  if (a == kNoValue) return b;
  if (b == kNoValue) return a;
  return static_cast<std::int8_t>(a) <= static_cast<std::int8_t>(b) ? a : b;
}

enum class Inserted { kDone, kDuplicate, kFailed };

// The walk of InsertLayout, starting at `link`: every node before it must have
// a smaller mask, which lets a caller inserting many masks resume from the
// last one instead of from the head.
Inserted InsertFrom(LayoutContext& ctx, LayoutNode** link, LayoutMask mask, std::uint8_t value, LayoutNode*& inserted) {
  while (*link && (*link)->mask < mask) link = &(*link)->next;
  if (*link && (*link)->mask == mask) {
    ctx.reports.Report("Div already present");
    return Inserted::kDuplicate;
  }
  inserted = TakeNode(ctx, mask, value, *link);
  *link = inserted;
  return inserted ? Inserted::kDone : Inserted::kFailed;
}

bool StrictlyAscending(LayoutList list) {
  if (!list) return true;
  for (LayoutNode* next = list->next; next; list = next, next = next->next)
    if (next->mask <= list->mask) return false;
  return true;
}

void AddExchangedLayoutsStepwise(LayoutContext& ctx, LayoutList& list, char c1, char c2) {
  LayoutList copy = CopyLayoutList(ctx, list);
  ExchangeInLayoutList(ctx, copy, c1, c2);
  SortLayoutList(ctx, copy);
  LayoutList merged = MergeLayoutLists(ctx, copy, list);
  ReleaseLayoutList(ctx, copy);
  ReleaseLayoutList(ctx, list);
  list = merged;
}

}  // namespace

// A request the budget cannot meet first takes back the spare nodes.
LayoutContext::LayoutContext() {
  memory.SetSpareReleaser([](void* self) { return DisposeSpareNodes(*static_cast<LayoutContext*>(self)); },
                          this);
}

LayoutContext::~LayoutContext() { DisposeSpareNodes(*this); }

LayoutNode* NewLayoutNode(LayoutContext& ctx, LayoutMask mask, std::uint8_t value, LayoutList next) {
  return TakeNode(ctx, mask, value, next);
}

LayoutList AllLayouts(LayoutContext& ctx) {
  LayoutList list = nullptr;
  for (int mask = static_cast<int>(LayoutCount(ctx)) - 1; mask >= 0; --mask) {
    const auto m = static_cast<LayoutMask>(mask);
    const bool searched = ctx.searchImpossibleLayouts ? VacantPlacesWeight(ctx, m) > 0
                                                      : LayoutWeight(ctx, m) > 0;
    if (searched) list = TakeNode(ctx, m, kValueUnset, list);
  }
  return list;
}

LayoutList LayoutsWithCard(LayoutContext& ctx, LayoutList list, Seat seat, char card) {
  const std::uint16_t bit = CardBit(ctx, card);
  const bool withWest = seat != kEast;
  Appender result(ctx);
  for (; list; list = list->next)
    if (((list->mask & bit) != 0) == withWest && !result.Add(list->mask, list->value)) break;
  return result.head;
}

LayoutList LayoutsWithFewer(LayoutContext& ctx, LayoutList list, Seat seat, int limit) {
  // Only the bits of the unknown cards count, as in SeatHoldsFewer.
  const auto cardBits = static_cast<std::uint16_t>(LayoutCount(ctx) - 1u);
  const int cards = static_cast<int>(UnknownCards(ctx).size());
  const bool east = seat == kEast;
  Appender result(ctx);
  for (; list; list = list->next) {
    const int west = std::popcount(static_cast<std::uint16_t>(list->mask & cardBits));
    if ((east ? cards - west : west) < limit && !result.Add(list->mask, list->value)) break;
  }
  return result.head;
}

LayoutList CopyLayoutList(LayoutContext& ctx, LayoutList list) {
  Appender result(ctx);
  result.AddAll(list);
  return result.head;
}

void ReleaseLayoutList(LayoutContext& ctx, LayoutList& list) {
  if (!list) return;
  LayoutNode* last = list;
  while (last->next) last = last->next;
  last->next = ctx.spareNodes;
  ctx.spareNodes = list;
  list = nullptr;
}

bool DisposeSpareNodes(LayoutContext& ctx) {
  LayoutNode* node = ctx.spareNodes;
  if (!node) {
    ctx.memory.TrimPools();
    return false;
  }
  ctx.spareNodes = nullptr;
  while (node) {
    LayoutNode* next = node->next;
    ctx.memory.Release(node, sizeof(LayoutNode));
    node = next;
  }
  ctx.memory.TrimPools();
  return true;
}

void SetLayoutValues(std::uint8_t value, LayoutList list) {
  for (; list; list = list->next) list->value = value;
}

void InsertLayout(LayoutContext& ctx, LayoutMask mask, std::uint8_t value, LayoutList& list) {
  LayoutNode* inserted = nullptr;
  InsertFrom(ctx, &list, mask, value, inserted);
}

void SortLayoutList(LayoutContext& ctx, LayoutList& list) {
  LayoutList result = nullptr;
  // Lists to be sorted are mostly in order already, so each walk resumes at
  // the node inserted last when the new mask lies beyond it.
  LayoutNode* last = nullptr;
  for (LayoutNode* p = list; p; p = p->next) {
    LayoutNode** from = last && last->mask < p->mask ? &last->next : &result;
    LayoutNode* inserted = nullptr;
    switch (InsertFrom(ctx, from, p->mask, p->value, inserted)) {
      case Inserted::kDone: last = inserted; break;
      case Inserted::kDuplicate: break;
      case Inserted::kFailed: last = nullptr; break;  // the tail it stood in is gone
    }
  }
  ReleaseLayoutList(ctx, list);
  list = result;
}

void ExchangeInLayoutList(LayoutContext& ctx, LayoutList list, char c1, char c2) {
  const std::uint16_t bit1 = CardBit(ctx, c1);
  const std::uint16_t bit2 = CardBit(ctx, c2);
  for (; list; list = list->next) list->mask = ExchangeBits(list->mask, bit1, bit2);
}

LayoutList MergeLayoutLists(LayoutContext& ctx, LayoutList a, LayoutList b) {
  Appender result(ctx);
  while (a && b) {
    bool ok;
    if (a->mask < b->mask) {
      ok = result.Add(a->mask, a->value);
      a = a->next;
    } else if (b->mask < a->mask) {
      ok = result.Add(b->mask, b->value);
      b = b->next;
    } else {
      ok = result.Add(a->mask, MergedValue(a->value, b->value));
      a = a->next;
      b = b->next;
    }
    if (!ok) return result.head;
  }
  result.AddAll(a ? a : b);
  return result.head;
}

// The result is the union of the list and its image under the exchange, a
// layout in both taking the merged value (the image's value first), exactly as
// copying, exchanging, sorting and merging would give. The image needs no
// sort: the layouts the exchange leaves alone stay where they are, and those
// it moves up (by the difference of the two bits) or down keep their order
// among themselves, so the image is three ordered runs read off the list.
void AddExchangedLayouts(LayoutContext& ctx, LayoutList& list, char c1, char c2) {
  const std::uint16_t bit1 = CardBit(ctx, c1);
  const std::uint16_t bit2 = CardBit(ctx, c2);
  // The shortcut needs a true exchange (two unknown cards) on a list in
  // order; anything else takes the long way, messages and all.
  if (bit1 == 0 || bit2 == 0 || !StrictlyAscending(list)) {
    AddExchangedLayoutsStepwise(ctx, list, c1, c2);
    return;
  }
  const std::uint16_t high = bit1 > bit2 ? bit1 : bit2;
  const std::uint16_t low = bit1 > bit2 ? bit2 : bit1;
  const std::uint32_t shift = high - low;
  const auto movesUp = [&](const LayoutNode* n) { return (n->mask & low) && !(n->mask & high); };
  const auto movesDown = [&](const LayoutNode* n) { return (n->mask & high) && !(n->mask & low); };
  constexpr std::uint32_t kPast = 0x10000;  // beyond every mask

  LayoutNode* own = list;
  LayoutNode* up = list;
  LayoutNode* down = list;
  Appender result(ctx);
  for (;;) {
    while (up && !movesUp(up)) up = up->next;
    while (down && !movesDown(down)) down = down->next;
    const std::uint32_t upMask = up ? up->mask + shift : kPast;
    const std::uint32_t downMask = down ? down->mask - shift : kPast;
    const std::uint32_t ownMask = own ? own->mask : kPast;
    // Images moved up and down never coincide, and neither meets a layout
    // that the exchange leaves alone.
    LayoutNode*& image = upMask < downMask ? up : down;
    const std::uint32_t imageMask = upMask < downMask ? upMask : downMask;
    if (imageMask == kPast && ownMask == kPast) break;
    bool ok;
    if (imageMask < ownMask) {
      ok = result.Add(static_cast<LayoutMask>(imageMask), image->value);
      image = image->next;
    } else if (ownMask < imageMask) {
      // A layout the exchange leaves alone meets itself: its value stays.
      ok = result.Add(own->mask, own->value);
      own = own->next;
    } else {
      ok = result.Add(own->mask, MergedValue(image->value, own->value));
      image = image->next;
      own = own->next;
    }
    if (!ok) break;
  }
  ReleaseLayoutList(ctx, list);
  list = result.head;
}

int LayoutListLength(LayoutList list) {
  int length = 0;
  for (; list; list = list->next) ++length;
  return length;
}

int SpareNodeCount(LayoutContext& ctx) { return LayoutListLength(ctx.spareNodes); }
