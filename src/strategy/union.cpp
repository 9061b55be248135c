#include "strategy/union.h"

#include <algorithm>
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

// Fills `flat` from the list; false when some strategy has no packed values
// or covers other layouts than the first one does.
bool Flatten(StrategyContext& ctx, StrategyList list, const Strategy& reference, FlatList& flat) {
  const int words = PackedBlockCount(ctx);
  const int sumWords = (words + 7) / 8;
  flat.members.clear();
  flat.values.clear();
  flat.blocks.clear();
  for (Strategy* s = list; s; s = s->next) {
    if (!s->packedClean) return false;
    for (int w = 0; w < words; ++w) {
      const std::uint64_t v = PackedWord(s->values + 8 * w);
      if ((v ^ PackedWord(reference.values + 8 * w)) & kHighLanes) return false;
      flat.values.push_back(v & ~MarkedLanes(v));
    }
    for (int w = 0; w < sumWords; ++w) flat.blocks.push_back(PackedWord(s->blockSums + 8 * w));
    flat.members.push_back(s);
  }
  flat.alive.assign(flat.members.size(), 1);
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

void LanesOf(const std::uint64_t* values, const Strategy& reference, int words,
             mem::ScratchVector<std::uint8_t>& into) {
  for (int w = 0; w < words; ++w) {
    const std::uint64_t covered = PackedWord(reference.values + 8 * w);
    for (int lane = 0; lane < 8; ++lane)
      if (!(covered >> (8 * lane) & 0x80))
        into.push_back(static_cast<std::uint8_t>(values[w] >> (8 * lane)));
  }
}

// The walk of UniteFlat with the first list indexed. For a candidate the
// walk stops at the first live strategy covering it (at least as good in
// every layout and not beaten on the tie), having removed on its way every
// live strategy the candidate beats; those are the strategies at most as
// good, before that stop, that are not equal to it with the tie lost.
void WalkIndexed(UnionScratch& scratch, const Strategy& reference, int words) {
  const std::size_t n = scratch.first.members.size();
  const auto uw = static_cast<std::size_t>(words);
  const int sumWords = (words + 7) / 8;
  scratch.lanes.clear();
  for (std::size_t i = 0; i < n; ++i)
    LanesOf(scratch.first.values.data() + i * uw, reference, words, scratch.lanes);
  const int lanes = static_cast<int>(scratch.lanes.size() / n);
  scratch.index.Build(scratch.lanes.data(), static_cast<int>(n), lanes);
  scratch.index.All(static_cast<int>(n), scratch.live);
  mem::ScratchVector<std::uint8_t>& query = scratch.query;
  int recentCovers[8];  // strategies that lately covered a candidate, latest first
  std::fill(std::begin(recentCovers), std::end(recentCovers), -1);
  auto covers = [&](int i, std::size_t j, const Strategy& candidate) {
    const char c =
        CompareFlat(scratch.first, static_cast<std::size_t>(i), scratch.second, j, words, sumWords);
    return c == '>' ||
           (c == '=' &&
            !CandidateWinsTie(*scratch.first.members[static_cast<std::size_t>(i)], candidate));
  };
  for (std::size_t j = 0; j < scratch.second.members.size(); ++j) {
    const Strategy& candidate = *scratch.second.members[j];
    const std::uint64_t* cv = scratch.second.values.data() + j * uw;
    query.clear();
    LanesOf(cv, reference, words, query);
    // The live strategies the candidate beats, wherever they stand.
    scratch.index.All(static_cast<int>(n), scratch.beaten);
    bool beatsSome = false;
    auto beats = [&](int i) {
      if (!scratch.live.Has(i)) return false;
      const char c = CompareFlat(scratch.first, static_cast<std::size_t>(i), scratch.second, j,
                                 words, sumWords);
      return c == '<' ||
             (c == '=' &&
              CandidateWinsTie(*scratch.first.members[static_cast<std::size_t>(i)], candidate));
    };
    if (scratch.index.KeepAtMost(query.data(), 0, lanes, scratch.beaten))
      beatsSome = ForEachMember(scratch.beaten, beats);
    if (!beatsSome) {
      // Nothing to remove, so any covering strategy settles it.
      bool covered = false;
      for (int& r : recentCovers)
        if (r >= 0 && scratch.live.Has(r) && covers(r, j, candidate)) {
          std::swap(r, recentCovers[0]);
          covered = true;
          break;
        }
      if (covered) {
        scratch.second.alive[j] = 0;
        continue;
      }
    }
    int stop = static_cast<int>(n);
    scratch.index.All(stop, scratch.members);
    if (scratch.index.KeepAtLeast(query.data(), 0, lanes, scratch.members))
      ForEachMember(scratch.members, [&](int i) {
        if (!scratch.live.Has(i) || !covers(i, j, candidate)) return false;
        stop = i;
        return true;
      });
    if (beatsSome)
      ForEachMember(scratch.beaten, [&](int i) {
        if (i >= stop) return true;
        if (beats(i)) {
          scratch.live.words[static_cast<std::size_t>(i / 64)] &= ~(std::uint64_t{1} << (i % 64));
          scratch.first.alive[static_cast<std::size_t>(i)] = 0;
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
               StrategyList& result) {
  if (!Flatten(ctx, first, *first, scratch.first) || !Flatten(ctx, second, *first, scratch.second))
    return false;
  const int words = PackedBlockCount(ctx);
  const int sumWords = (words + 7) / 8;
  const std::size_t n = scratch.first.members.size();
  constexpr std::size_t kIndexFrom = 16384;  // tests worth indexing the first list
  if (n * scratch.second.members.size() >= kIndexFrom) {
    WalkIndexed(scratch, *first, words);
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
  if (first && second && ListLength(first) * ListLength(second) >= kFlatFrom) {
    StrategyList result;
    try {
      if (UniteFlat(ctx, scratch.unite, first, second, result)) return result;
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
