#include "strategy/evaluate.h"

#include <algorithm>
#include <cstdint>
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

// Lines with the same goal totals stand side by side among the unbeaten
// lines (the scan is sorted by them after element 0). A line beaten by one
// of such a run needs less at element 0, no more at any goal, and the same
// successes as that one at the goals where the totals are equal and neither
// sure nor hopeless. So a long run is tested once, and its lines are looked
// up by their successes at one of those goals: an index per goal, made when
// first needed, of the run's lines by a key of their successes there. Equal
// keys are then compared in full, so a collision costs a comparison only.
constexpr std::size_t kIndexedRun = 16;

struct TotalsRun {
  std::uint32_t begin, end;  // in the unbeaten lines
  std::int32_t slot;         // of the run's indexes, -1 while it has none
};

using SuccessIndex = std::vector<std::pair<std::uint64_t, std::uint32_t>>;  // key, line; by key

struct RunIndexes {
  bool usable;  // every line clean and covering the same layouts
  SuccessIndex byGoal[11];
};

std::uint64_t SuccessKey(int words, const Strategy& s, int goal) {
  const std::uint64_t goals = EveryLane(static_cast<std::uint8_t>(goal));
  std::uint64_t key = 0;
  for (int w = 0; w < words; ++w) {
    const std::uint64_t a = PackedWord(s.values + 8 * w);
    const std::uint64_t present = ~a & kHighLanes;
    key = (key ^ (LanesAtLeast(a, goals) & present) ^ (present >> 7)) * 0x9E3779B97F4A7C15ull;
    key ^= key >> 29;
  }
  return key;
}

bool SameTotals(const GoalTotals& a, const GoalTotals& b) {
  return std::equal(std::begin(a.element), std::end(a.element), std::begin(b.element));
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
  std::vector<std::uint32_t> order(members.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
  std::sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
    const std::int32_t* a = totals[x].element;
    const std::int32_t* b = totals[y].element;
    if (a[0] != b[0]) return a[0] > b[0];
    for (int g = 1; g <= 10; ++g)
      if (a[g] != b[g]) return a[g] > b[g];
    return x < y;
  });
  const int words = PackedBlockCount(ctx);
  const std::int32_t total = TotalWeight(ctx);
  std::vector<std::uint32_t> unbeaten;
  std::vector<TotalsRun> runs;
  std::vector<RunIndexes> indexes;
  constexpr std::size_t kRecent = 4;
  std::uint32_t recent[kRecent];
  std::size_t recentCount = 0;

  const auto indexOf = [&](TotalsRun& run, int goal) -> const SuccessIndex* {
    if (run.slot < 0) {
      run.slot = static_cast<std::int32_t>(indexes.size());
      RunIndexes& made = indexes.emplace_back();
      const Strategy& first = *members[unbeaten[run.begin]];
      made.usable = true;
      for (std::uint32_t k = run.begin; k < run.end && made.usable; ++k) {
        const Strategy& s = *members[unbeaten[k]];
        made.usable = s.packedClean && SameCover(words, first, s);
      }
    }
    RunIndexes& at = indexes[static_cast<std::size_t>(run.slot)];
    if (!at.usable) return nullptr;
    SuccessIndex& index = at.byGoal[goal];
    if (index.empty()) {
      index.reserve(run.end - run.begin);
      for (std::uint32_t k = run.begin; k < run.end; ++k)
        index.emplace_back(SuccessKey(words, *members[unbeaten[k]], goal), unbeaten[k]);
      std::sort(index.begin(), index.end());
    }
    return &index;
  };

  for (std::size_t i = 0; i < order.size(); ++i) {
    // A long list takes long: the analysis may be stopped meanwhile.
    if (i % 1024 == 0 && ctx.memory.Stopped()) return;
    const std::uint32_t r = order[i];
    const std::int32_t* t = totals[r].element;
    const Strategy& line = *members[r];
    const auto beats = [&](std::uint32_t q) {
      const std::int32_t* s = totals[q].element;
      return s[0] > t[0] && ReachesEveryGoal(s, t) && CompareTotals(ctx, s, t, *members[q], line) == '>';
    };
    bool beaten = false;
    for (std::size_t k = 0; k < recentCount && !beaten; ++k) beaten = beats(recent[k]);
    const bool beatenByRecent = beaten;
    std::uint32_t beater = 0;
    const auto tryLine = [&](std::uint32_t q) {
      if (beats(q)) {
        beaten = true;
        beater = q;
      }
    };
    for (std::size_t k = 0; k < runs.size() && !beaten; ++k) {
      TotalsRun& run = runs[k];
      const std::int32_t* s = totals[unbeaten[run.begin]].element;
      if (s[0] <= t[0]) break;  // the rest cannot beat it
      if (run.end - run.begin < kIndexedRun) {
        for (std::uint32_t m = run.begin; m < run.end && !beaten; ++m) tryLine(unbeaten[m]);
        continue;
      }
      if (!ReachesEveryGoal(s, t)) continue;
      int equalGoals[10];
      int equalCount = 0;
      for (int g = 1; g <= 10; ++g)
        if (s[g] == t[g] && s[g] > 0 && s[g] < total) equalGoals[equalCount++] = g;
      const SuccessIndex* index = nullptr;
      if (equalCount > 0 && line.packedClean && SameCover(words, *members[unbeaten[run.begin]], line))
        index = indexOf(run, equalGoals[0]);
      if (equalCount == 0 || !index) {
        // Nothing to look up (any line of the run beats it, or none), or lines
        // the packed values cannot compare: one by one.
        for (std::uint32_t m = run.begin; m < run.end && !beaten; ++m) tryLine(unbeaten[m]);
        continue;
      }
      // The goal with the fewest lines of equal key narrows the most.
      SuccessIndex::const_iterator from{}, to{};
      for (int e = 0; e < equalCount; ++e) {
        const SuccessIndex& at = *indexOf(run, equalGoals[e]);
        const std::uint64_t key = SuccessKey(words, line, equalGoals[e]);
        const auto first = std::lower_bound(at.begin(), at.end(), std::pair<std::uint64_t, std::uint32_t>{key, 0});
        const auto last = std::upper_bound(first, at.end(), std::pair<std::uint64_t, std::uint32_t>{key, UINT32_MAX});
        if (e == 0 || last - first < to - from) {
          from = first;
          to = last;
        }
        if (from == to) break;
      }
      for (auto it = from; it != to && !beaten; ++it) tryLine(it->second);
    }
    if (beaten && !beatenByRecent) {
      // The newest beater first; the oldest of four drops out.
      for (std::size_t j = std::min(recentCount, kRecent - 1); j > 0; --j) recent[j] = recent[j - 1];
      recent[0] = beater;
      recentCount = std::min(recentCount + 1, kRecent);
    }
    if (beaten) {
      members[r]->maximal = 0;
      continue;
    }
    const auto at = static_cast<std::uint32_t>(unbeaten.size());
    unbeaten.push_back(r);
    if (!runs.empty() && SameTotals(totals[unbeaten[runs.back().begin]], totals[r]))
      runs.back().end = at + 1;
    else
      runs.push_back({at, at + 1, -1});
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

  // The lettered lines are those the tables and the walk read: their layout
  // lists and play trees are made now, so that nothing shown needs memory
  // the guard may refuse. The other lines kept are never shown, and their
  // lists would be most of the memory where many lines are kept.
  for (Strategy* s : lineTable) {
    if (!s) continue;
    LayoutsOf(ctx, *s);
    FlattenPlayTree(ctx, s->tree);
  }
  if (!ctx.memory.Ok()) {
    bestTotals.fill(0);
    lineTable.fill(nullptr);
    for (std::string& text : goalLines) text.clear();
    specialBest.clear();
  }
}
