// The union of two strategy lists, at declarer's choices: the strategies of
// both that no other one covers (at least as good on every layout, and not
// losing the tie-break where equal).
#pragma once

#include <cstdint>

#include "platform/memory.h"
#include "strategy/dominance.h"
#include "strategy/strategy.h"

struct CombineScratch;

// Values of a list laid out flat, for walking it many times over.
struct FlatList {
  explicit FlatList(mem::ScratchHome& home)
      : members(home), values(home), blocks(home), alive(home) {}

  mem::ScratchVector<Strategy*> members;
  mem::ScratchVector<std::uint64_t> values, blocks;
  mem::ScratchVector<char> alive;
};

// The union's working room. It is kept from one union to the next only so
// that its vectors keep their capacity; no union reads what another left.
struct UnionScratch {
  explicit UnionScratch(mem::ScratchHome& home)
      : first(home), second(home), index(home), lanes(home), query(home), members(home),
        beaten(home), live(home) {}

  FlatList first, second;
  // For large unions: the first list indexed by its values, the candidate's
  // values as a question to the index, and the sets of its answers.
  DominanceIndex index;
  mem::ScratchVector<std::uint8_t> lanes, query;
  MemberSet members, beaten, live;
};

// Removes from the list every strategy the candidate covers, up to the first
// one covering the candidate (then `dominated`).
void DropDominated(StrategyContext& ctx, StrategyList& list, const Strategy& candidate, bool& dominated);
// Takes both lists over: the survivors of the second, then those of the
// first, each in its order. Nothing (and both lists released) once the
// memory guard is down, or when the scratch cannot grow.
StrategyList UniteStrategyLists(StrategyContext& ctx, CombineScratch& scratch, StrategyList& first, StrategyList& second);
