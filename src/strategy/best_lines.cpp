/*
 * Scores strategies by goal totals (element 0 the trick count times weight, elements 1 to 10 the
 * weight of layouts reaching that many tricks) and measures packed values against the best totals
 * found so far. RaiseFloor and SetBeaters fill a BestFloor from finished lines; a FloorTest, which
 * copies the layout weights once, then answers queries against that floor. Reaches compares with
 * the per-goal maxima, while Beaten turns the values into totals and tries each beater through
 * BeatsEveryLineBelow. KeepLeaders stands apart from the floor and thins a list by the same
 * totals.
 */
#include "strategy/best_lines.h"

#include <algorithm>

#include "layouts/masks.h"
#include "strategy/evaluate.h"
#include "strategy/known_lines.h"

void RaiseFloor(StrategyContext& ctx, StrategyList lines, BestFloor& floor) {
  GoalTotals totals;
  for (const Strategy* s = lines; s; s = s->next) {
    ComputeGoalTotals(ctx, *s, totals);
    // Each element is raised on its own, so the floor may mix several lines and be met in full by
    // none of them.
    for (int g = 0; g <= 10; ++g) floor.element[g] = std::max(floor.element[g], totals.element[g]);
  }
}

void SetBeaters(StrategyContext& ctx, StrategyList lines, BestFloor& floor) {
  RaiseFloor(ctx, lines, floor);
  std::vector<GoalTotals> all;
  for (const Strategy* s = lines; s; s = s->next) ComputeGoalTotals(ctx, *s, all.emplace_back());
  const std::int32_t total = TotalWeight(ctx);
  // The beaters come from this list alone, while the elements keep their maxima from earlier
  // calls.
  floor.beaters.clear();
  for (std::size_t i = 0; i < all.size(); ++i) {
    bool beaten = false;
    for (std::size_t j = 0; j < all.size() && !beaten; ++j)
      beaten = j != i && BeatsEveryLineBelow(all[j], all[i], total);
    if (!beaten) floor.beaters.push_back(all[i]);
  }
}

bool BeatsEveryLineBelow(const GoalTotals& line, const GoalTotals& bound, std::int32_t total) {
  if (line.element[0] <= bound.element[0]) return false;
  for (int g = 1; g <= 10; ++g) {
    const std::int32_t f = line.element[g], b = bound.element[g];
    // With a total of 100 and a bound of 40, a line at 40 fails and one at 41 passes; at a bound
    // of 100 a line at 100 still passes, being sure.
    if (!(f > b || f >= total || b <= 0)) return false;
  }
  return true;
}

FloorTest::FloorTest(StrategyContext& ctx)
    : total_(TotalWeight(ctx)), weights_(static_cast<std::size_t>(PackedValueBytes(ctx)), 0) {
  const int layouts = LayoutCount(ctx);
  for (int mask = 0; mask < layouts; ++mask)
    weights_[static_cast<std::size_t>(mask)] = LayoutWeight(ctx, static_cast<LayoutMask>(mask));
}

bool FloorTest::Reaches(const std::uint8_t* values, const BestFloor& floor) const {
  // The weight of each trick count, then of each goal from the top down.
  std::int32_t byValue[14] = {};
  std::int32_t expected = 0;
  const std::size_t bytes = weights_.size();
  for (std::size_t m = 0; m < bytes; ++m) {
    const std::uint8_t v = values[m];
    if (v == kAbsent) continue;
    const std::int32_t w = weights_[m];
    // The clamp keeps the index inside the 14 slots; kAbsent has to be skipped before it, or it
    // would count as 13 tricks.
    byValue[std::min<int>(v, 13)] += w;
    expected += static_cast<std::int32_t>(v) * w;
  }
  if (expected >= floor.element[0]) return true;
  std::int32_t reaching = 0;
  // Starts with the weight above 10 tricks: with 5 at 12 tricks, 3 at 10 and 2 at 9, goal 10 gets
  // 8 and goal 9 gets 10.
  for (int v = 13; v > 10; --v) reaching += byValue[v];
  for (int g = 10; g >= 1; --g) {
    reaching += byValue[g];
    if (reaching > 0 && reaching >= floor.element[g]) return true;
  }
  return false;
}

void FloorTest::Totals(const std::uint8_t* values, GoalTotals& totals) const {
  std::int32_t byValue[14] = {};
  std::int32_t expected = 0;
  const std::size_t bytes = weights_.size();
  for (std::size_t m = 0; m < bytes; ++m) {
    const std::uint8_t v = values[m];
    if (v == kAbsent) continue;
    const std::int32_t w = weights_[m];
    byValue[std::min<int>(v, 13)] += w;
    expected += static_cast<std::int32_t>(v) * w;
  }
  totals.element[0] = expected;
  std::int32_t reaching = 0;
  for (int v = 13; v > 10; --v) reaching += byValue[v];
  for (int g = 10; g >= 1; --g) {
    reaching += byValue[g];
    totals.element[g] = reaching;
  }
}

bool FloorTest::Beaten(const std::uint8_t* values, const BestFloor& floor) const {
  if (floor.beaters.empty()) return false;
  GoalTotals bound;
  // Lower values can only lower these totals, so they bound every line at or below the values.
  Totals(values, bound);
  for (const GoalTotals& line : floor.beaters)
    if (BeatsEveryLineBelow(line, bound, total_)) return true;
  return false;
}

void KeepLeaders(StrategyContext& ctx, StrategyList& list, int perGoal, LeaderScratch& scratch) {
  const auto per = static_cast<std::size_t>(perGoal);
  std::size_t count = 0;
  // Stops at one past the limit, enough to tell whether anything must go.
  for (const Strategy* s = list; s && count <= per; s = s->next) ++count;
  if (count <= per) return;
  std::vector<GoalTotals>& totals = scratch.totals;
  totals.clear();
  for (const Strategy* s = list; s; s = s->next) ComputeGoalTotals(ctx, *s, totals.emplace_back());
  count = totals.size();
  scratch.keep.assign(count, 0);
  std::vector<std::uint32_t>& order = scratch.order;
  order.resize(count);
  for (int g = 0; g <= 10; ++g) {
    for (std::size_t i = 0; i < count; ++i) order[i] = static_cast<std::uint32_t>(i);
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(per), order.end(),
                      [&](std::uint32_t a, std::uint32_t b) {
                        const std::int32_t x = totals[a].element[g], y = totals[b].element[g];
                        // Falling back on the position makes the first of equal strategies win,
                        // which partial_sort does not ensure by itself.
                        return x != y ? x > y : a < b;
                      });
    // The marks add up over the 11 elements, so up to 11 times perGoal strategies can stay.
    for (std::size_t k = 0; k < per; ++k) scratch.keep[order[k]] = 1;
  }
  std::size_t at = 0;
  // The counter pairs marks with strategies, so it relies on the predicate running once per
  // strategy in list order.
  RemoveStrategiesIf(ctx, list, [&](const Strategy&) { return scratch.keep[at++] == 0; });
}
