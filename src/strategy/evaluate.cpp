#include "strategy/evaluate.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "layouts/masks.h"
#include "platform/memory.h"
#include "strategy/payoff.h"

namespace {

std::int8_t Signed(std::uint8_t value) { return static_cast<std::int8_t>(value); }

// Whether a strategy stays after the goal comparison. In a special analysis
// the lines the matchpoint or IMP evaluation still needs stay too.
bool Keeps(const Strategy& s, bool special, bool unbeatenFound) {
  if (s.maximal == 1) return true;
  if (!special) return false;
  return unbeatenFound ? s.beater == nullptr : s.eliminated == 0;
}

bool Goes(const Strategy* s, bool special, bool unbeatenFound) {
  return !Keeps(*s, special, unbeatenFound);
}

void AddToGoalTotals(StrategyContext& ctx, LayoutMask mask, std::uint8_t value, GoalTotals& totals) {
  const int v = Signed(value);
  const std::int32_t w = LayoutWeight(ctx, mask);
  totals.element[0] += v * w;
  for (int g = 1; g <= 10 && g <= v; ++g) totals.element[g] += w;
}

}  // namespace

void ComputeGoalTotals(StrategyContext& ctx, LayoutList layouts, GoalTotals& totals) {
  for (std::int32_t& e : totals.element) e = 0;
  for (LayoutNode* node = layouts; node; node = node->next) AddToGoalTotals(ctx, node->mask, node->value, totals);
}

void ComputeGoalTotals(StrategyContext& ctx, const Strategy& strategy, GoalTotals& totals) {
  if (!strategy.layoutsPending) {
    ComputeGoalTotals(ctx, strategy.layouts, totals);
    return;
  }
  // The list waiting for first use would be the covered layouts of the
  // values, in rising order: the totals are taken from the values, and the
  // list is made only for the lines kept.
  for (std::int32_t& e : totals.element) e = 0;
  ForEachCoverWord(PackedBlockCount(ctx), strategy.coverWords, [&](int w) {
    for (int mask = 8 * w; mask < 8 * w + 8; ++mask)
      if (strategy.values[mask] != kAbsent)
        AddToGoalTotals(ctx, static_cast<LayoutMask>(mask), strategy.values[mask], totals);
  });
}

bool SameSuccessLayouts(StrategyContext& ctx, LayoutList first, LayoutList second, int goal) {
  for (; first || second; first = first->next, second = second->next) {
    if (!first || !second || first->mask != second->mask) {
      ctx.reports.Report("Different Sets");
      // Inconsistent lists are never taken to succeed alike, so they cannot
      // let one line dominate another.
      return false;
    }
    if ((Signed(first->value) >= goal) != (Signed(second->value) >= goal)) return false;
  }
  return true;
}

namespace {

// SameSuccessLayouts on the packed values: 1 or 0, or -1 when the two do
// not cover the same layouts (the lists then decide, with their report).
int SameSuccessPacked(StrategyContext& ctx, const Strategy& first, const Strategy& second, int goal) {
  const std::uint64_t goals = EveryLane(static_cast<std::uint8_t>(goal));
  const int words = PackedBlockCount(ctx);
  for (int w = 0; w < words; ++w) {
    const std::uint64_t a = PackedWord(first.values + 8 * w);
    const std::uint64_t b = PackedWord(second.values + 8 * w);
    if ((a ^ b) & kHighLanes) return -1;
    const std::uint64_t present = ~a & kHighLanes;  // absent lanes are 0xFF in both
    // High bit of each lane set where the value reaches the goal (values
    // below 128, so no borrow crosses a lane).
    const std::uint64_t reachA = LanesAtLeast(a, goals) & present;
    const std::uint64_t reachB = LanesAtLeast(b, goals) & present;
    if (reachA != reachB) return 0;
  }
  return 1;
}

bool SameSuccess(StrategyContext& ctx, const Strategy& first, const Strategy& second, int goal) {
  if (first.packedClean && second.packedClean) {
    const int packed = SameSuccessPacked(ctx, first, second, goal);
    if (packed >= 0) return packed == 1;
  }
  return SameSuccessLayouts(ctx, LayoutsOf(ctx, first), LayoutsOf(ctx, second), goal);
}

}  // namespace

namespace {

// CompareByGoals on goal totals given apart from the strategies, so that
// MarkMaximal can read them from one flat array.
char CompareTotals(StrategyContext& ctx, const std::int32_t* s, const std::int32_t* t, const Strategy& first,
                   const Strategy& second) {
  if (s[0] == t[0]) return '|';
  char result = s[0] > t[0] ? '>' : '<';
  const std::int32_t total = TotalWeight(ctx);
  for (int g = 1; g <= 10 && result != '|'; ++g) {
    if (s[g] == t[g]) {
      if (s[g] <= 0 || s[g] >= total) continue;
      if (!SameSuccess(ctx, first, second, g)) result = '|';
    } else if (s[g] > t[g]) {
      if (result == '<') result = '|';
    } else if (result == '>') {
      result = '|';
    }
  }
  return result;
}

}  // namespace

char CompareByGoals(StrategyContext& ctx, const Strategy& first, const Strategy& second) {
  return CompareTotals(ctx, first.goals->element, second.goals->element, first, second);
}

namespace {

// Whether s is at least t at every goal: what beating needs besides a
// larger element 0 (and equal successes where they are equal).
bool ReachesEveryGoal(const std::int32_t* s, const std::int32_t* t) {
  bool reaches = true;
  for (int g = 1; g <= 10; ++g) reaches &= s[g] >= t[g];
  return reaches;
}

}  // namespace

// A line is marked down when some other line beats it. Beating ('>' of
// CompareTotals) is a strict order: it needs a larger element 0, and it is
// transitive, since equal successes per goal are. So every beaten line is
// beaten by an unbeaten one, and it is enough to test each line, in falling
// order of element 0, against the unbeaten lines found before it. Lines
// beaten by the same few come in runs: the last few that beat a line are
// tried first (whether one of them beats it does not depend on the order).
void MarkMaximal(StrategyContext& ctx, StrategyList list) {
  std::vector<Strategy*> members;
  std::vector<GoalTotals> totals;
  for (Strategy* s = list; s; s = s->next) {
    s->maximal = 1;
    members.push_back(s);
    totals.push_back(*s->goals);
  }
  std::vector<std::size_t> order(members.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
    return totals[x].element[0] > totals[y].element[0];
  });
  std::vector<std::size_t> unbeaten;
  constexpr std::size_t kRecent = 4;
  std::size_t recent[kRecent];
  std::size_t recentCount = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    // A long list takes long: the analysis may be stopped meanwhile.
    if (i % 1024 == 0 && ctx.memory.Stopped()) return;
    const std::size_t r = order[i];
    const std::int32_t* t = totals[r].element;
    const auto beats = [&](std::size_t q) {
      const std::int32_t* s = totals[q].element;
      return s[0] > t[0] && ReachesEveryGoal(s, t) && CompareTotals(ctx, s, t, *members[q], *members[r]) == '>';
    };
    bool beaten = false;
    for (std::size_t k = 0; k < recentCount && !beaten; ++k) beaten = beats(recent[k]);
    for (std::size_t k = 0; k < unbeaten.size() && !beaten; ++k) {
      const std::size_t q = unbeaten[k];
      if (totals[q].element[0] <= t[0]) break;  // the rest cannot beat it
      if (beats(q)) {
        beaten = true;
        // The newest beater first; the oldest of four drops out.
        for (std::size_t j = std::min(recentCount, kRecent - 1); j > 0; --j) recent[j] = recent[j - 1];
        recent[0] = q;
        recentCount = std::min(recentCount + 1, kRecent);
      }
    }
    if (beaten)
      members[r]->maximal = 0;
    else
      unbeaten.push_back(r);
  }
}

void PruneStrategies(StrategyContext& ctx, StrategyList& list, bool unbeatenFound) {
  const bool special = SpecialAnalysis(ctx);
  // A kept line whose beater is about to go would be left with a dangling
  // reference. It is beaten all the same, so it points at itself instead:
  // still "beaten" for the tests on a missing beater, and never taken for a
  // real beater, since no line beats itself.
  if (special) {
    for (Strategy* s = list; s; s = s->next)
      if (s->beater && s->beater != s && Keeps(*s, special, unbeatenFound) &&
          Goes(s->beater, special, unbeatenFound))
        s->beater = s;
  }
  Strategy* before = nullptr;
  Strategy* current = list;
  while (current) {
    if (Keeps(*current, special, unbeatenFound)) {
      before = current;
      current = current->next;
    } else {
      RemoveStrategyAt(ctx, current, before, list);
    }
  }
}

GoalRangeResult GoalRange(StrategyContext& ctx, StrategyList list) {
  GoalRangeResult range{10, 0};
  const std::int32_t total = TotalWeight(ctx);
  for (Strategy* s = list; s; s = s->next) {
    const std::int32_t* e = s->goals->element;
    int i = 10;
    while (i > range.topGoal && e[i] == 0) --i;
    range.topGoal = i;
    int j = 0;
    while (j < range.sureCount && e[j + 1] == total) ++j;
    range.sureCount = j;
  }
  return range;
}

void BestPerGoal(StrategyList list, BestTotalsArray& bestTotals) {
  bestTotals.fill(0);
  for (Strategy* s = list; s; s = s->next)
    for (std::size_t i = 0; i < bestTotals.size(); ++i)
      if (s->goals->element[i] > bestTotals[i]) bestTotals[i] = s->goals->element[i];
}

void AssignLetter(Strategy& strategy, char& nextLetter, LineTableArray& lineTable) {
  if (strategy.letter != '?') return;
  if (nextLetter >= 'Z') {
    strategy.letter = '*';
    return;
  }
  lineTable[static_cast<std::size_t>(nextLetter - 'A')] = &strategy;
  strategy.letter = nextLetter;
  ++nextLetter;
}

std::string InsertLetter(StrategyContext& ctx, char letter, const std::string& text) {
  std::string result = text;
  if (letter == '*') {
    result += '*';
  } else if (letter < 'A' || letter > 'Z') {
    ctx.reports.Report("wrong strategy letter");
    return text;
  } else {
    std::size_t at = 0;
    while (at < result.size() && result[at] != '*' && result[at] <= letter) ++at;
    result.insert(at, 1, letter);
  }
  if (result.size() > kMaxLetterText) result.resize(kMaxLetterText);
  return result;
}

void EvaluateStrategies(StrategyContext& ctx, StrategyList& list, BestTotalsArray& bestTotals, LineTableArray& lineTable,
                        GoalLinesArray& goalLines, std::string& specialBest) {
  for (Strategy* s = list; s; s = s->next) {
    if (!s->goals) {
      s->goals = mem::New<GoalTotals>(ctx.memory);
      if (!s->goals) ctx.memory.SetOk(false);
    }
    if (ctx.memory.Ok()) ComputeGoalTotals(ctx, *s, *s->goals);
  }
  if (!ctx.memory.Ok()) return;

  MarkMaximal(ctx, list);
  const bool special = SpecialAnalysis(ctx);
  int unbeaten = 0;
  if (special) {
    unbeaten = FindUnbeaten(ctx, list);
    if (unbeaten == 0) EliminateDominated(ctx, list);
  }
  if (!ctx.memory.Ok()) return;  // stopped (or out of memory) meanwhile
  PruneStrategies(ctx, list, unbeaten > 0);
  // The lines kept are read by the tables and the walk: their layout lists
  // are made now, so that nothing shown needs memory the guard may refuse.
  for (Strategy* s = list; s; s = s->next) LayoutsOf(ctx, *s);
  if (!ctx.memory.Ok()) return;

  const GoalRangeResult range = GoalRange(ctx, list);
  BestPerGoal(list, bestTotals);

  lineTable.fill(nullptr);
  char nextLetter = 'A';
  for (Strategy* s = list; s; s = s->next) s->letter = '?';

  for (int g = 10; g >= 0; --g) {
    std::string& text = goalLines[static_cast<std::size_t>(g)];
    text.clear();
    const bool shown = g == 0 || (range.sureCount < g && g <= range.topGoal) ||
                       (g == range.sureCount && g == range.topGoal);
    if (!shown) continue;
    for (Strategy* s = list; s; s = s->next) {
      if (s->goals->element[g] != bestTotals[static_cast<std::size_t>(g)]) continue;
      AssignLetter(*s, nextLetter, lineTable);
      text = InsertLetter(ctx, s->letter, text);
    }
    text = "[" + text + "]";
    if (text.size() > kMaxLetterText) text.resize(kMaxLetterText);
  }

  specialBest.clear();
  if (special)
    BuildSpecialBest(ctx, list, unbeaten, bestTotals, goalLines, lineTable, nextLetter, specialBest);
}
