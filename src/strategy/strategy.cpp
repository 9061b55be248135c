#include "strategy/strategy.h"

#include <cstring>
#include <vector>

#include "platform/memory.h"
#include "platform/workers.h"

namespace {

constexpr std::size_t kWord = 8;

std::size_t RoundToWords(std::size_t bytes) { return (bytes + kWord - 1) / kWord * kWord; }

std::size_t ValueBytes(StrategyContext& ctx) { return RoundToWords(LayoutCount(ctx) ? LayoutCount(ctx) : 1); }
std::size_t SumBytes(StrategyContext& ctx) { return RoundToWords(ValueBytes(ctx) / kWord); }


// A covered value above 13 (or a marker with the high bit) is not a trick
// count the packed comparisons can take: lanes (high bit) holding one.
std::uint64_t UncleanLanes(std::uint64_t v) {
  const std::uint64_t large = (v | ((v & ~kHighLanes) + 0x7272727272727272ull)) & kHighLanes;
  return large & ~AbsentLanes(v);
}

void MarkClean(StrategyContext& ctx, Strategy& s) {
  const std::size_t words = ValueBytes(ctx) / kWord;
  std::uint64_t unclean = 0;
  for (std::size_t w = 0; w < words; ++w) unclean |= UncleanLanes(PackedWord(s.values + w * kWord));
  s.packedClean = unclean == 0;
}

}  // namespace

namespace {

void MarkCoverWords(StrategyContext& ctx, Strategy& s) {
  const std::size_t words = ValueBytes(ctx) / kWord;
  if (words > 64) {
    s.coverWords = ~std::uint64_t{0};
    return;
  }
  std::uint64_t cover = 0;
  for (std::size_t w = 0; w < words; ++w)
    cover |= std::uint64_t{(~PackedWord(s.values + w * kWord) & kHighLanes) != 0} << w;
  s.coverWords = cover;
}

}  // namespace

void ComputeBlockSums(StrategyContext& ctx, Strategy& s) {
  MarkCoverWords(ctx, s);
  const std::size_t blocks = ValueBytes(ctx) / kWord;
  // Only the padding needs clearing (a library memset is slow at this size).
  for (std::size_t b = blocks; b < SumBytes(ctx); ++b) s.blockSums[b] = 0;
  for (std::size_t b = 0; b < blocks; ++b) {
    const std::uint64_t v = PackedWord(s.values + b * kWord);
    const std::uint64_t present = v & ~AbsentLanes(v);
    s.blockSums[b] = static_cast<std::uint8_t>(LaneSum(present));
  }
}

namespace {

// The record with room for its packed values behind it.
Strategy* AllocateStrategy(StrategyContext& ctx) {
  if (!ctx.memory.Ok()) return nullptr;
  const std::size_t bytes = sizeof(Strategy) + SumBytes(ctx) + ValueBytes(ctx);
  void* block = ctx.memory.Allocate(bytes);
  if (!block) return nullptr;
  auto* s = static_cast<Strategy*>(block);
  auto* tail = reinterpret_cast<std::uint8_t*>(s + 1);
  *s = Strategy{};
  s->blockSums = tail;
  s->values = tail + SumBytes(ctx);
  s->recordBytes = static_cast<std::uint32_t>(bytes);
  return s;
}

Strategy* FillNewStrategy(StrategyContext& ctx, LayoutList& layouts, char card, PlayTreeNode*& tree,
                          std::uint16_t crossings, std::uint16_t switches, StrategyList& following,
                          const std::uint8_t* values, const std::uint8_t* sums = nullptr, std::uint64_t cover = 0) {
  Strategy* s = AllocateStrategy(ctx);
  if (!s) {
    ReleaseLayoutList(ctx, layouts);
    ReleasePlayTree(ctx, tree);
    ReleaseStrategyList(ctx, following);
    return nullptr;
  }
  s->layouts = layouts;
  s->goals = nullptr;
  s->maximal = 1;
  s->beater = nullptr;
  s->eliminated = 0;
  s->letter = '?';
  s->card = card;
  s->tree = tree;
  s->crossings = crossings;
  s->switches = switches;
  s->next = following;
  layouts = nullptr;
  tree = nullptr;
  following = nullptr;
  if (values && sums) {
    std::memcpy(s->values, values, ValueBytes(ctx));
    std::memcpy(s->blockSums, sums, SumBytes(ctx));
    s->coverWords = cover;
    s->packedClean = 1;
  } else if (values) {
    std::memcpy(s->values, values, ValueBytes(ctx));
    ComputeBlockSums(ctx, *s);
    MarkClean(ctx, *s);
  } else {
    PackStrategyValues(ctx, *s);
  }
  return s;
}

}  // namespace

int PackedBlockCount(StrategyContext& ctx) { return static_cast<int>(ValueBytes(ctx) / kWord); }
int PackedValueBytes(StrategyContext& ctx) { return static_cast<int>(ValueBytes(ctx)); }

void PackStrategyValues(StrategyContext& ctx, Strategy& s) {
  const std::size_t bytes = ValueBytes(ctx);
  for (std::size_t w = 0; w < bytes; w += kWord) {
    const std::uint64_t absent = 0x0101010101010101ull * kAbsent;
    std::memcpy(s.values + w, &absent, kWord);
  }
  for (LayoutNode* node = s.layouts; node; node = node->next)
    if (node->mask < bytes) s.values[node->mask] = node->value;
  // A leaf deep in the play covers few blocks: only those are summed and
  // checked (from the values as written), the others are wholly absent (sum
  // 0, clean). A block met again, out of order, is just summed again.
  std::memset(s.blockSums, 0, SumBytes(ctx));
  std::uint64_t unclean = 0, cover = 0;
  std::size_t last = bytes;  // no block yet
  for (LayoutNode* node = s.layouts; node; node = node->next) {
    if (node->mask >= bytes) continue;
    const std::size_t b = node->mask / kWord;
    if (b == last) continue;
    last = b;
    const std::uint64_t v = PackedWord(s.values + b * kWord);
    s.blockSums[b] = static_cast<std::uint8_t>(LaneSum(v & ~AbsentLanes(v)));
    unclean |= UncleanLanes(v);
    if (b < 64 && (~v & kHighLanes)) cover |= std::uint64_t{1} << b;
  }
  s.packedClean = unclean == 0;
  s.coverWords = bytes / kWord > 64 ? ~std::uint64_t{0} : cover;
}

PlayTreeNode* NewPlayTreeNode(StrategyContext& ctx, char defence, char reply, PlayTreeNode* continuation,
                              PlayTreeNode* sibling) {
  PlayTreeNode* node = ctx.memory.Ok() ? mem::New<PlayTreeNode>(ctx.memory) : nullptr;
  if (!node) {
    ReleasePlayTree(ctx, continuation);
    ReleasePlayTree(ctx, sibling);
    return nullptr;
  }
  *node = PlayTreeNode{1, defence, reply, continuation, sibling};
  return node;
}

PlayTreeNode* SharePlayTree(PlayTreeNode* node) {
  if (node) ++node->refs;
  return node;
}

void ReleasePlayTree(StrategyContext& ctx, PlayTreeNode*& node) {
  // Siblings are released in a loop rather than by recursion, since chains
  // can be long; continuations recurse one level per trick.
  while (node) {
    if (node->refs > 1) {
      --node->refs;
      node = nullptr;
      return;
    }
    PlayTreeNode* sibling = node->sibling;
    ReleasePlayTree(ctx, node->continuation);
    mem::Delete(ctx.memory, node);
    node = sibling;
  }
}

namespace {

// The chain of `first` followed by `second`, both plain; takes both
// references.
PlayTreeNode* ConcatenateChains(StrategyContext& ctx, PlayTreeNode* first, PlayTreeNode* second) {
  if (!first) return second;
  // Walk the first chain; unshared nodes are relinked in place, and from the
  // first shared node on every node is copied (its continuation shared).
  PlayTreeNode* head = nullptr;
  PlayTreeNode** link = &head;
  PlayTreeNode* node = first;
  while (node) {
    if (node->refs <= 1) {
      *link = node;
      link = &node->sibling;
      node = node->sibling;
      continue;
    }
    --node->refs;
    PlayTreeNode* copy =
        NewPlayTreeNode(ctx, node->defence, node->reply, SharePlayTree(node->continuation), nullptr);
    PlayTreeNode* rest = SharePlayTree(node->sibling);
    if (!copy) {
      ReleasePlayTree(ctx, rest);
      ReleasePlayTree(ctx, second);
      *link = nullptr;
      return head;
    }
    *link = copy;
    link = &copy->sibling;
    node = rest;
    // `rest` now holds a counted reference: the next round either relinks it
    // (when it was unshared, the count is back to 1 only if we took the last
    // one) or copies it and gives the extra reference back.
  }
  *link = second;
  return head;
}

// The plain chain `node` stands for; takes the reference.
PlayTreeNode* PlainChain(StrategyContext& ctx, PlayTreeNode* node) {
  if (!node || node->defence != kJoinedChains) return node;
  PlayTreeNode* first = SharePlayTree(node->continuation);
  PlayTreeNode* second = SharePlayTree(node->sibling);
  ReleasePlayTree(ctx, node);
  first = PlainChain(ctx, first);
  second = PlainChain(ctx, second);
  return ConcatenateChains(ctx, first, second);
}

}  // namespace

PlayTreeNode* JoinPlayTrees(StrategyContext& ctx, PlayTreeNode* first, PlayTreeNode* second) {
  if (!first) return second;
  if (!second) return first;
  return NewPlayTreeNode(ctx, kJoinedChains, '-', first, second);
}

void FlattenPlayTree(StrategyContext& ctx, PlayTreeNode*& tree) {
  if (!tree || tree->defence != kJoinedChains) return;
  tree = PlainChain(ctx, tree);
  if (!ctx.memory.Ok()) ReleasePlayTree(ctx, tree);
}

Strategy* NewStrategy(StrategyContext& ctx, LayoutList& layouts, char card, PlayTreeNode*& tree, std::uint16_t crossings,
                      std::uint16_t switches, StrategyList& following) {
  return FillNewStrategy(ctx, layouts, card, tree, crossings, switches, following, nullptr);
}

Strategy* NewStrategyFromValues(StrategyContext& ctx, char card, PlayTreeNode*& tree, std::uint16_t crossings,
                                std::uint16_t switches, StrategyList& following,
                                const std::uint8_t* values, const std::uint8_t* cleanSums, std::uint64_t cover) {
  LayoutList none = nullptr;
  Strategy* s = FillNewStrategy(ctx, none, card, tree, crossings, switches, following, values, cleanSums, cover);
  if (s) s->layoutsPending = 1;
  return s;
}

LayoutList LayoutsOf(StrategyContext& ctx, const Strategy& s) {
  if (s.layoutsPending) {
    s.layoutsPending = 0;
    const std::size_t bytes = ValueBytes(ctx);
    LayoutNode** link = &s.layouts;
    for (std::size_t mask = 0; mask < bytes; ++mask) {
      if (s.values[mask] == kAbsent) continue;
      LayoutNode* node = NewLayoutNode(ctx, static_cast<LayoutMask>(mask), s.values[mask], nullptr);
      if (!node) break;
      *link = node;
      link = &node->next;
    }
  }
  return s.layouts;
}

Strategy* MakeLeafStrategy(StrategyContext& ctx, LayoutList& layouts, int crossings, int switches) {
  PlayTreeNode* tree = nullptr;
  StrategyList following = nullptr;
  return NewStrategy(ctx, layouts, '?', tree, static_cast<std::uint16_t>(crossings),
                     static_cast<std::uint16_t>(switches), following);
}

void DeleteFirstStrategy(StrategyContext& ctx, StrategyList& list) {
  if (!list) {
    ctx.reports.Report("could not delete empty strat");
    return;
  }
  Strategy* first = list;
  list = first->next;
  ReleaseLayoutList(ctx, first->layouts);
  ReleasePlayTree(ctx, first->tree);
  if (first->goals) mem::Delete(ctx.memory, first->goals);
  ctx.memory.Release(first, first->recordBytes);
}

void ReleaseStrategyList(StrategyContext& ctx, StrategyList& list) {
  while (list) DeleteFirstStrategy(ctx, list);
}

void RemoveStrategyAt(StrategyContext& ctx, Strategy*& current, Strategy* before, StrategyList& head) {
  if (current == head) {
    DeleteFirstStrategy(ctx, head);
    current = head;
  } else {
    DeleteFirstStrategy(ctx, before->next);
    current = before->next;
  }
}

int CountStrategies(StrategyList list) {
  int count = 0;
  for (; list; list = list->next) ++count;
  return count;
}

StrategyList TagStrategies(StrategyContext& ctx, StrategyList list, char card) {
  StrategyList* link = &list;
  while (*link) {
    if (!ctx.memory.Ok()) {
      ReleaseStrategyList(ctx, *link);
      break;
    }
    (*link)->card = card;
    link = &(*link)->next;
  }
  return list;
}

StrategyList ExtendPlayTrees(StrategyContext& ctx, StrategyList list, char card) {
  for (Strategy* s = list; s; s = s->next) {
    FlattenPlayTree(ctx, s->tree);
    s->tree = NewPlayTreeNode(ctx, card, s->card, s->tree, nullptr);
    s->card = '?';
  }
  return list;
}

namespace {

// Whether ExchangePackedValues applies to the analysis at all; it then
// applies to every strategy.
bool PackedExchangeApplies(StrategyContext& ctx, char card, char equivalent) {
  const std::uint16_t bit1 = CardBit(ctx, card), bit2 = CardBit(ctx, equivalent);
  if (bit1 == 0 || bit2 == 0) return false;
  const std::uint32_t high = bit1 > bit2 ? bit1 : bit2;
  const std::uint32_t bytes = static_cast<std::uint32_t>(ValueBytes(ctx));
  const std::uint32_t layouts = LayoutCount(ctx);
  // Every mask of the card bits is a layout (an image is one too).
  return layouts <= bytes && (layouts & (layouts - 1)) == 0 && high < layouts;
}

// AddExchangedLayouts on the packed values of a strategy whose values say all
// of it: each layout holding one of the two cards and not the other meets
// the layout with the two exchanged, and each takes the other's value where
// it had none, the smaller of the two where both had one. Only where
// PackedExchangeApplies.
inline void ExchangeLanes(StrategyContext& ctx, std::uint8_t* values, char card, char equivalent) {
  const std::uint16_t bit1 = CardBit(ctx, card), bit2 = CardBit(ctx, equivalent);
  const std::uint32_t high = bit1 > bit2 ? bit1 : bit2, low = bit1 > bit2 ? bit2 : bit1;
  const std::uint32_t shift = high - low;
  const std::uint32_t layouts = LayoutCount(ctx);
  // The masks holding the low card and not the high one: low with every
  // subset of the other cards.
  const std::uint32_t others = (layouts - 1) & ~(low | high);
  for (std::uint32_t rest = 0;; rest = (rest - others) & others) {
    const std::uint32_t m = low | rest;
    const std::uint32_t image = m + shift;
    std::uint8_t& a = values[m];
    std::uint8_t& b = values[image];
    if (a != kAbsent || b != kAbsent) {
      const std::uint8_t merged = a == kAbsent ? b : b == kAbsent ? a : a < b ? a : b;
      a = merged;
      b = merged;
    }
    if (rest == others) break;
  }
}

// ExchangeLanes on a strategy; false (nothing done) when the two are not
// both unknown cards.
bool ExchangePackedValues(StrategyContext& ctx, Strategy& s, char card, char equivalent) {
  if (!PackedExchangeApplies(ctx, card, equivalent)) return false;
  ExchangeLanes(ctx, s.values, card, equivalent);
  ComputeBlockSums(ctx, s);
  MarkClean(ctx, s);
  return true;
}

// Whether the list a strategy's values were packed from is what LayoutsOf
// would build from them: every mask once, in rising order, within the
// values, and no value that reads as absent.
bool ListIsItsValues(StrategyContext& ctx, const Strategy& s) {
  const std::size_t bytes = ValueBytes(ctx);
  std::size_t next = 0;  // the least mask the next node may have
  for (const LayoutNode* node = s.layouts; node; node = node->next) {
    if (node->mask < next || node->mask >= bytes || node->value == kAbsent) return false;
    next = static_cast<std::size_t>(node->mask) + 1;
  }
  return true;
}

}  // namespace

bool ExchangeValueLanes(StrategyContext& ctx, std::uint8_t* values, char card, char equivalent) {
  if (!PackedExchangeApplies(ctx, card, equivalent)) return false;
  ExchangeLanes(ctx, values, card, equivalent);
  return true;
}

void AddEquivalentLayouts(StrategyContext& ctx, StrategyList& list, char card, char equivalent, WorkerPool* pool) {
  // The strategies whose lists wait for first use are exchanged on their
  // values alone, each in its own record: those of a long list by all
  // threads at once, a stretch of the list each.
  constexpr std::size_t kStretch = 1024;
  std::vector<Strategy*> stretches;
  if (pool && PackedExchangeApplies(ctx, card, equivalent)) {
    const Strategy* s = list;
    for (std::size_t n = 0; s && n < kStretch; ++n) s = s->next;
    if (s) {  // more than one stretch
      std::size_t n = 0;
      for (Strategy* t = list; t; t = t->next)
        if (n++ % kStretch == 0) stretches.push_back(t);
    }
  }
  const bool shared = stretches.size() > 1;
  if (shared)
    RunItems(pool, static_cast<int>(stretches.size()), &ctx.memory, [&](int, int item) {
      Strategy* s = stretches[static_cast<std::size_t>(item)];
      for (std::size_t n = 0; s && n < kStretch; ++n, s = s->next)
        if (s->packedClean && s->layoutsPending) ExchangePackedValues(ctx, *s, card, equivalent);
    });
  for (Strategy* s = list; s; s = s->next) {
    // Exchanged above (and still clean, the smaller of two trick counts
    // being one).
    if (shared && s->packedClean && s->layoutsPending) continue;
    // Where the values say all of a strategy the exchange is made on them,
    // and its list (built again from them on first use) waits.
    if (s->packedClean && (s->layoutsPending || ListIsItsValues(ctx, *s)) &&
        ExchangePackedValues(ctx, *s, card, equivalent)) {
      if (!s->layoutsPending) {
        ReleaseLayoutList(ctx, s->layouts);
        s->layoutsPending = 1;
      }
      continue;
    }
    const bool pending = s->layoutsPending;
    LayoutsOf(ctx, *s);
    AddExchangedLayouts(ctx, s->layouts, card, equivalent);
    PackStrategyValues(ctx, *s);
    // A strategy whose list waited for first use waits again, the values
    // saying all of it.
    if (pending && s->packedClean && ctx.memory.Ok()) {
      ReleaseLayoutList(ctx, s->layouts);
      s->layoutsPending = 1;
    }
  }
}
