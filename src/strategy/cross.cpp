#include "strategy/cross.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <cstring>
#include <new>

#include "strategy/combine.h"
#include "strategy/packed.h"

namespace {

std::uint16_t Sum16(std::uint16_t a, std::uint16_t b) { return static_cast<std::uint16_t>(a + b); }

// A hash of `count` words for an open-addressed table: each word by a
// multiplier of its own, so that the products do not wait for one another.
// It places an entry, it decides nothing.
std::uint64_t HashWords(std::uint64_t seed, const std::uint64_t* words, std::size_t count) {
  std::uint64_t hash = seed * 0x9E3779B97F4A7C15ull;
  for (std::size_t k = 0; k < count; ++k) hash += (words[k] ^ (words[k] >> 31)) * (0xD6E8FEB86659FD93ull + 2 * k);
  hash ^= hash >> 32;
  hash *= 0x9E3779B97F4A7C15ull;
  return hash ^ (hash >> 29);
}

// Items by their bucket of[i] (below `buckets`), each bucket's in the order
// they come in `order` (rising order when none is given): bucket b's are
// items[start[b], start[b + 1]).
void BucketItems(const mem::ScratchVector<int>& of, std::size_t buckets, mem::ScratchVector<int>& start,
                 mem::ScratchVector<int>& items, const mem::ScratchVector<int>* order = nullptr) {
  start.assign(buckets + 1, 0);
  for (int b : of) ++start[static_cast<std::size_t>(b) + 1];
  for (std::size_t i = 0; i < buckets; ++i) start[i + 1] += start[i];
  items.resize(of.size());
  mem::ScratchVector<int>& fill = start;  // advanced while filling, then put back
  for (std::size_t n = 0; n < of.size(); ++n) {
    const int i = order ? (*order)[n] : static_cast<int>(n);
    items[static_cast<std::size_t>(fill[static_cast<std::size_t>(of[static_cast<std::size_t>(i)])]++)] = i;
  }
  for (std::size_t i = buckets; i > 0; --i) start[i] = start[i - 1];
  start[0] = 0;
}

// Whether two runs of words are equal; inline, the runs being short.
bool SameWords(const std::uint64_t* a, const std::uint64_t* b, std::size_t count) {
  std::uint64_t differ = 0;
  for (std::size_t k = 0; k < count; ++k) differ |= a[k] ^ b[k];
  return differ == 0;
}

// The words of packed values that some strategy of either list covers.
// Deep in the play a list covers few layouts: a join is made on these words,
// absent on all the others.
void CoveredWords(StrategyContext& ctx, StrategyList first, StrategyList second, mem::ScratchVector<int>& covered) {
  std::uint64_t cover = 0;
  for (const StrategyList list : {first, second})
    for (const Strategy* s = list; s; s = s->next) cover |= s->coverWords;
  covered.clear();
  ForEachCoverWord(PackedBlockCount(ctx), cover, [&](int w) { covered.push_back(w); });
}

// Every word of the join absent, every sum 0: then only the covered words
// need making.
void ClearJoin(StrategyContext& ctx, JoinScratch& join) {
  const auto words = static_cast<std::size_t>(PackedBlockCount(ctx));
  std::memset(join.values, kAbsent, static_cast<std::size_t>(PackedValueBytes(ctx)));
  // The sums a strategy takes, padding to whole words included.
  std::memset(join.blockSums, 0, (words + 7) / 8 * 8);
}

// The join's values and block sums on the covered words, for two strategies
// whose covered values are all trick counts.
void MergeOnWords(const Strategy& a, const Strategy& b, const mem::ScratchVector<int>& covered, JoinScratch& join) {
  for (const int w : covered) {
    const std::uint64_t v = LaneMinOrAbsent(PackedWord(a.values + 8 * w), PackedWord(b.values + 8 * w));
    std::memcpy(join.values + 8 * w, &v, sizeof v);
    join.blockSums[w] = static_cast<std::uint8_t>(LaneSum(v & ~MarkedLanes(v)));
  }
}

// The join of two clean strategies whose values and sums are in the scratch:
// its layout list waits for first use.
Strategy* JoinFromScratch(StrategyContext& ctx, const Strategy& first, const Strategy& second, const JoinScratch& join) {
  PlayTreeNode* tree = JoinPlayTrees(ctx, SharePlayTree(first.tree), SharePlayTree(second.tree));
  StrategyList none = nullptr;
  return NewStrategyFromValues(ctx, '?', tree, Sum16(first.crossings, second.crossings),
                               Sum16(first.switches, second.switches), none, join.values, join.blockSums,
                               first.coverWords | second.coverWords);
}

// The join of a and b, made on the covered words, put at the head of `acc`.
void PrependJoin(StrategyContext& ctx, const Strategy& a, const Strategy& b, const mem::ScratchVector<int>& covered,
                 JoinScratch& join, StrategyList& acc) {
  MergeOnWords(a, b, covered, join);
  if (Strategy* made = JoinFromScratch(ctx, a, b, join)) {
    made->next = acc;
    acc = made;
  }
}

// DropDominated that tells which strategy covered the candidate and keeps
// the cache clear of the strategies it removes.
// Every strategy met is absent outside `words`.
Strategy* DropCovered(StrategyContext& ctx, CoverCache& covers, StrategyList& list, const Strategy& candidate,
                      const mem::ScratchVector<int>& words) {
  Strategy* before = nullptr;
  Strategy* current = list;
  while (current) {
    const char c = CompareStrategyRecordsOn(ctx, *current, candidate, words.data(), static_cast<int>(words.size()));
    if (c == '>') return current;
    if (c == '<' || (c == '=' && CandidateWinsTie(*current, candidate))) {
      covers.Forget(current);
      RemoveStrategyAt(ctx, current, before, list);
    } else if (c == '=') {
      return current;
    } else {
      before = current;
      current = current->next;
    }
  }
  return nullptr;
}

}  // namespace

Strategy* JoinStrategies(StrategyContext& ctx, const Strategy& first, const Strategy& second) {
  LayoutList merged = MergeLayoutLists(ctx, LayoutsOf(ctx, first), LayoutsOf(ctx, second));
  PlayTreeNode* tree = JoinPlayTrees(ctx, SharePlayTree(first.tree), SharePlayTree(second.tree));
  StrategyList none = nullptr;
  return NewStrategy(ctx, merged, '?', tree, Sum16(first.crossings, second.crossings),
                     Sum16(first.switches, second.switches), none);
}

void ExactCross::Collect(StrategyList list, std::uint64_t length, const std::vector<std::uint64_t>& ownRegion,
                         Side& side) {
  side.members.clear();
  side.members.reserve(static_cast<std::size_t>(length));  // grown by doubling, it would hold twice as much
  for (Strategy* s = list; s; s = s->next) side.members.push_back(s);
  side.ownLanes.clear();
  side.ownIndex.clear();
  for (int w = 0; w < words_; ++w)
    if (const std::uint64_t lanes = ownRegion[static_cast<std::size_t>(w)]) {
      side.ownIndex.push_back(w);
      side.ownLanes.push_back(lanes);
    }
  side.ownWords = static_cast<int>(side.ownIndex.size());
}

bool ExactCross::Flatten(Side& side) {
  const std::size_t count = side.members.size();
  const auto ownWords = static_cast<std::size_t>(side.ownWords), shared = static_cast<std::size_t>(sharedWords_);
  side.own.resize(count * ownWords);
  side.shared.resize(count * shared);
  side.switches.resize(count);
  side.crossings.resize(count);
  // The members' records lie all over memory: reading them is most of the
  // work, and it is shared out a stretch of members at a time.
  constexpr std::size_t kStretch = 2048;
  const Strategy& reference = *side.members[0];
  std::atomic<bool> suits{true};
  RunStretches(pool_, count, kStretch, budget_, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      const Strategy& s = *side.members[i];
      if (!s.packedClean || !SameCover(words_, s, reference)) {
        suits.store(false, std::memory_order_relaxed);
        return;
      }
      std::uint64_t* own = side.own.data() + i * ownWords;
      for (std::size_t k = 0; k < ownWords; ++k) {
        const int w = side.ownIndex[k];
        own[k] = PackedWord(s.values + 8 * w) & side.ownLanes[k];
      }
      std::uint64_t* values = side.shared.data() + i * shared;
      for (std::size_t k = 0; k < shared; ++k) {
        const int w = sharedIndex_[k];
        values[k] = PackedWord(s.values + 8 * w) & sharedRegion_[k];
      }
      side.switches[i] = s.switches;
      side.crossings[i] = s.crossings;
    }
  });
  // A stopped analysis skips stretches, whose values were never set.
  return suits.load() && !budget_->Stopped();
}

void ExactCross::Group(Side& side) {
  const int n = static_cast<int>(side.members.size());
  const int words = side.ownWords;
  // Groups numbered as they first appear, found by hashing the own values;
  // a group's members in their order. (The numbering decides nothing but
  // the order in which the questions are asked.)
  std::size_t slots = 16;
  while (slots < 2 * static_cast<std::size_t>(n)) slots *= 2;
  order_.assign(slots, -1);  // slot -> group
  Vector<int>& first = groupFirst_;  // group -> its first member
  first.clear();
  side.groupOf.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const std::uint64_t* own = side.Own(i);
    std::size_t at = static_cast<std::size_t>(HashWords(1, own, static_cast<std::size_t>(words))) & (slots - 1);
    int group = -1;
    for (; order_[at] >= 0; at = (at + 1) & (slots - 1)) {
      const int g = order_[at];
      if (SameWords(own, side.Own(first[static_cast<std::size_t>(g)]), static_cast<std::size_t>(words))) {
        group = g;
        break;
      }
    }
    if (group < 0) {
      group = static_cast<int>(first.size());
      order_[at] = group;
      first.push_back(i);
    }
    side.groupOf[static_cast<std::size_t>(i)] = group;
  }
  const int groups = static_cast<int>(first.size());
  BucketItems(side.groupOf, first.size(), side.groupStart, side.groupMembers);

  side.groupSharedMax.assign(
      static_cast<std::size_t>(groups) * static_cast<std::size_t>(sharedWords_), 0);
  for (int i = 0; i < n; ++i) {
    std::uint64_t* max = side.groupSharedMax.data() +
                         static_cast<std::size_t>(side.groupOf[static_cast<std::size_t>(i)]) *
                             static_cast<std::size_t>(sharedWords_);
    const std::uint64_t* v =
        side.shared.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(sharedWords_);
    for (int k = 0; k < sharedWords_; ++k) max[k] = LaneMax(max[k], v[k]);
  }
}

void ExactCross::MakeWorkers(int threads) {
  // Kept from one product to the next, so that their vectors keep their
  // capacity; the first `threads` are this product's.
  while (static_cast<int>(workers_.size()) < threads) workers_.push_back(std::make_unique<RowWork>(home_));
  threads_ = threads;
}

void ExactCross::Relate(const Side& side) {
  Relation& r = relation_;
  const int groups = static_cast<int>(side.groupStart.size()) - 1;
  const int words = side.ownWords;
  // Groups related on the own layouts: only a group with a larger sum there
  // can be at least as good as another (equal sums would mean equal values).
  r.bySum.resize(static_cast<std::size_t>(groups));
  r.sums.assign(static_cast<std::size_t>(groups), 0);
  for (int g = 0; g < groups; ++g) {
    r.bySum[static_cast<std::size_t>(g)] = g;
    const std::uint64_t* v = GroupOwn(side, g);
    for (int k = 0; k < words; ++k) r.sums[static_cast<std::size_t>(g)] += LaneSum(v[k]);
  }
  std::stable_sort(r.bySum.begin(), r.bySum.end(), [&](int x, int y) {
    return r.sums[static_cast<std::size_t>(x)] > r.sums[static_cast<std::size_t>(y)];
  });
  r.larger.resize(static_cast<std::size_t>(groups));
  int larger = 0;
  for (int position = 0; position < groups; ++position) {
    if (position > 0 && r.sums[static_cast<std::size_t>(r.bySum[static_cast<std::size_t>(position - 1)])] >
                            r.sums[static_cast<std::size_t>(r.bySum[static_cast<std::size_t>(position)])])
      larger = position;
    r.larger[static_cast<std::size_t>(position)] = larger;
  }
  // The own values lane by lane, groups in falling order of their sums.
  r.laneShift.clear();
  AppendLaneShifts(side.ownLanes.data(), static_cast<std::size_t>(words), r.laneShift);
  r.laneCount = groups ? static_cast<int>(r.laneShift.size()) : 0;
  const auto laneCount = static_cast<std::size_t>(r.laneCount);
  r.lanes.resize(static_cast<std::size_t>(groups) * laneCount);
  RunStretches(pool_, static_cast<std::size_t>(groups), 1024, budget_, [&](std::size_t begin, std::size_t end) {
    for (std::size_t position = begin; position < end; ++position) {
      GatherLanes(GroupOwn(side, r.bySum[position]), r.laneShift.data(), laneCount,
                  r.lanes.data() + position * laneCount);
    }
  });
  KeepTellingLanes(groups);
  r.index.Build(r.lanes.data(), groups, r.laneCount, pool_, budget_);
  related_ = &side;
}

void ExactCross::KeepTellingLanes(int groups) {
  // "At least as good on every own layout" asks nothing of a layout where
  // every group has the same value, and the same of two layouts where every
  // group's values agree: such lanes are left out of the index.
  Relation& r = relation_;
  const auto lanes = static_cast<std::size_t>(r.laneCount);
  const auto rows = static_cast<std::size_t>(groups);
  auto at = [&](std::size_t g, std::size_t l) { return r.lanes[g * lanes + l]; };
  r.laneHash.assign(lanes, 0xcbf29ce484222325ull);
  r.laneVaries.assign(lanes, 0);
  r.keptLanes.clear();
  // Group by group, so that the values are read in the order they lie.
  for (std::size_t g = 0; g < rows; ++g)
    for (std::size_t l = 0; l < lanes; ++l) {
      r.laneHash[l] = (r.laneHash[l] ^ at(g, l)) * 0x100000001B3ull;
      r.laneVaries[l] |= at(g, l) != at(0, l);
    }
  for (std::size_t l = 0; l < lanes; ++l)
    if (r.laneVaries[l]) r.keptLanes.push_back(static_cast<int>(l));
  // Of lanes with equal values the first stays.
  std::sort(r.keptLanes.begin(), r.keptLanes.end(), [&](int x, int y) {
    const std::uint64_t hx = r.laneHash[static_cast<std::size_t>(x)], hy = r.laneHash[static_cast<std::size_t>(y)];
    return hx < hy || (hx == hy && x < y);
  });
  auto same = [&](int x, int y) {
    if (r.laneHash[static_cast<std::size_t>(x)] != r.laneHash[static_cast<std::size_t>(y)]) return false;
    for (std::size_t g = 0; g < rows; ++g)
      if (at(g, static_cast<std::size_t>(x)) != at(g, static_cast<std::size_t>(y))) return false;
    return true;
  };
  std::size_t distinct = 0;
  for (std::size_t i = 0; i < r.keptLanes.size(); ++i) {
    bool repeated = false;
    for (std::size_t j = i; j-- > 0 && r.laneHash[static_cast<std::size_t>(r.keptLanes[j])] ==
                                          r.laneHash[static_cast<std::size_t>(r.keptLanes[i])];)
      if (same(r.keptLanes[j], r.keptLanes[i])) {
        repeated = true;
        break;
      }
    if (!repeated) r.keptLanes[distinct++] = r.keptLanes[i];
  }
  r.keptLanes.resize(distinct);
  std::sort(r.keptLanes.begin(), r.keptLanes.end());
  if (r.keptLanes.size() == lanes) return;
  // Compacted in place: a group's kept lanes never lie after its old ones.
  const std::size_t kept = r.keptLanes.size();
  for (std::size_t g = 0; g < rows; ++g)
    for (std::size_t k = 0; k < kept; ++k)
      r.lanes[g * kept + k] = at(g, static_cast<std::size_t>(r.keptLanes[k]));
  r.lanes.resize(rows * kept);
  r.laneCount = static_cast<int>(kept);
}

void ExactCross::GroupsAbove(int position, RowWork& work, Vector<int>& list) const {
  const Relation& r = relation_;
  list.clear();
  const int larger = r.larger[static_cast<std::size_t>(position)];
  const std::uint8_t* query =
      r.lanes.data() + static_cast<std::size_t>(position) * static_cast<std::size_t>(r.laneCount);
  r.index.All(larger, work.found);
  if (larger && r.index.KeepAtLeast(query, 0, r.laneCount, work.found))
    ForEachMember(work.found, [&](int p) {
      list.push_back(r.bySum[static_cast<std::size_t>(p)]);
      return false;
    });
  // The groups just above are the likeliest to hold a member good enough on
  // the shared layouts.
  std::reverse(list.begin(), list.end());
}

void ExactCross::StoreAbove(Side& side) {
  Relate(side);
  const auto groups = static_cast<std::size_t>(side.groupStart.size()) - 1;
  side.aboveStart.assign(groups, 0);
  side.aboveEnd.assign(groups, 0);
  side.above.clear();
  RowWork& work = *workers_[0];
  for (std::size_t position = 0; position < groups; ++position) {
    GroupsAbove(static_cast<int>(position), work, work.aboveList);
    const auto group = static_cast<std::size_t>(relation_.bySum[position]);
    side.aboveStart[group] = static_cast<int>(side.above.size());
    side.above.insert(side.above.end(), work.aboveList.begin(), work.aboveList.end());
    side.aboveEnd[group] = static_cast<int>(side.above.size());
  }
}

bool ExactCross::Prepare(StrategyContext& ctx, StrategyList first, std::uint64_t rows, StrategyList second,
                         std::uint64_t columns, WorkerPool* pool) {
  words_ = PackedBlockCount(ctx);
  std::vector<std::uint64_t> onlyFirst(static_cast<std::size_t>(words_)),
      onlySecond(static_cast<std::size_t>(words_));
  sharedIndex_.clear();
  sharedRegion_.clear();
  for (int w = 0; w < words_; ++w) {
    const std::uint64_t absentA = MarkedLanes(PackedWord(first->values + 8 * w));
    const std::uint64_t absentB = MarkedLanes(PackedWord(second->values + 8 * w));
    onlyFirst[static_cast<std::size_t>(w)] = ~absentA & absentB;
    onlySecond[static_cast<std::size_t>(w)] = absentA & ~absentB;
    if (const std::uint64_t both = ~absentA & ~absentB) {
      sharedIndex_.push_back(w);
      sharedRegion_.push_back(both);
    }
  }
  sharedWords_ = static_cast<int>(sharedIndex_.size());
  Collect(first, rows, onlyFirst, rows_);
  Collect(second, columns, onlySecond, columns_);
  const std::uint64_t product = std::uint64_t{rows_.members.size()} * columns_.members.size();
  pool_ = pool && pool->Threads() > 1 && product >= ctx.parallelFrom ? pool : nullptr;
  budget_ = &ctx.memory;
  if (!Flatten(rows_) || !Flatten(columns_)) return false;
  MakeWorkers(pool_ ? pool_->Threads() : 1);
  Group(rows_);
  Group(columns_);
  StoreAbove(columns_);
  // The column groups' places in falling order of the sums of their own
  // values: a group above another comes before it.
  const std::size_t columnGroups = columns_.groupStart.size() - 1;
  groupOwnSum_.assign(columnGroups, 0);
  for (std::size_t g = 0; g < columnGroups; ++g) {
    const std::uint64_t* own = GroupOwn(columns_, static_cast<int>(g));
    for (int w = 0; w < columns_.ownWords; ++w) groupOwnSum_[g] += LaneSum(own[w]);
  }
  groupsByOwnSum_.resize(columnGroups);
  for (std::size_t g = 0; g < columnGroups; ++g) groupsByOwnSum_[g] = static_cast<int>(g);
  std::sort(groupsByOwnSum_.begin(), groupsByOwnSum_.end(), [&](int p, int q) {
    const int sp = groupOwnSum_[static_cast<std::size_t>(p)], sq = groupOwnSum_[static_cast<std::size_t>(q)];
    return sp != sq ? sp > sq : p < q;
  });
  groupOwnPlace_.resize(columnGroups);
  for (std::size_t position = 0; position < columnGroups; ++position)
    groupOwnPlace_[static_cast<std::size_t>(groupsByOwnSum_[position])] = static_cast<int>(position);
  sharedShift_.clear();
  AppendLaneShifts(sharedRegion_.data(), sharedRegion_.size(), sharedShift_);
  sharedLanes_ = static_cast<int>(sharedShift_.size());
  const auto shared = static_cast<std::size_t>(sharedWords_);
  columnMin_.assign(shared, ~std::uint64_t{0});
  for (std::size_t c = 0; c < columns; ++c) {
    const std::uint64_t* v = columns_.shared.data() + c * shared;
    for (std::size_t k = 0; k < shared; ++k) columnMin_[k] = LaneMin(columnMin_[k], v[k]);
  }
  for (std::size_t k = 0; k < shared; ++k) columnMin_[k] &= sharedRegion_[k];
  // The questions on columns are asked of their types: a column is at least
  // (or at most) values no row is above exactly when its cut values are.
  TypeColumns();
  const std::size_t types = types_.group.size();
  typeBytes_.resize(types * static_cast<std::size_t>(sharedLanes_));
  for (std::size_t u = 0; u < types; ++u)
    SharedBytes(types_.values.data() + u * shared, typeBytes_.data() + u * static_cast<std::size_t>(sharedLanes_));
  typeIndex_.Build(typeBytes_.data(), static_cast<int>(types), sharedLanes_, pool_, budget_);
  typeWords_ = (types + 63) / 64;
  for (int worker = 0; worker < threads_; ++worker) {
    RowWork& work = Work(worker);
    work.rowBytes.resize(static_cast<std::size_t>(sharedLanes_));
    work.otherBytes.resize(static_cast<std::size_t>(sharedLanes_));
    work.query.resize(static_cast<std::size_t>(sharedLanes_));
    work.xMin.assign(shared, 0);
    work.x.assign(shared, 0);
    work.aboveRows.assign(shared, 0);
    work.aboveColumns.assign(shared, 0);
    work.groupAbove.assign(columns_.groupStart.size() - 1, 0);
  }
  // The rows' groups related, for the marks of the rows above each row.
  Relate(rows_);
  const auto rowGroups = rows_.groupStart.size() - 1;
  positionOf_.resize(rowGroups);
  for (std::size_t position = 0; position < rowGroups; ++position)
    positionOf_[static_cast<std::size_t>(relation_.bySum[position])] = static_cast<int>(position);
  groupSeen_.assign(rowGroups, -1);
  // The rows go in rounds: the threads find the survivors of a round's rows
  // (each row alone, as the classes of its joins decide), then Run makes the
  // joins in the rows' order, so the list is the same for any number of
  // threads. Everything Run needs beyond its rows' work is made here, where
  // a shortage leaves the lists as they were.
  round_ = threads_ > 1 ? 64 * threads_ : 1;
  roundWorker_.resize(2 * static_cast<std::size_t>(round_));
  roundBegin_.resize(2 * static_cast<std::size_t>(round_));
  roundEnd_.resize(2 * static_cast<std::size_t>(round_));
  // Every member of a side covers what its first one does (Flatten).
  covered_.clear();
  ForEachCoverWord(words_, first->coverWords | second->coverWords, [&](int w) { covered_.push_back(w); });
  return true;
}

void ExactCross::SharedBytes(const std::uint64_t* words, std::uint8_t* into) const {
  GatherLanes(words, sharedShift_.data(), sharedShift_.size(), into);
}

void ExactCross::MarkBeatenRows(int from, int to) {
  // The marks of the rows [from, to): the rows above a row are those above
  // its group, which are not kept (they can run to many times the rows).
  // Each group's rows of the range are marked by one thread, into their own
  // words.
  rowBeaten_.resize(static_cast<std::size_t>(to - from) * typeWords_);
  markedFrom_ = from;
  chunkGroups_.clear();
  for (int row = from; row < to; ++row) {
    const auto group = static_cast<std::size_t>(rows_.groupOf[static_cast<std::size_t>(row)]);
    if (groupSeen_[group] == to) continue;
    groupSeen_[group] = to;
    chunkGroups_.push_back(static_cast<int>(group));
  }
  // The last positions have the most groups above them: they go first, so
  // that no thread is left with a long one at the end.
  std::sort(chunkGroups_.begin(), chunkGroups_.end(), [&](int x, int y) {
    return positionOf_[static_cast<std::size_t>(x)] > positionOf_[static_cast<std::size_t>(y)];
  });
  RunItems(pool_, static_cast<int>(chunkGroups_.size()), budget_, [&](int worker, int item) {
    RowWork& work = Work(worker);
    const auto group = static_cast<std::size_t>(chunkGroups_[static_cast<std::size_t>(item)]);
    GroupsAbove(positionOf_[group], work, work.aboveList);
    const auto begin = rows_.groupMembers.begin() + rows_.groupStart[group];
    const auto end = rows_.groupMembers.begin() + rows_.groupStart[group + 1];
    for (auto m = std::lower_bound(begin, end, from); m != end && *m < to; ++m)
      MarkBeatenTypes(*m, work.aboveList, rowBeaten_.data() + static_cast<std::size_t>(*m - from) * typeWords_, work);
  });
}

void ExactCross::MarkBeatenTypes(int row, const Vector<int>& above, std::uint64_t* beaten, RowWork& work) const {
  std::fill(beaten, beaten + typeWords_, 0);
  const auto shared = static_cast<std::size_t>(sharedWords_);
  const std::uint64_t* a = rows_.shared.data() + static_cast<std::size_t>(row) * shared;
  // Every join of the row is at least xMin: a row that is not cannot beat any.
  for (std::size_t k = 0; k < shared; ++k) work.xMin[k] = LaneMin(a[k], columnMin_[k]);
  SharedBytes(a, work.rowBytes.data());
  const int types = static_cast<int>(types_.group.size());
  // Words of `beaten` with every type marked: when all are, no other row
  // can add a mark.
  const std::uint64_t lastFull = types % 64 ? (std::uint64_t{1} << (types % 64)) - 1 : ~std::uint64_t{0};
  const auto full = [&](int w) {
    return static_cast<std::size_t>(w) + 1 == typeWords_ ? lastFull : ~std::uint64_t{0};
  };
  std::size_t fullWords = 0;
  for (const int g : above) {
    if (!AllAtLeast(rows_.groupSharedMax.data() + static_cast<std::size_t>(g) * shared, work.xMin.data(),
                    sharedWords_))
      continue;
    for (int m = rows_.groupStart[static_cast<std::size_t>(g)];
         m < rows_.groupStart[static_cast<std::size_t>(g) + 1]; ++m) {
      const int i = rows_.groupMembers[static_cast<std::size_t>(m)];
      const std::uint64_t* other = rows_.shared.data() + static_cast<std::size_t>(i) * shared;
      if (!AllAtLeast(other, work.xMin.data(), sharedWords_)) continue;
      // The other row is at least min(a, b) where it is at least a; where
      // it is below a, b must be at most the other row.
      SharedBytes(other, work.otherBytes.data());
      for (int l = 0; l < sharedLanes_; ++l) {
        const auto ul = static_cast<std::size_t>(l);
        work.query[ul] = work.otherBytes[ul] < work.rowBytes[ul] ? work.otherBytes[ul] : 0x7F;
      }
      typeIndex_.All(types, work.columnSet);
      if (!typeIndex_.KeepAtMost(work.query.data(), 0, sharedLanes_, work.columnSet)) continue;
      for (int w = work.columnSet.lo; w < work.columnSet.hi; ++w) {
        std::uint64_t& word = beaten[w];
        if (word == full(w)) continue;
        word |= work.columnSet.words[static_cast<std::size_t>(w)];
        fullWords += word == full(w);
      }
      if (fullWords == typeWords_) return;
    }
  }
}

void ExactCross::EqualInGroup(const Side& side, int member, const std::uint64_t* x, Vector<int>& equal,
                              std::uint64_t* aboveLanes) const {
  const int group = side.groupOf[static_cast<std::size_t>(member)];
  const auto shared = static_cast<std::size_t>(sharedWords_);
  equal.clear();
  for (int k = 0; k < sharedWords_; ++k) aboveLanes[k] = 0;
  for (int m = side.groupStart[static_cast<std::size_t>(group)];
       m < side.groupStart[static_cast<std::size_t>(group) + 1]; ++m) {
    const int i = side.groupMembers[static_cast<std::size_t>(m)];
    const std::uint64_t* v = side.shared.data() + static_cast<std::size_t>(i) * shared;
    if (!AllAtLeast(v, x, sharedWords_)) continue;
    equal.push_back(i);
    for (int k = 0; k < sharedWords_; ++k) aboveLanes[k] |= LanesAbove(v[k], x[k]);
  }
}

void ExactCross::TypeColumns() {
  const auto shared = static_cast<std::size_t>(sharedWords_);
  const std::size_t rows = rows_.members.size(), columns = columns_.members.size();
  ColumnTypes& t = types_;
  t.group.clear();
  t.values.clear();
  t.typeOf.resize(columns);
  if (rows < kTypedRows) {
    // Too few rows to repay the sorting: every column a type of its own.
    t.group.assign(columns_.groupOf.begin(), columns_.groupOf.end());
    t.values.assign(columns_.shared.begin(), columns_.shared.end());
    for (std::size_t c = 0; c < columns; ++c) t.typeOf[c] = static_cast<int>(c);
    t.start.resize(columns + 1);
    for (std::size_t c = 0; c <= columns; ++c) t.start[c] = static_cast<int>(c);
    t.members.assign(t.typeOf.begin(), t.typeOf.end());
    return;
  }
  // No row is above the rows' lane maxima: a column's joins are those of its
  // values cut down to them.
  Vector<std::uint64_t>& top = rowMax_;
  top.assign(shared, 0);
  for (std::size_t r = 0; r < rows; ++r)
    for (std::size_t k = 0; k < shared; ++k) top[k] = LaneMax(top[k], rows_.shared[r * shared + k]);
  std::size_t slots = 16;
  while (slots < 2 * columns) slots *= 2;
  Vector<std::uint64_t>& hashes = typeHash_;
  hashes.clear();
  order_.assign(slots, -1);  // slot -> type
  Vector<std::uint64_t>& cut = typeCut_;
  cut.resize(shared);
  for (std::size_t c = 0; c < columns; ++c) {
    const std::uint64_t* b = columns_.shared.data() + c * shared;
    for (std::size_t k = 0; k < shared; ++k) cut[k] = LaneMin(top[k], b[k]);
    const int group = columns_.groupOf[c];
    const std::uint64_t hash = HashWords(static_cast<std::uint64_t>(group), cut.data(), shared);
    std::size_t at = static_cast<std::size_t>(hash) & (slots - 1);
    int type = -1;
    for (; order_[at] >= 0; at = (at + 1) & (slots - 1)) {
      const auto u = static_cast<std::size_t>(order_[at]);
      if (hashes[u] == hash && t.group[u] == group && SameWords(cut.data(), t.values.data() + u * shared, shared)) {
        type = order_[at];
        break;
      }
    }
    if (type < 0) {
      type = static_cast<int>(t.group.size());
      order_[at] = type;
      t.group.push_back(group);
      hashes.push_back(hash);
      t.values.insert(t.values.end(), cut.begin(), cut.end());
    }
    t.typeOf[c] = type;
  }
  BucketItems(t.typeOf, t.group.size(), t.start, t.members);
}

void ExactCross::AddClass(RowWork& work, int group, const std::uint64_t* x) const {
  const auto shared = static_cast<std::size_t>(sharedWords_);
  const std::uint64_t hash = HashWords(static_cast<std::uint64_t>(group), x, shared);
  std::size_t slots = work.slot.size();
  std::size_t at = static_cast<std::size_t>(hash) & (slots - 1);
  for (; work.slot[at] >= 0; at = (at + 1) & (slots - 1)) {
    const auto k = static_cast<std::size_t>(work.slot[at]);
    if (work.classHash[k] == hash && work.classGroup[k] == group &&
        SameWords(x, work.classValues.data() + k * shared, shared))
      return;
  }
  work.slot[at] = static_cast<int>(work.classGroup.size());
  work.classGroup.push_back(group);
  work.classHash.push_back(hash);
  work.classValues.insert(work.classValues.end(), x, x + shared);
  int sum = 0;
  for (std::size_t k = 0; k < shared; ++k) sum += LaneSum(x[k]);
  work.classSum.push_back(sum);
  if (2 * work.classGroup.size() < slots) return;
  // Half full: twice the slots, the classes entered again.
  slots *= 2;
  work.slot.assign(slots, -1);
  for (std::size_t k = 0; k < work.classHash.size(); ++k) {
    std::size_t to = static_cast<std::size_t>(work.classHash[k]) & (slots - 1);
    while (work.slot[to] >= 0) to = (to + 1) & (slots - 1);
    work.slot[to] = static_cast<int>(k);
  }
}

void ExactCross::ClassifyColumns(int row, RowWork& work) const {
  const auto shared = static_cast<std::size_t>(sharedWords_);
  const std::uint64_t* a = rows_.shared.data() + static_cast<std::size_t>(row) * shared;
  const std::uint64_t* beaten = RowBeaten(row);
  // The joins' shared values, and a class per distinct (group, values), of
  // the column types not beaten from a row above: a class holding a beaten
  // one never survives (the join beating it beats every equal join), so the
  // beaten columns are met again only by the classes that may survive.
  // Room for as many classes as the last row had, to begin with.
  std::size_t slots = 64;
  while (slots < 2 * work.classGroup.size()) slots *= 2;
  work.slot.assign(slots, -1);
  work.classValues.clear();
  work.classGroup.clear();
  work.classHash.clear();
  work.classSum.clear();
  std::uint64_t* x = work.x.data();
  // The columns of one type make equal joins with every row: one class.
  const ColumnTypes& t = types_;
  for (std::size_t type = 0; type < t.group.size(); ++type) {
    if (beaten[type / 64] >> (type % 64) & 1) continue;
    const std::uint64_t* b = t.values.data() + type * shared;
    for (std::size_t k = 0; k < shared; ++k) x[k] = LaneMin(a[k], b[k]);
    AddClass(work, t.group[type], x);
  }
}

void ExactCross::MarkCoveredClasses(RowWork& work) const {
  const auto shared = static_cast<std::size_t>(sharedWords_);
  const std::size_t classCount = work.classGroup.size();
  // A class covering another is at least it on the shared layouts, so its
  // sum is not smaller; with an equal sum it has the same values and its
  // group is above the other's, with a larger sum of its own values. So in
  // this order every class comes after those covering it.
  // Counted out by group in falling order of own sums, then by falling sum
  // keeping that order.
  Vector<int>& rank = work.classRank;
  rank.resize(classCount);
  int low = 0, high = 0;
  for (std::size_t k = 0; k < classCount; ++k) {
    rank[k] = groupOwnPlace_[static_cast<std::size_t>(work.classGroup[k])];
    const int sum = work.classSum[k];
    low = k == 0 || sum < low ? sum : low;
    high = k == 0 || sum > high ? sum : high;
  }
  BucketItems(rank, groupOwnPlace_.size(), work.rankStart, work.byOwnSum);
  for (std::size_t k = 0; k < classCount; ++k) rank[k] = high - work.classSum[k];
  BucketItems(rank, static_cast<std::size_t>(high - low) + 1, work.rankStart, work.classOrder, &work.byOwnSum);
  const Vector<int>& order = work.classOrder;
  // A covered class is covered by one that is not (the groups above a
  // group's group above are above it too): only those are kept, per group,
  // to be tried.
  work.uncoveredHead.assign(columns_.groupStart.size() - 1, -1);
  work.nextUncovered.resize(classCount);
  work.classCovered.assign(classCount, 0);
  for (const int k : order) {
    const auto uk = static_cast<std::size_t>(k);
    const std::uint64_t* x = work.classValues.data() + uk * shared;
    const int group = work.classGroup[uk];
    const auto coveredFrom = [&](int g) {
      for (int j = work.uncoveredHead[static_cast<std::size_t>(g)]; j >= 0;
           j = work.nextUncovered[static_cast<std::size_t>(j)])
        if (AllAtLeast(work.classValues.data() + static_cast<std::size_t>(j) * shared, x, sharedWords_)) return true;
      return false;
    };
    bool covered = coveredFrom(group);
    for (int i = columns_.aboveStart[static_cast<std::size_t>(group)];
         i < columns_.aboveEnd[static_cast<std::size_t>(group)] && !covered; ++i)
      covered = coveredFrom(columns_.above[static_cast<std::size_t>(i)]);
    if (covered) {
      work.classCovered[uk] = 1;
    } else {
      work.nextUncovered[uk] = work.uncoveredHead[static_cast<std::size_t>(group)];
      work.uncoveredHead[static_cast<std::size_t>(group)] = k;
    }
  }
}

bool ExactCross::ClassMembers(int row, int k, RowWork& work) const {
  const auto shared = static_cast<std::size_t>(sharedWords_);
  const auto uk = static_cast<std::size_t>(k);
  const std::uint64_t* a = rows_.shared.data() + static_cast<std::size_t>(row) * shared;
  const std::uint64_t* x = work.classValues.data() + uk * shared;
  const int group = work.classGroup[uk];
  // A join with the row is at least X on the shared layouts exactly when
  // its column is (the row is at least X there): those columns are the
  // class's members, or make a better join when they are of a group above
  // or, in the same group, give other values.
  SharedBytes(x, work.query.data());
  typeIndex_.All(static_cast<int>(types_.group.size()), work.columnSet);
  typeIndex_.KeepAtLeast(work.query.data(), 0, sharedLanes_, work.columnSet);
  for (int i = columns_.aboveStart[static_cast<std::size_t>(group)];
       i < columns_.aboveEnd[static_cast<std::size_t>(group)]; ++i)
    work.groupAbove[static_cast<std::size_t>(columns_.above[static_cast<std::size_t>(i)])] = 1;
  work.members.clear();
  int typesIn = 0;
  const bool covered = ForEachMember(work.columnSet, [&](int type) {
    const auto u = static_cast<std::size_t>(type);
    const int g = types_.group[u];
    if (work.groupAbove[static_cast<std::size_t>(g)]) return true;
    if (g != group) return false;
    const std::uint64_t* b = types_.values.data() + u * shared;
    for (std::size_t w = 0; w < shared; ++w)
      if (LaneMin(a[w], b[w]) != x[w]) return true;
    work.members.insert(work.members.end(), types_.members.begin() + types_.start[u],
                        types_.members.begin() + types_.start[u + 1]);
    ++typesIn;
    return false;
  });
  if (typesIn > 1) std::sort(work.members.begin(), work.members.end());
  for (int i = columns_.aboveStart[static_cast<std::size_t>(group)];
       i < columns_.aboveEnd[static_cast<std::size_t>(group)]; ++i)
    work.groupAbove[static_cast<std::size_t>(columns_.above[static_cast<std::size_t>(i)])] = 0;
  return !covered;
}

int ExactCross::ClassSurvivor(int row, int k, RowWork& work) const {
  const auto shared = static_cast<std::size_t>(sharedWords_);
  const auto uk = static_cast<std::size_t>(k);
  const std::uint64_t* x = work.classValues.data() + uk * shared;
  // A better join of this row with a column of the class's group or of a
  // group above it: its values with the row are at least these (and, in
  // the same group, different). The classes in hand are tried first, then
  // every column.
  if (work.classCovered[uk] || !ClassMembers(row, k, work)) return -1;
  // A better join from a row above this one.
  const int type = types_.typeOf[static_cast<std::size_t>(work.members.front())];
  if (RowBeaten(row)[type / 64] >> (type % 64) & 1) return -1;
  // The columns at least X are the class's own: a better join comes from a
  // row and a column both above X on some shared layout.
  EqualInGroup(rows_, row, x, work.equalRows, work.aboveRows.data());
  for (std::size_t k2 = 0; k2 < shared; ++k2) work.aboveColumns[k2] = 0;
  for (const int member : work.members) {
    const std::uint64_t* c = columns_.shared.data() + static_cast<std::size_t>(member) * shared;
    for (std::size_t k2 = 0; k2 < shared; ++k2) work.aboveColumns[k2] |= LanesAbove(c[k2], x[k2]);
  }
  for (std::size_t k2 = 0; k2 < shared; ++k2)
    if (work.aboveRows[k2] & work.aboveColumns[k2]) return -1;
  // Every pair of the two sets joins to X: the one with the fewest switches,
  // then crossings, then the first made is kept.
  auto key = [&](int r, int c) {
    const std::uint16_t sw =
        Sum16(rows_.switches[static_cast<std::size_t>(r)], columns_.switches[static_cast<std::size_t>(c)]);
    const std::uint16_t cr =
        Sum16(rows_.crossings[static_cast<std::size_t>(r)], columns_.crossings[static_cast<std::size_t>(c)]);
    return (static_cast<std::uint32_t>(sw) << 16) | cr;
  };
  int bestRow = -1, bestColumn = -1;
  std::uint32_t bestKey = 0;
  for (int r : work.equalRows)
    for (const int c : work.members) {
      const std::uint32_t pairKey = key(r, c);
      if (bestRow < 0 || pairKey < bestKey ||
          (pairKey == bestKey && (r < bestRow || (r == bestRow && c < bestColumn)))) {
        bestRow = r;
        bestColumn = c;
        bestKey = pairKey;
      }
    }
  return bestRow == row ? bestColumn : -1;
}

void ExactCross::RowSurvivors(int row, RowWork& work, Vector<int>& into) const {
  ClassifyColumns(row, work);
  MarkCoveredClasses(work);
  const auto from = static_cast<std::ptrdiff_t>(into.size());
  for (std::size_t k = 0; k < work.classGroup.size(); ++k)
    if (const int column = ClassSurvivor(row, static_cast<int>(k), work); column >= 0) into.push_back(column);
  std::sort(into.begin() + from, into.end());
}

void ExactCross::StartRound(int start, int& marked, int stretch, std::optional<ItemsInFlight>& flight) {
  const int rows = static_cast<int>(rows_.members.size());
  const int count = std::min(round_, rows - start);
  const int parity = start / round_ % 2;
  for (int worker = 0; worker < threads_; ++worker) Work(worker).survivors[parity].clear();
  if (start == marked) {
    marked = std::min(rows, start + stretch);
    MarkBeatenRows(start, marked);
  }
  flight.emplace(pool_, count, budget_, [this, start, parity](int worker, int item) {
    RowWork& work = Work(worker);
    const auto u = static_cast<std::size_t>(parity * round_ + item);
    Vector<int>& into = work.survivors[parity];
    roundWorker_[u] = worker;
    roundBegin_[u] = static_cast<int>(into.size());
    RowSurvivors(start + item, work, into);
    roundEnd_[u] = static_cast<int>(into.size());
  });
}

StrategyList ExactCross::Run(StrategyContext& ctx, StrategyList& first, StrategyList& second, JoinScratch& join,
                             std::uint64_t& joins, CrossProgress* progress) {
  ClearJoin(ctx, join);
  StrategyList acc = nullptr;
  std::uint64_t counter = 0;
  const int rows = static_cast<int>(rows_.members.size());
  const int columns = static_cast<int>(columns_.members.size());
  // The rows go in rounds (see Prepare).
  const int round = round_;
  // The rows' marks are made a stretch of rounds at a time, a bounded room.
  const int stretch = static_cast<int>(
      std::max<std::size_t>(1, ctx.markWords / std::max<std::size_t>(1, typeWords_) / static_cast<std::size_t>(round)) *
      static_cast<std::size_t>(round));
  int marked = 0;  // rows whose marks were made
  std::optional<ItemsInFlight> flight;
  const auto start = [&](int from) {
    try {
      StartRound(from, marked, stretch, flight);
    } catch (const std::bad_alloc&) {
      ctx.memory.SetOk(false);
    }
  };
  const auto finish = [&] {
    try {
      if (flight) flight->Finish();
    } catch (const std::bad_alloc&) {
      ctx.memory.SetOk(false);
    }
    flight.reset();
  };
  if (ctx.memory.Ok()) start(0);
  finish();
  for (int begin = 0; begin < rows; begin += round) {
    const int count = std::min(round, rows - begin);
    const int parity = begin / round % 2;
    // The threads find the next round's survivors while this one's joins
    // are made; meanwhile the records are made under the budget's lock, as
    // the threads may ask it for scratch.
    if (ctx.memory.Ok() && begin + round < rows) start(begin + round);
    const bool overlapped = flight && pool_;
    for (int item = 0; item < count; ++item) {
      if (progress) progress->RowStarted(++counter);
      joins += static_cast<std::uint64_t>(columns);
      {
        const auto lock = overlapped ? ctx.memory.LockOutScratch() : std::unique_lock<std::mutex>();
        // Once the guard is down the analysis is abandoned: the row's joins
        // are only counted.
        if (ctx.memory.Ok()) {
          const Strategy& a = *first;
          const auto u = static_cast<std::size_t>(parity * round + item);
          const Vector<int>& survivors = workers_[static_cast<std::size_t>(roundWorker_[u])]->survivors[parity];
          for (int i = roundBegin_[u]; i < roundEnd_[u] && ctx.memory.Ok(); ++i) {
            const Strategy& b = *columns_.members[static_cast<std::size_t>(survivors[static_cast<std::size_t>(i)])];
            PrependJoin(ctx, a, b, covered_, join, acc);
          }
        }
        DeleteFirstStrategy(ctx, first);
      }
      if (progress) progress->RowDone();
    }
    finish();
  }
  ReleaseStrategyList(ctx, second);
  return acc;
}

namespace {

// The list's length, and whether all its strategies have packed values:
// one walk for both, as a long list's records lie all over memory.
std::uint64_t LengthAndPacked(StrategyList list, bool& packed) {
  std::uint64_t length = 0;
  for (; list; list = list->next) {
    ++length;
    packed = packed && list->packedClean;
  }
  return length;
}

// Whether the strategies of each list cover the same layouts as the rest of
// their list, and no layout is covered by both lists.
bool CoverDisjointLayouts(StrategyContext& ctx, StrategyList first, StrategyList second) {
  const int words = PackedBlockCount(ctx);
  auto sameCover = [&](StrategyList list) {
    for (const Strategy* s = list->next; s; s = s->next)
      if (!SameCover(words, *s, *list)) return false;
    return true;
  };
  bool shared = false;
  ForEachCoverWord(words, first->coverWords & second->coverWords, [&](int w) {
    shared = shared || (~PackedWord(first->values + 8 * w) & ~PackedWord(second->values + 8 * w) & kHighLanes) != 0;
  });
  return !shared && sameCover(first) && sameCover(second);
}

// The cross product of lists over disjoint layouts, neither holding two
// strategies of which one covers the other. A join of a and b is then
// covered by a join of a' and b' only when a' covers a and b' covers b on
// their own layouts, that is never: every join survives, in the order the
// walk makes them.
StrategyList DisjointCross(StrategyContext& ctx, CombineScratch& scratch, StrategyList& first, StrategyList& second,
                           std::uint64_t columns, CrossProgress* progress) {
  JoinScratch& join = scratch.cross.join;
  CoveredWords(ctx, first, second, scratch.cross.coveredWords);
  ClearJoin(ctx, join);
  StrategyList acc = nullptr;
  std::uint64_t counter = 0;
  while (first) {
    if (progress) progress->RowStarted(++counter);
    scratch.joins += columns;
    for (const Strategy* b = second; b && ctx.memory.Ok(); b = b->next)
      PrependJoin(ctx, *first, *b, scratch.cross.coveredWords, join, acc);
    DeleteFirstStrategy(ctx, first);
    if (progress) progress->RowDone();
  }
  ReleaseStrategyList(ctx, second);
  return acc;
}

// The cross product by the list walk: every join is made (in the values
// of the scratch) and tested against the accumulated list. The caller has
// started the cover cache for the columns.
StrategyList WalkCross(StrategyContext& ctx, CombineScratch& scratch, StrategyList& first, StrategyList& second,
                       std::uint64_t columns, CrossProgress* progress) {
  CoverCache& covers = scratch.cross.covers;
  std::uint8_t* values = scratch.cross.join.values;
  StrategyList acc = nullptr;
  std::uint64_t counter = 0;
  Strategy candidate{};
  candidate.values = values;
  candidate.blockSums = scratch.cross.join.blockSums;
  candidate.packedClean = 1;
  const mem::ScratchVector<int>& covered = scratch.cross.coveredWords;
  CoveredWords(ctx, first, second, scratch.cross.coveredWords);
  ClearJoin(ctx, scratch.cross.join);
  while (first) {
    if (progress) progress->RowStarted(++counter);
    if (!ctx.memory.Ok()) {
      // The analysis is abandoned: the row's joins are only counted.
      scratch.joins += columns;
      DeleteFirstStrategy(ctx, first);
      if (progress) progress->RowDone();
      continue;
    }
    int column = 0;
    for (Strategy* other = second; other; other = other->next, ++column) {
      ++scratch.joins;
      if (first->packedClean && other->packedClean) {
        // The join's values and the block sums the comparisons read.
        MergeOnWords(*first, *other, covered, scratch.cross.join);
        candidate.crossings = Sum16(first->crossings, other->crossings);
        candidate.switches = Sum16(first->switches, other->switches);
        // Every join of the two lists, like the candidate, is absent outside
        // the covered words.
        Strategy* cover = covers.Find(ctx, column, candidate, covered);
        if (!cover) cover = DropCovered(ctx, covers, acc, candidate, covered);
        if (cover) {
          covers.Remember(column, cover);
          continue;
        }
        if (Strategy* joined = JoinFromScratch(ctx, *first, *other, scratch.cross.join)) {
          joined->next = acc;
          acc = joined;
        }
      } else if (Strategy* joined = JoinStrategies(ctx, *first, *other)) {
        // The plain path removes strategies behind the cache's back. (The
        // cache has room for the columns already: this cannot throw.)
        covers.Start(static_cast<int>(columns));
        StrategyList single = joined;
        acc = UniteStrategyLists(ctx, scratch, acc, single);
      }
    }
    DeleteFirstStrategy(ctx, first);
    if (progress) progress->RowDone();
  }
  ReleaseStrategyList(ctx, second);
  return acc;
}

}  // namespace

// The accumulated list never holds two strategies of which one covers the
// other: every join enters it only after removing what it covers, and only
// if nothing covers it. In such a list a join that is covered covers nothing
// itself (else the strategy it covers would be covered too), so whether a
// join survives, and what it removes, does not depend on the order of the
// tests. That lets a join be tested before it is built, and lets the cache
// of recent covering strategies be tried first.
constexpr std::uint32_t kExactFrom = 64;  // joins from which preparing the lists pays
StrategyList CrossStrategyLists(StrategyContext& ctx, CombineScratch& scratch, StrategyList& first, StrategyList& second,
                                CrossProgress* progress, bool antichains) {
  scratch.Bind(ctx.memory);
  if (!ctx.memory.Ok()) {
    ReleaseStrategyList(ctx, first);
    ReleaseStrategyList(ctx, second);
    return nullptr;
  }
  if (!second || !first) {
    StrategyList result = second ? second : first;
    first = nullptr;
    second = nullptr;
    return result;
  }
  bool packed = true;
  const std::uint64_t rows = LengthAndPacked(first, packed), columns = LengthAndPacked(second, packed);
  if (progress) progress->Started(rows, columns);
  // Small products are cheaper walked than prepared.
  CrossScratch& cross = scratch.cross;
  bool exact = false, disjoint = false;
  try {
    disjoint = antichains && packed && CoverDisjointLayouts(ctx, first, second);
    exact = !disjoint && rows * columns >= kExactFrom && packed &&
            cross.exact.Prepare(ctx, first, rows, second, columns, scratch.Pool(ctx.threads));
    if (!exact && !disjoint) cross.covers.Start(static_cast<int>(columns));
  } catch (const std::bad_alloc&) {
    // The scratch could not grow; the lists are as they were.
    ctx.memory.SetOk(false);
  }
  StrategyList acc = nullptr;
  if (!ctx.memory.Ok()) {
    ReleaseStrategyList(ctx, first);
    ReleaseStrategyList(ctx, second);
  } else if (disjoint) {
    acc = DisjointCross(ctx, scratch, first, second, columns, progress);
  } else if (exact) {
    acc = cross.exact.Run(ctx, first, second, cross.join, scratch.joins, progress);
  } else {
    acc = WalkCross(ctx, scratch, first, second, columns, progress);
  }
  if (!ctx.memory.Ok()) ReleaseStrategyList(ctx, acc);
  scratch.TrimCapacity(ctx.keptScratch);
  if (progress) progress->Finished();
  return acc;
}
