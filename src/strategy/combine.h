// Comparing strategies layout by layout and combining strategy lists: the
// union at declarer's choices and the cross product at the defenders'.
#pragma once

#include <cstdint>

#include "strategy/compare.h"
#include "strategy/cross.h"
#include "strategy/union.h"

// The working state of the combinations of one analysis. The caller owns it
// and passes it to every union and cross product of that analysis, so that
// analyses side by side each have their own.
struct CombineScratch {
  // Joins tried by the cross products, made or not: the benchmark's
  // signature of the search.
  std::uint64_t joins = 0;
  UnionScratch unite;
  CrossScratch cross;
};
