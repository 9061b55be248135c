#include "strategy/union.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <new>

#include "strategy/combine.h"
#include "strategy/packed.h"

void DropDominated(StrategyContext& ctx, StrategyList& list, const Strategy& candidate, bool& dominated) {
  dominated = false;
  Strategy* before = nullptr;
  Strategy* current = list;
  while (current && !dominated) {
    switch (CompareStrategyRecords(ctx, *current, candidate)) {
      case '<':
        RemoveStrategyAt(ctx, current, before, list);
        break;
      case '>':
        dominated = true;
        break;
      case '=':
        if (CandidateWinsTie(*current, candidate))
          RemoveStrategyAt(ctx, current, before, list);
        else
          dominated = true;
        break;
      default:
        before = current;
        current = current->next;
        break;
    }
  }
}

namespace {

// Stretches of members that one thread lays out flat at a time.
constexpr std::size_t kFlatStretch = 2048;

// Fills `flat` from the list; false when some strategy has no packed values
// or covers other layouts than the first one does. The records lie all over
// memory: reading them is most of the work, and it is shared out.
bool Flatten(StrategyContext& ctx, StrategyList list, const Strategy& reference, FlatList& flat, WorkerPool* pool) {
  const auto words = static_cast<std::size_t>(PackedBlockCount(ctx));
  const std::size_t sumWords = (words + 7) / 8;
  flat.members.clear();
  for (Strategy* s = list; s; s = s->next) flat.members.push_back(s);
  const std::size_t count = flat.members.size();
  flat.values.resize(count * words);
  flat.blocks.resize(count * sumWords);
  std::atomic<bool> suits{true};
  RunStretches(pool, count, kFlatStretch, &ctx.memory, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      const Strategy& s = *flat.members[i];
      if (!s.packedClean) {
        suits.store(false, std::memory_order_relaxed);
        return;
      }
      std::uint64_t* values = flat.values.data() + i * words;
      for (std::size_t w = 0; w < words; ++w) {
        const std::uint64_t v = PackedWord(s.values + 8 * w);
        if ((v ^ PackedWord(reference.values + 8 * w)) & kHighLanes) {
          suits.store(false, std::memory_order_relaxed);
          return;
        }
        values[w] = v & ~MarkedLanes(v);
      }
      std::uint64_t* blocks = flat.blocks.data() + i * sumWords;
      for (std::size_t w = 0; w < sumWords; ++w) blocks[w] = PackedWord(s.blockSums + 8 * w);
    }
  });
  // A stopped analysis skips stretches, whose values were never set.
  if (!suits.load() || ctx.memory.Stopped()) return false;
  flat.alive.assign(count, 1);
  return true;
}

// CompareStrategyRecords on flattened values.
char CompareFlat(const FlatList& a, std::size_t i, const FlatList& b, std::size_t j, int words,
                 int sumWords) {
  bool anyGreater = false, anyLess = false;
  const std::uint64_t* ba = a.blocks.data() + i * static_cast<std::size_t>(sumWords);
  const std::uint64_t* bb = b.blocks.data() + j * static_cast<std::size_t>(sumWords);
  for (int w = 0; w < sumWords; ++w) {
    std::uint64_t greater, less;
    CompareLanes(ba[w], bb[w], greater, less);
    anyGreater |= greater != 0;
    anyLess |= less != 0;
  }
  if (anyGreater && anyLess) return '|';
  const std::uint64_t* va = a.values.data() + i * static_cast<std::size_t>(words);
  const std::uint64_t* vb = b.values.data() + j * static_cast<std::size_t>(words);
  for (int w = 0; w < words; ++w) {
    std::uint64_t greater, less;
    CompareLanes(va[w], vb[w], greater, less);
    anyGreater |= greater != 0;
    anyLess |= less != 0;
    if (anyGreater && anyLess) return '|';
  }
  return ComparisonOf(anyGreater, anyLess);
}

// The candidate's question to the index: its covered lanes.
void QueryOf(const UnionScratch& scratch, std::size_t j, int words, mem::ScratchVector<std::uint8_t>& query) {
  query.resize(scratch.laneShift.size());
  GatherLanes(scratch.second.values.data() + j * static_cast<std::size_t>(words), scratch.laneShift.data(),
              query.size(), query.data());
}

// Whether strategy i of the first list beats candidate j of the second (the
// candidate is at least as good everywhere and not equal with the tie lost),
// and whether it covers the candidate.
bool Beats(const UnionScratch& scratch, int i, std::size_t j, int words, int sumWords) {
  const char c = CompareFlat(scratch.first, static_cast<std::size_t>(i), scratch.second, j, words, sumWords);
  return c == '<' || (c == '=' && CandidateWinsTie(*scratch.first.members[static_cast<std::size_t>(i)],
                                                    *scratch.second.members[j]));
}
bool Covers(const UnionScratch& scratch, int i, std::size_t j, int words, int sumWords) {
  const char c = CompareFlat(scratch.first, static_cast<std::size_t>(i), scratch.second, j, words, sumWords);
  return c == '>' || (c == '=' && !CandidateWinsTie(*scratch.first.members[static_cast<std::size_t>(i)],
                                                     *scratch.second.members[j]));
}

// Strategy i of the first list goes.
void RemoveFirst(UnionScratch& scratch, int i) {
  scratch.live.words[static_cast<std::size_t>(i / 64)] &= ~(std::uint64_t{1} << (i % 64));
  scratch.first.alive[static_cast<std::size_t>(i)] = 0;
}

// The first live strategy of the first list covering candidate j, or n;
// scratch.query is the candidate's question to the index.
int FirstLiveCover(UnionScratch& scratch, std::size_t j, int words, int lanes) {
  const int n = static_cast<int>(scratch.first.members.size());
  const int sumWords = (words + 7) / 8;
  int stop = n;
  scratch.index.All(n, scratch.members);
  if (scratch.index.KeepAtLeast(scratch.query.data(), 0, lanes, scratch.members))
    ForEachMember(scratch.members, [&](int i) {
      if (!scratch.live.Has(i) || !Covers(scratch, i, j, words, sumWords)) return false;
      stop = i;
      return true;
    });
  return stop;
}

// Covering strategies a thread keeps of a candidate: the first list loses
// few strategies in a round, so the first live one is nearly always among
// them (else it is asked for again).
constexpr int kCoversKept = 4;

// WalkIndexed with the candidates' questions shared out over the threads, a
// round of candidates at a time. Each thread finds, of its candidates, the
// strategies each one beats and the first few covering it, as if the whole
// first list were live; then, here, each candidate in order stops at the
// first of those still live and removes the live ones it beats before it:
// the walk's every test, removal and stop.
void WalkShared(UnionScratch& scratch, int words, int lanes, WorkerPool& pool, const mem::Budget& budget) {
  const int n = static_cast<int>(scratch.first.members.size());
  const int sumWords = (words + 7) / 8;
  while (scratch.workers.size() < static_cast<std::size_t>(pool.Threads()))
    scratch.workers.push_back(std::make_unique<UnionWork>(scratch.home));
  const int candidates = static_cast<int>(scratch.second.members.size());
  const int round = 64 * pool.Threads();
  for (mem::ScratchVector<int>* v : {&scratch.beatenBegin, &scratch.coverBegin, &scratch.coverEnd, &scratch.worker})
    v->resize(static_cast<std::size_t>(round));
  for (int start = 0; start < candidates; start += round) {
    const int count = std::min(round, candidates - start);
    for (int w = 0; w < pool.Threads(); ++w) scratch.workers[static_cast<std::size_t>(w)]->found.clear();
    RunItems(&pool, count, &budget, [&](int worker, int item) {
      UnionWork& work = *scratch.workers[static_cast<std::size_t>(worker)];
        const auto j = static_cast<std::size_t>(start + item);
        const auto u = static_cast<std::size_t>(item);
        QueryOf(scratch, j, words, work.query);
        scratch.worker[u] = worker;
        scratch.beatenBegin[u] = static_cast<int>(work.found.size());
        scratch.index.All(n, work.beaten);
        if (scratch.index.KeepAtMost(work.query.data(), 0, lanes, work.beaten))
          ForEachMember(work.beaten, [&](int i) {
            if (Beats(scratch, i, j, words, sumWords)) work.found.push_back(i);
            return false;
          });
        scratch.coverBegin[u] = static_cast<int>(work.found.size());
        int kept = 0;
        bool more = false;
        scratch.index.All(n, work.members);
        if (scratch.index.KeepAtLeast(work.query.data(), 0, lanes, work.members))
          ForEachMember(work.members, [&](int i) {
            if (!Covers(scratch, i, j, words, sumWords)) return false;
            if (kept == kCoversKept) return more = true;
            work.found.push_back(i);
            ++kept;
            return false;
          });
        // A negative end: more cover it than were kept.
        const int end = static_cast<int>(work.found.size());
        scratch.coverEnd[u] = more ? -end - 1 : end;
    });
    // A stopped analysis is abandoned: the lists stay whole, the rest unasked.
    if (budget.Stopped()) return;
    for (int item = 0; item < count; ++item) {
      const auto u = static_cast<std::size_t>(item);
      const auto j = static_cast<std::size_t>(start + item);
      const UnionWork& work = *scratch.workers[static_cast<std::size_t>(scratch.worker[u])];
      const bool more = scratch.coverEnd[u] < 0;
      const int coverEnd = more ? -scratch.coverEnd[u] - 1 : scratch.coverEnd[u];
      int stop = n;
      for (int k = scratch.coverBegin[u]; k < coverEnd && stop == n; ++k)
        if (scratch.live.Has(work.found[static_cast<std::size_t>(k)])) stop = work.found[static_cast<std::size_t>(k)];
      if (stop == n && more) {
        QueryOf(scratch, j, words, scratch.query);
        stop = FirstLiveCover(scratch, j, words, lanes);
      }
      for (int k = scratch.beatenBegin[u]; k < scratch.coverBegin[u]; ++k) {
        const int i = work.found[static_cast<std::size_t>(k)];
        if (i >= stop) break;
        if (scratch.live.Has(i)) {
          RemoveFirst(scratch, i);
        }
      }
      if (stop < n) scratch.second.alive[j] = 0;
    }
  }
}

// The walk of UniteFlat with the first list indexed. For a candidate the
// walk stops at the first live strategy covering it (at least as good in
// every layout and not beaten on the tie), having removed on its way every
// live strategy the candidate beats; those are the strategies at most as
// good, before that stop, that are not equal to it with the tie lost.
void WalkIndexed(UnionScratch& scratch, const Strategy& reference, int words, WorkerPool* pool,
                 const mem::Budget& budget) {
  const std::size_t n = scratch.first.members.size();
  const auto uw = static_cast<std::size_t>(words);
  const int sumWords = (words + 7) / 8;
  // The covered lanes of every strategy (those of the reference), by where
  // they lie in its values.
  scratch.coveredLanes.resize(uw);
  for (std::size_t w = 0; w < uw; ++w) scratch.coveredLanes[w] = ~MarkedLanes(PackedWord(reference.values + 8 * w));
  scratch.laneShift.clear();
  AppendLaneShifts(scratch.coveredLanes.data(), uw, scratch.laneShift);
  const int lanes = static_cast<int>(scratch.laneShift.size());
  const auto ul = static_cast<std::size_t>(lanes);
  scratch.lanes.resize(n * ul);
  RunStretches(pool, n, kFlatStretch, &budget, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i)
      GatherLanes(scratch.first.values.data() + i * uw, scratch.laneShift.data(), ul, scratch.lanes.data() + i * ul);
  });
  scratch.index.Build(scratch.lanes.data(), static_cast<int>(n), lanes, pool, &budget);
  scratch.index.All(static_cast<int>(n), scratch.live);
  if (pool) {
    WalkShared(scratch, words, lanes, *pool, budget);
    return;
  }
  mem::ScratchVector<std::uint8_t>& query = scratch.query;
  int recentCovers[8];  // strategies that lately covered a candidate, latest first
  std::fill(std::begin(recentCovers), std::end(recentCovers), -1);
  for (std::size_t j = 0; j < scratch.second.members.size(); ++j) {
    QueryOf(scratch, j, words, query);
    // The live strategies the candidate beats, wherever they stand.
    scratch.index.All(static_cast<int>(n), scratch.beaten);
    bool beatsSome = false;
    auto beats = [&](int i) { return scratch.live.Has(i) && Beats(scratch, i, j, words, sumWords); };
    if (scratch.index.KeepAtMost(query.data(), 0, lanes, scratch.beaten))
      beatsSome = ForEachMember(scratch.beaten, beats);
    if (!beatsSome) {
      // Nothing to remove, so any covering strategy settles it.
      bool covered = false;
      for (int& r : recentCovers)
        if (r >= 0 && scratch.live.Has(r) && Covers(scratch, r, j, words, sumWords)) {
          std::swap(r, recentCovers[0]);
          covered = true;
          break;
        }
      if (covered) {
        scratch.second.alive[j] = 0;
        continue;
      }
    }
    const int stop = FirstLiveCover(scratch, j, words, lanes);
    if (beatsSome)
      ForEachMember(scratch.beaten, [&](int i) {
        if (i >= stop) return true;
        if (beats(i)) {
          RemoveFirst(scratch, i);
        }
        return false;
      });
    if (stop < static_cast<int>(n)) {
      scratch.second.alive[j] = 0;
      std::copy_backward(std::begin(recentCovers), std::end(recentCovers) - 1,
                         std::end(recentCovers));
      recentCovers[0] = stop;
    }
  }
}

// The union, walking flat copies of the lists: every test, removal and stop
// of the walk below is the one DropDominated makes, in the same order.
bool UniteFlat(StrategyContext& ctx, UnionScratch& scratch, StrategyList& first, StrategyList& second,
               StrategyList& result, WorkerPool* pool) {
  if (!Flatten(ctx, first, *first, scratch.first, pool) || !Flatten(ctx, second, *first, scratch.second, pool))
    return false;
  const int words = PackedBlockCount(ctx);
  const int sumWords = (words + 7) / 8;
  const std::size_t n = scratch.first.members.size();
  constexpr std::size_t kIndexFrom = 16384;  // tests worth indexing the first list
  const std::uint64_t tests = std::uint64_t{n} * scratch.second.members.size();
  if (tests >= kIndexFrom) {
    WalkIndexed(scratch, *first, words, pool && pool->Threads() > 1 && tests >= ctx.parallelFrom ? pool : nullptr,
                ctx.memory);
  } else {
    for (std::size_t j = 0; j < scratch.second.members.size(); ++j) {
      const Strategy& candidate = *scratch.second.members[j];
      for (std::size_t i = 0; i < n; ++i) {
        if (!scratch.first.alive[i]) continue;
        const char c = CompareFlat(scratch.first, i, scratch.second, j, words, sumWords);
        if (c == '|') continue;
        if (c == '<' || (c == '=' && CandidateWinsTie(*scratch.first.members[i], candidate))) {
          scratch.first.alive[i] = 0;
          continue;
        }
        scratch.second.alive[j] = 0;
        break;
      }
    }
  }
  // Survivors of the second list, then those of the first, each in order.
  result = nullptr;
  Strategy** link = &result;
  for (FlatList* flat : {&scratch.second, &scratch.first})
    for (std::size_t k = 0; k < flat->members.size(); ++k) {
      Strategy* s = flat->members[k];
      if (flat->alive[k]) {
        *link = s;
        link = &s->next;
      } else {
        s->next = nullptr;
        StrategyList gone = s;
        DeleteFirstStrategy(ctx, gone);
      }
    }
  *link = nullptr;
  first = nullptr;
  second = nullptr;
  return true;
}

// Whether the lists' lengths multiply to at least `tests`, walking no more
// of them than that takes.
bool ProductAtLeast(StrategyList first, StrategyList second, std::uint64_t tests) {
  std::uint64_t columns = 0;
  for (; second && columns < tests; second = second->next) ++columns;
  std::uint64_t rows = 0;
  for (; first && rows * columns < tests; first = first->next) ++rows;
  return rows * columns >= tests;
}

}  // namespace

StrategyList UniteStrategyLists(StrategyContext& ctx, CombineScratch& scratch, StrategyList& first,
                                StrategyList& second) {
  constexpr std::uint32_t kFlatFrom = 64;  // tests worth laying the lists out flat
  scratch.Bind(ctx.memory);
  if (!ctx.memory.Ok()) {
    ReleaseStrategyList(ctx, first);
    ReleaseStrategyList(ctx, second);
    return nullptr;
  }
  // Where one list is empty the other is the union; it is not walked, as
  // the longest lists lie all over memory.
  if (!first || !second) {
    StrategyList result = first ? first : second;
    first = nullptr;
    second = nullptr;
    return result;
  }
  if (ProductAtLeast(first, second, kFlatFrom)) {
    StrategyList result;
    try {
      const bool flat = UniteFlat(ctx, scratch.unite, first, second, result, scratch.Pool(ctx.threads));
      scratch.TrimCapacity(ctx.keptScratch);
      if (flat) return result;
    } catch (const std::bad_alloc&) {
      // The scratch could not grow before the lists were touched.
      ctx.memory.SetOk(false);
      ReleaseStrategyList(ctx, first);
      ReleaseStrategyList(ctx, second);
      return nullptr;
    }
  }
  Strategy* before = nullptr;
  Strategy* current = second;
  while (current) {
    bool dominated;
    DropDominated(ctx, first, *current, dominated);
    if (dominated) {
      RemoveStrategyAt(ctx, current, before, second);
    } else {
      before = current;
      current = current->next;
    }
  }
  StrategyList result;
  if (second) {
    before->next = first;
    result = second;
  } else {
    result = first;
  }
  first = nullptr;
  second = nullptr;
  return result;
}
