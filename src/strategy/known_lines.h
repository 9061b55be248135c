// The lines already found at a declarer's choice, as a test for the lines
// of the cards still to be tried there.
//
// The union at a declarer's choice keeps a line of a later card only if no
// line found before covers it. Where those found before hold no line
// covering another, a later line that one of them betters on some layout
// and matches on all others goes without a trace: it covers none of them
// (that one would cover what it covers), so it removes nothing on its way
// out. A bound on everything a strategy can still become below the card is
// asked of them here: when a known line betters the bound, the strategy,
// and every join made of it, can go at once.
#pragma once

#include <cstdint>

#include "platform/memory.h"
#include "platform/workers.h"
#include "strategy/dominance.h"
#include "strategy/strategy.h"

// One thread's room for questions to KnownLines.
struct KnownLinesQuery {
  explicit KnownLinesQuery(mem::ScratchHome& home) : lanes(home), members(home) {}

  mem::ScratchVector<std::uint8_t> lanes;
  MemberSet members;
  // The line that bettered the last bound bettered, tried first: bounds
  // asked one after the other are often bettered by the same line.
  int last = -1;
};

class KnownLines {
 public:
  explicit KnownLines(mem::ScratchHome& home) : shifts_(home), lanes_(home), sums_(home), index_(home) {}

  // Indexes the lines of `known` whose values sum to more than `above` (only
  // those can better a bound of that sum or more). False (and nothing to
  // ask) when a line's values are not all trick counts, or the lines do not
  // all cover the same layouts. May throw std::bad_alloc (the guard down)
  // when the scratch cannot grow.
  bool Index(StrategyContext& ctx, StrategyList known, int above, WorkerPool* pool);
  // Forgets the lines (the room stays).
  void Clear();

  // Whether packed values (ValueBytes of them) cover just the layouts the
  // known lines cover.
  bool SameCover(const std::uint8_t* values) const;
  // Whether some known line takes at least `values` on every layout and more
  // on one. The values cover the known lines' layouts (SameCover). Several
  // threads may ask at once, each with a query of its own.
  bool Betters(const std::uint8_t* values, KnownLinesQuery& query) const;

  int Lines() const { return lines_; }

 private:
  int lines_ = 0;
  int bytes_ = 0;                       // packed values of one line
  mem::ScratchVector<int> shifts_;      // the covered layouts' places in the values
  mem::ScratchVector<std::uint8_t> lanes_;  // the lines' covered values, by falling sum
  mem::ScratchVector<int> sums_;        // falling
  DominanceIndex index_;
};

// Helpers for the bounds asked of KnownLines, on packed values (ValueBytes
// of them).

// The largest value of each layout over the strategies of a list, which
// must all cover the same layouts with trick counts; false when they do not.
bool ListMaxima(StrategyContext& ctx, StrategyList list, std::uint8_t* into);
// Each layout takes the smaller of its two values, kAbsent standing above
// every value: the bound of a join.
void LowerValues(std::uint8_t* into, const std::uint8_t* other, int bytes);

// Removes the strategies for which drop(strategy) is true, the others
// keeping their order; how many went.
template <typename Drop>
int RemoveStrategiesIf(StrategyContext& ctx, StrategyList& list, Drop drop) {
  int removed = 0;
  Strategy* before = nullptr;
  Strategy* current = list;
  while (current) {
    if (drop(*current)) {
      RemoveStrategyAt(ctx, current, before, list);
      ++removed;
    } else {
      before = current;
      current = current->next;
    }
  }
  return removed;
}
