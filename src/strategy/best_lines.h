// The floor of the best-lines search: for each goal and for the expected
// tricks a total that some line is known to reach, and the tests of packed
// values against it.
//
// The standard analysis shows the best total of each goal and of the
// expected tricks, and letters the undominated lines that tie one of them.
// A strategy whose every completion falls short of the floor at every goal
// and in expected tricks can tie no best (a best is at least the floor), so
// the search may drop it: see search.cpp for where and why the lettered
// lines stay the same.
#pragma once

#include <cstdint>
#include <vector>

#include "strategy/strategy.h"

struct BestFloor {
  // Element 0: tricks x weight; g: the weight of the layouts reaching g
  // tricks (as GoalTotals). 0 where nothing is known.
  std::int32_t element[11] = {};
  // The goal totals of lines of the analysis that no other of them beats:
  // a strategy one of them beats whatever it becomes is no maximal line.
  std::vector<GoalTotals> beaters;
};

// Raises the floor to the goal totals of every line of the list (lines of
// the whole analysis, as the search ends with them).
void RaiseFloor(StrategyContext& ctx, StrategyList lines, BestFloor& floor);
// The same, and the unbeaten lines of the list become the floor's beaters.
void SetBeaters(StrategyContext& ctx, StrategyList lines, BestFloor& floor);

// Whether a line with the totals `line` beats by the goals (as the
// evaluation's comparison) every line whose totals are at most `bound` at
// every element: more expected tricks than the bound, and at every goal
// more than the bound, or sure, or the bound hopeless there (the evaluation
// asks for the same successes only where the totals are equal and neither
// sure nor hopeless). `total` is the total weight.
bool BeatsEveryLineBelow(const GoalTotals& line, const GoalTotals& bound, std::int32_t total);

// The test of packed values (PackedValueBytes of them) against the floor,
// with the layouts' weights read once.
class FloorTest {
 public:
  explicit FloorTest(StrategyContext& ctx);

  // Whether values whose covered lanes are trick counts, taken as a line's,
  // reach some element of the floor: the expected tricks at least element
  // 0, or for some goal g a weight at least element g and above 0 (a goal
  // no line reaches is never shown, so a tie at 0 gets no letter).
  bool Reaches(const std::uint8_t* values, const BestFloor& floor) const;
  // Whether one of the floor's beaters beats every line whose values are
  // at most these on every layout (BeatsEveryLineBelow).
  bool Beaten(const std::uint8_t* values, const BestFloor& floor) const;
  // The goal totals of values whose covered lanes are trick counts.
  void Totals(const std::uint8_t* values, GoalTotals& totals) const;

 private:
  std::int32_t total_ = 0;
  std::vector<std::int32_t> weights_;  // by mask, 0 in the padding
};

// The quick first pass of the best-lines search: cuts the list down to the
// `perGoal` strategies with the largest totals at each goal and in expected
// tricks (the first of equal ones), in their order. What is left are real
// strategies, so the lines made of them are real lines, whose totals the
// best of each goal reaches at least. `scratch` is the caller's room, kept
// from one call to the next.
struct LeaderScratch {
  std::vector<GoalTotals> totals;
  std::vector<std::uint8_t> keep;
  std::vector<std::uint32_t> order;
};
void KeepLeaders(StrategyContext& ctx, StrategyList& list, int perGoal, LeaderScratch& scratch);
