// Strategy records (lines of play), their shared play trees and goal totals.
//
// Besides its layout list, every strategy carries its trick values packed by
// layout mask (one byte per layout, kAbsent where the layout is not covered)
// with sums over blocks of eight layouts. The comparisons of strategy lists
// read only these, which keeps the cross products of the search cheap.
#pragma once

#include <cstdint>
#include <cstring>

#include "layouts/layout_list.h"
#include "strategy/packed.h"
#include "strategy/strategy_context.h"

struct GoalTotals {
  std::int32_t element[11];  // 0: sum of tricks x weight; g: weight reaching g tricks
};

struct PlayTreeNode {
  // 32 bits: a column of a large cross product is shared by every join made
  // with it, more than 65535 of them for some holdings.
  std::uint32_t refs;
  char defence;  // a defender's card, '-' for a show-out
  char reply;    // declarer's next card, '-' when his hand to play is void
  PlayTreeNode* continuation;
  PlayTreeNode* sibling;
};

class WorkerPool;

// The members are ordered so that the record packs without holes: a long
// list holds millions of them.
struct Strategy {
  // The layout list; for a join it is built from the packed values only
  // when first asked for (LayoutsOf), since the values say all it holds.
  mutable LayoutList layouts;
  GoalTotals* goals;
  Strategy* beater;
  PlayTreeNode* tree;
  Strategy* next;
  // Packed values: values[mask] is the value of each layout, blockSums[i] the
  // sum of the covered values of layouts 8i..8i+7 (one 64-bit word of
  // values). Both sized for the current analysis (PackedValueBytes,
  // PackedBlockCount), padded to whole words with kAbsent and 0.
  std::uint8_t* blockSums;
  std::uint8_t* values;
  // Bit w: word w of the values holds a covered layout (every bit when the
  // values have more than 64 words). Kept with the values.
  std::uint64_t coverWords;
  std::uint32_t recordBytes;  // size of the record with its packed values
  std::uint16_t crossings;
  std::uint16_t switches;
  std::uint8_t maximal;
  std::uint8_t eliminated;
  char letter;
  char card;
  std::uint8_t packedClean;             // every covered value is a trick count (0..13)
  mutable std::uint8_t layoutsPending;  // `layouts` not built yet
};
static_assert(sizeof(void*) != 8 || sizeof(Strategy) == 80, "the record has grown a hole");

using StrategyList = Strategy*;

// Play trees.
PlayTreeNode* NewPlayTreeNode(StrategyContext& ctx, char defence, char reply, PlayTreeNode* continuation,
                              PlayTreeNode* sibling);
PlayTreeNode* SharePlayTree(PlayTreeNode* node);
void ReleasePlayTree(StrategyContext& ctx, PlayTreeNode*& node);
// A join's tree is the chain of the first part's defender cards followed by
// the second's. It is made as one node holding both chains (kJoinedChains
// for its defence), the first part's being joined nodes too as the lists of
// one defender's cards are crossed in turn, and the chain itself only when
// something reads it (FlattenPlayTree): most joins of a cross product are
// dropped before that, and the chains copied per join were a large share of
// a long list's memory. Takes both references.
constexpr char kJoinedChains = '\0';
PlayTreeNode* JoinPlayTrees(StrategyContext& ctx, PlayTreeNode* first, PlayTreeNode* second);
// Makes a joined tree the plain chain it stands for (nothing when it is one
// already). Readers of play trees see only plain ones: the search flattens
// the strategies it extends by a trick, the evaluation the lettered lines.
// When no node can be had, the tree is lost and the guard down.
void FlattenPlayTree(StrategyContext& ctx, PlayTreeNode*& tree);

// Strategies and lists.
Strategy* NewStrategy(StrategyContext& ctx, LayoutList& layouts, char card, PlayTreeNode*& tree, std::uint16_t crossings,
                      std::uint16_t switches, StrategyList& following);
Strategy* MakeLeafStrategy(StrategyContext& ctx, LayoutList& layouts, int crossings, int switches);
void DeleteFirstStrategy(StrategyContext& ctx, StrategyList& list);
void ReleaseStrategyList(StrategyContext& ctx, StrategyList& list);
void RemoveStrategyAt(StrategyContext& ctx, Strategy*& current, Strategy* before, StrategyList& head);
int CountStrategies(StrategyList list);
StrategyList TagStrategies(StrategyContext& ctx, StrategyList list, char card);
StrategyList ExtendPlayTrees(StrategyContext& ctx, StrategyList list, char card);
// The pool, when given, shares out the work on a long list.
void AddEquivalentLayouts(StrategyContext& ctx, StrategyList& list, char card, char equivalent,
                          WorkerPool* pool = nullptr);

// The exchange of AddEquivalentLayouts on packed values alone (ValueBytes of
// them): each layout takes the smaller value of itself and its image, an
// absent one the other's. False (nothing done) where packed values cannot
// hold the exchange (see PackedExchangeApplies in the source).
bool ExchangeValueLanes(StrategyContext& ctx, std::uint8_t* values, char card, char equivalent);

// Packed values of the current analysis: bytes for one strategy's values and
// number of sixteen-layout blocks. Fixed by SetUpLayouts' LayoutCount.
int PackedBlockCount(StrategyContext& ctx);
int PackedValueBytes(StrategyContext& ctx);
// Fills values and blockSums of a strategy from its layout list.
void PackStrategyValues(StrategyContext& ctx, Strategy& strategy);
// Fills blockSums (and coverWords) from values.
void ComputeBlockSums(StrategyContext& ctx, Strategy& strategy);
// Calls visit(w) for every word w of packed values set in `cover` (a
// strategy's coverWords, or several or-ed), in rising order; `words` is
// PackedBlockCount.
template <typename Visit>
void ForEachCoverWord(int words, std::uint64_t cover, Visit visit) {
  if (words > 64) {
    for (int w = 0; w < words; ++w) visit(w);
    return;
  }
  for (; cover; cover &= cover - 1) visit(__builtin_ctzll(cover));
}
// Whether two strategies cover the same layouts.
inline bool SameCover(int words, const Strategy& a, const Strategy& b) {
  if (a.coverWords != b.coverWords) return false;
  bool same = true;
  ForEachCoverWord(words, a.coverWords, [&](int w) {
    same = same && ((PackedWord(a.values + 8 * w) ^ PackedWord(b.values + 8 * w)) & kHighLanes) == 0;
  });
  return same;
}
// A strategy given by its packed values alone (trick counts, kAbsent where
// not covered): its layout list, the covered layouts in rising order with
// their values, is built on first use.
// `cleanSums`, when given: every covered value is a trick count, and these
// are the values' block sums (padding included), taken as they are, and
// `cover` is their coverWords.
Strategy* NewStrategyFromValues(StrategyContext& ctx, char card, PlayTreeNode*& tree, std::uint16_t crossings,
                                std::uint16_t switches, StrategyList& following,
                                const std::uint8_t* values, const std::uint8_t* cleanSums = nullptr,
                                std::uint64_t cover = 0);
// The strategy's layout list, built now if it was left to first use (when
// no node can be had, the leading part of it and MemoryOk false).
LayoutList LayoutsOf(StrategyContext& ctx, const Strategy& strategy);
