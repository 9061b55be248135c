// The union of two strategy lists, at declarer's choices: the strategies of
// both that no other one covers (at least as good on every layout, and not
// losing the tie-break where equal).
#pragma once

#include <cstdint>
#include <vector>

#include "strategy/dominance.h"
#include "strategy/strategy.h"

struct CombineScratch;

// Values of a list laid out flat, for walking it many times over.
struct FlatList {
  std::vector<Strategy*> members;
  std::vector<std::uint64_t> values, blocks;
  std::vector<char> alive;
};

// The union's working room. It is kept from one union to the next only so
// that its vectors keep their capacity; no union reads what another left.
struct UnionScratch {
  FlatList first, second;
  // For large unions: the first list indexed by its values, the candidate's
  // values as a question to the index, and the sets of its answers.
  DominanceIndex index;
  std::vector<std::uint8_t> lanes, query;
  MemberSet members, beaten, live;
};

// Removes from the list every strategy the candidate covers, up to the first
// one covering the candidate (then `dominated`).
void DropDominated(StrategyContext& ctx, StrategyList& list, const Strategy& candidate, bool& dominated);
// Takes both lists over: the survivors of the second, then those of the
// first, each in its order.
StrategyList UniteStrategyLists(StrategyContext& ctx, CombineScratch& scratch, StrategyList& first, StrategyList& second);
