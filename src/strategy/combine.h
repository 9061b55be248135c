// Comparing strategies layout by layout and combining strategy lists: the
// union at declarer's choices and the cross product at the defenders'.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/memory.h"
#include "platform/workers.h"
#include "strategy/compare.h"
#include "strategy/cross.h"
#include "strategy/known_lines.h"
#include "strategy/union.h"

// The working state of the combinations of one analysis. The caller owns it
// and passes it to every union and cross product of that analysis, so that
// analyses side by side each have their own. Its vectors are charged to the
// budget of the context they are used with; the budget must outlive them.
struct CombineScratch {
  CombineScratch() = default;
  CombineScratch(const CombineScratch&) = delete;
  CombineScratch& operator=(const CombineScratch&) = delete;

  // Charges the working room to `budget` from now on; what it kept for
  // another budget goes back to that one first.
  void Bind(mem::Budget& budget) {
    if (home.Bound() == &budget) return;
    ReleaseCapacity();
    home.Bind(budget);
  }
  // Gives the capacity of every vector back (the join count stays).
  void ReleaseCapacity() {
    std::destroy_at(&unite);
    std::construct_at(&unite, home);
    std::destroy_at(&cross);
    std::construct_at(&cross, home);
    std::destroy_at(&knownLines);
    std::construct_at(&knownLines, home);
    std::destroy_at(&knownQuery);
    std::construct_at(&knownQuery, home);
  }

  // After a combination: room beyond `kept` bytes goes back, so that what
  // the largest one needed is not held from the lists made after it.
  void TrimCapacity(std::size_t kept) {
    if (home.Bytes() > kept) ReleaseCapacity();
  }

  // The threads of the analysis (made on first use; none for one thread).
  WorkerPool* Pool(int threads) {
    if (threads <= 1) return nullptr;
    if (!pool || pool->Asked() != threads) pool = std::make_unique<WorkerPool>(threads);
    return pool.get();
  }

  mem::ScratchHome home;
  std::unique_ptr<WorkerPool> pool;
  // Joins tried by the cross products, made or not: the benchmark's
  // signature of the search.
  std::uint64_t joins = 0;
  UnionScratch unite{home};
  CrossScratch cross{home};
  // The lines a declarer's choice has found, asked of the strategies of
  // his later cards (see KnownLines).
  KnownLines knownLines{home};
  KnownLinesQuery knownQuery{home};
};
