// The union of two strategy lists, at declarer's choices: the strategies of
// both that no other one covers (at least as good on every layout, and not
// losing the tie-break where equal).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/memory.h"
#include "strategy/dominance.h"
#include "strategy/strategy.h"

struct CombineScratch;

// Values of a list laid out flat, for walking it many times over.
struct FlatList {
  explicit FlatList(mem::ScratchHome& home)
      : members(home), values(home), blocks(home), alive(home) {}

  mem::ScratchVector<Strategy*> members;
  mem::UnsetScratchVector<std::uint64_t> values, blocks;  // filled in full before use
  mem::ScratchVector<char> alive;
};

// What one thread of a shared-out union finds for its candidates: the
// strategies of the first list each one beats, and the first of those
// covering it, as the first list was at the start.
struct UnionWork {
  explicit UnionWork(mem::ScratchHome& home) : query(home), members(home), beaten(home), found(home) {}

  mem::ScratchVector<std::uint8_t> query;
  MemberSet members, beaten;
  mem::ScratchVector<int> found;
};

// The union's working room. It is kept from one union to the next only so
// that its vectors keep their capacity; no union reads what another left.
struct UnionScratch {
  explicit UnionScratch(mem::ScratchHome& room)
      : home(room), first(room), second(room), index(room), coveredLanes(room), laneShift(room), lanes(room),
        query(room), members(room), beaten(room), live(room), beatenBegin(room), coverBegin(room), coverEnd(room),
        worker(room) {}

  mem::ScratchHome& home;
  FlatList first, second;
  // For large unions: the first list indexed by its values, the candidate's
  // values as a question to the index, and the sets of its answers.
  DominanceIndex index;
  mem::ScratchVector<std::uint64_t> coveredLanes;  // per word of values, its covered lanes 0xFF
  mem::ScratchVector<int> laneShift;               // where each covered lane lies in the values, in bits
  mem::ScratchVector<std::uint8_t> lanes, query;
  MemberSet members, beaten, live;
  // A shared-out union: per thread its room, per candidate of the round
  // where in it its findings are (the strategies it beats, then those
  // covering it).
  std::vector<std::unique_ptr<UnionWork>> workers;
  mem::ScratchVector<int> beatenBegin, coverBegin, coverEnd, worker;
};

// Removes from the list every strategy the candidate covers, up to the first
// one covering the candidate (then `dominated`).
void DropDominated(StrategyContext& ctx, StrategyList& list, const Strategy& candidate, bool& dominated);
// Takes both lists over: the survivors of the second, then those of the
// first, each in its order. Nothing (and both lists released) once the
// memory guard is down, or when the scratch cannot grow.
StrategyList UniteStrategyLists(StrategyContext& ctx, CombineScratch& scratch, StrategyList& first, StrategyList& second);
