#include "strategy/cross.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "strategy/combine.h"
#include "strategy/packed.h"

namespace {

std::uint16_t Sum16(std::uint16_t a, std::uint16_t b) { return static_cast<std::uint16_t>(a + b); }

// The join's values (its block sums are left to the caller that needs them).
void MergePackedValues(StrategyContext& ctx, const Strategy& a, const Strategy& b, Strategy& into) {
  const int bytes = PackedValueBytes(ctx);
  for (int i = 0; i < bytes; ++i) {
    const std::uint8_t x = a.values[i], y = b.values[i];
    into.values[i] = x < y ? x : y;  // kAbsent is above every trick count
  }
}

// The join of two strategies with packed values: its values are given, so
// its layout list waits for first use.
Strategy* JoinWithValues(StrategyContext& ctx, const Strategy& first, const Strategy& second,
                         const std::uint8_t* values) {
  PlayTreeNode* tree = JoinPlayTrees(ctx, SharePlayTree(first.tree), SharePlayTree(second.tree));
  StrategyList none = nullptr;
  return NewStrategyFromValues(ctx, '?', tree, Sum16(first.crossings, second.crossings),
                               Sum16(first.switches, second.switches), none, values);
}

// DropDominated that tells which strategy covered the candidate and keeps
// the cache clear of the strategies it removes.
Strategy* DropCovered(StrategyContext& ctx, CoverCache& covers, StrategyList& list, const Strategy& candidate) {
  Strategy* before = nullptr;
  Strategy* current = list;
  while (current) {
    const char c = CompareStrategyRecords(ctx, *current, candidate);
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

bool ExactCross::Flatten(StrategyList list, const std::vector<std::uint64_t>& ownRegion,
                         Side& side) {
  side.members.clear();
  side.own.clear();
  side.shared.clear();
  side.switches.clear();
  side.crossings.clear();
  std::vector<int> ownIndex;
  for (int w = 0; w < words_; ++w)
    if (ownRegion[static_cast<std::size_t>(w)]) ownIndex.push_back(w);
  side.ownWords = static_cast<int>(ownIndex.size());
  side.ownLanes.clear();
  for (int w : ownIndex) side.ownLanes.push_back(ownRegion[static_cast<std::size_t>(w)]);
  const Strategy& reference = *list;
  for (Strategy* s = list; s; s = s->next) {
    if (!s->packedClean) return false;
    for (int w = 0; w < words_; ++w)
      if ((PackedWord(s->values + 8 * w) ^ PackedWord(reference.values + 8 * w)) & kHighLanes)
        return false;
    for (int w : ownIndex)
      side.own.push_back(PackedWord(s->values + 8 * w) & ownRegion[static_cast<std::size_t>(w)]);
    for (int k = 0; k < sharedWords_; ++k) {
      const int w = sharedIndex_[static_cast<std::size_t>(k)];
      side.shared.push_back(PackedWord(s->values + 8 * w) &
                            sharedRegion_[static_cast<std::size_t>(k)]);
    }
    side.members.push_back(s);
    side.switches.push_back(s->switches);
    side.crossings.push_back(s->crossings);
  }
  return true;
}

void ExactCross::Group(Side& side) {
  const int n = static_cast<int>(side.members.size());
  const int words = side.ownWords;
  // Members in order of their own values, equal ones by position.
  order_.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) order_[static_cast<std::size_t>(i)] = i;
  std::stable_sort(order_.begin(), order_.end(), [&](int x, int y) {
    return std::lexicographical_compare(side.Own(x), side.Own(x) + words, side.Own(y),
                                        side.Own(y) + words);
  });
  side.groupOf.assign(static_cast<std::size_t>(n), 0);
  side.groupStart.clear();
  side.groupMembers.clear();
  for (int k = 0; k < n; ++k) {
    const int i = order_[static_cast<std::size_t>(k)];
    if (k == 0 || !std::equal(side.Own(i), side.Own(i) + words,
                              side.Own(order_[static_cast<std::size_t>(k - 1)])))
      side.groupStart.push_back(k);
    side.groupOf[static_cast<std::size_t>(i)] = static_cast<int>(side.groupStart.size()) - 1;
    side.groupMembers.push_back(i);
  }
  const int groups = static_cast<int>(side.groupStart.size());
  side.groupStart.push_back(n);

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

void ExactCross::RelateGroups(const Side& side,
                              const std::function<void(int, const Vector<int>&)>& visit) {
  const int groups = static_cast<int>(side.groupStart.size()) - 1;
  const int words = side.ownWords;
  // Groups related on the own layouts: only a group with a larger sum there
  // can be at least as good as another (equal sums would mean equal values).
  Vector<int>& bySum = order_;
  bySum.resize(static_cast<std::size_t>(groups));
  sums_.assign(static_cast<std::size_t>(groups), 0);
  for (int g = 0; g < groups; ++g) {
    bySum[static_cast<std::size_t>(g)] = g;
    const std::uint64_t* v = GroupOwn(side, g);
    for (int k = 0; k < words; ++k) sums_[static_cast<std::size_t>(g)] += LaneSum(v[k]);
  }
  std::stable_sort(bySum.begin(), bySum.end(), [&](int x, int y) {
    return sums_[static_cast<std::size_t>(x)] > sums_[static_cast<std::size_t>(y)];
  });
  // The own values lane by lane, groups in falling order of their sums.
  lanes_.clear();
  for (int g : bySum) {
    const std::uint64_t* v = GroupOwn(side, g);
    for (int k = 0; k < words; ++k)
      for (int lane = 0; lane < 8; ++lane)
        if (side.ownLanes[static_cast<std::size_t>(k)] >> (8 * lane) & 0xFF)
          lanes_.push_back(static_cast<std::uint8_t>(v[k] >> (8 * lane)));
  }
  const int laneCount = groups ? static_cast<int>(lanes_.size()) / groups : 0;
  index_.Build(lanes_.data(), groups, laneCount);
  // Each group's groups above it, nearest first: the groups just above are
  // the likeliest to hold a member good enough on the shared layouts.
  Vector<int>& list = aboveList_;
  int larger = 0;  // groups with a larger sum than the one at `position`
  for (int position = 0; position < groups; ++position) {
    const int y = bySum[static_cast<std::size_t>(position)];
    if (position > 0 &&
        sums_[static_cast<std::size_t>(bySum[static_cast<std::size_t>(position - 1)])] >
            sums_[static_cast<std::size_t>(y)])
      larger = position;
    list.clear();
    const std::uint8_t* query =
        lanes_.data() + static_cast<std::size_t>(position) * static_cast<std::size_t>(laneCount);
    index_.All(larger, found_);
    if (larger && index_.KeepAtLeast(query, 0, laneCount, found_))
      ForEachMember(found_, [&](int p) {
        list.push_back(bySum[static_cast<std::size_t>(p)]);
        return false;
      });
    std::reverse(list.begin(), list.end());
    visit(y, list);
  }
}

void ExactCross::StoreAbove(Side& side) {
  const auto groups = static_cast<std::size_t>(side.groupStart.size()) - 1;
  // The lists come in order of the groups' sums: each stays where it comes.
  side.aboveStart.assign(groups, 0);
  side.aboveEnd.assign(groups, 0);
  side.above.clear();
  RelateGroups(side, [&](int group, const Vector<int>& list) {
    side.aboveStart[static_cast<std::size_t>(group)] = static_cast<int>(side.above.size());
    side.above.insert(side.above.end(), list.begin(), list.end());
    side.aboveEnd[static_cast<std::size_t>(group)] = static_cast<int>(side.above.size());
  });
}

bool ExactCross::Prepare(StrategyContext& ctx, StrategyList first, StrategyList second) {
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
  if (!Flatten(first, onlyFirst, rows_) || !Flatten(second, onlySecond, columns_)) return false;
  Group(rows_);
  Group(columns_);
  StoreAbove(columns_);
  sharedLanes_ = 0;
  for (std::uint64_t region : sharedRegion_)
    for (int lane = 0; lane < 8; ++lane) sharedLanes_ += (region >> (8 * lane) & 0xFF) != 0;
  const auto columns = columns_.members.size();
  const auto shared = static_cast<std::size_t>(sharedWords_);
  columnBytes_.resize(columns * static_cast<std::size_t>(sharedLanes_));
  columnMin_.assign(shared, ~std::uint64_t{0});
  for (std::size_t c = 0; c < columns; ++c) {
    const std::uint64_t* v = columns_.shared.data() + c * shared;
    SharedBytes(v, columnBytes_.data() + c * static_cast<std::size_t>(sharedLanes_));
    for (std::size_t k = 0; k < shared; ++k) columnMin_[k] = LaneMin(columnMin_[k], v[k]);
  }
  for (std::size_t k = 0; k < shared; ++k) columnMin_[k] &= sharedRegion_[k];
  columnIndex_.Build(columnBytes_.data(), static_cast<int>(columns), sharedLanes_);
  rowBytes_.resize(static_cast<std::size_t>(sharedLanes_));
  otherBytes_.resize(static_cast<std::size_t>(sharedLanes_));
  query_.resize(static_cast<std::size_t>(sharedLanes_));
  xMin_.assign(shared, 0);
  columnWords_ = (columns + 63) / 64;
  x_.assign(static_cast<std::size_t>(sharedWords_), 0);
  aboveRows_.assign(static_cast<std::size_t>(sharedWords_), 0);
  aboveColumns_.assign(static_cast<std::size_t>(sharedWords_), 0);
  MarkBeatenRows();
  return true;
}

void ExactCross::SharedBytes(const std::uint64_t* words, std::uint8_t* into) const {
  for (int k = 0; k < sharedWords_; ++k) {
    const std::uint64_t region = sharedRegion_[static_cast<std::size_t>(k)];
    for (int lane = 0; lane < 8; ++lane)
      if (region >> (8 * lane) & 0xFF) *into++ = static_cast<std::uint8_t>(words[k] >> (8 * lane));
  }
}

void ExactCross::MarkBeatenRows() {
  // Every row's marks, kept: the rows above a row are those above its
  // group, which are not kept (they can run to many times the rows).
  rowBeaten_.assign(rows_.members.size() * columnWords_, 0);
  RelateGroups(rows_, [&](int group, const Vector<int>& above) {
    for (int m = rows_.groupStart[static_cast<std::size_t>(group)];
         m < rows_.groupStart[static_cast<std::size_t>(group) + 1]; ++m) {
      const int row = rows_.groupMembers[static_cast<std::size_t>(m)];
      MarkBeatenColumns(row, above,
                        rowBeaten_.data() + static_cast<std::size_t>(row) * columnWords_);
    }
  });
}

void ExactCross::MarkBeatenColumns(int row, const Vector<int>& above, std::uint64_t* beaten) {
  std::fill(beaten, beaten + columnWords_, 0);
  const auto shared = static_cast<std::size_t>(sharedWords_);
  const std::uint64_t* a = rows_.shared.data() + static_cast<std::size_t>(row) * shared;
  // Every join of the row is at least xMin: a row that is not cannot beat any.
  for (std::size_t k = 0; k < shared; ++k) xMin_[k] = LaneMin(a[k], columnMin_[k]);
  SharedBytes(a, rowBytes_.data());
  const int columns = static_cast<int>(columns_.members.size());
  int marked = 0;
  for (const int g : above) {
    if (!AllAtLeast(rows_.groupSharedMax.data() + static_cast<std::size_t>(g) * shared,
                    xMin_.data(), sharedWords_))
      continue;
    for (int m = rows_.groupStart[static_cast<std::size_t>(g)];
         m < rows_.groupStart[static_cast<std::size_t>(g) + 1]; ++m) {
      const int i = rows_.groupMembers[static_cast<std::size_t>(m)];
      const std::uint64_t* other = rows_.shared.data() + static_cast<std::size_t>(i) * shared;
      if (!AllAtLeast(other, xMin_.data(), sharedWords_)) continue;
      // The other row is at least min(a, b) where it is at least a; where
      // it is below a, b must be at most the other row.
      SharedBytes(other, otherBytes_.data());
      for (int l = 0; l < sharedLanes_; ++l) {
        const auto ul = static_cast<std::size_t>(l);
        query_[ul] = otherBytes_[ul] < rowBytes_[ul] ? otherBytes_[ul] : 0x7F;
      }
      columnIndex_.All(columns, columnSet_);
      if (!columnIndex_.KeepAtMost(query_.data(), 0, sharedLanes_, columnSet_)) continue;
      for (int w = columnSet_.lo; w < columnSet_.hi; ++w) {
        std::uint64_t& word = beaten[w];
        marked += __builtin_popcountll(columnSet_.words[static_cast<std::size_t>(w)] & ~word);
        word |= columnSet_.words[static_cast<std::size_t>(w)];
      }
      if (marked == columns) return;
    }
  }
}

void ExactCross::EqualInGroup(const Side& side, int member, const std::uint64_t* x,
                              Vector<int>& equal, std::uint64_t* aboveLanes) const {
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

void ExactCross::ClassifyColumns(int row) {
  const auto shared = static_cast<std::size_t>(sharedWords_);
  const auto columns = columns_.members.size();
  const std::uint64_t* a = rows_.shared.data() + static_cast<std::size_t>(row) * shared;
  // The joins' shared values, and a class per distinct (group, values).
  std::size_t slots = 16;
  while (slots < 2 * columns) slots *= 2;
  slot_.assign(slots, -1);
  classOf_.resize(columns);
  classValues_.clear();
  classGroup_.clear();
  classFirst_.clear();
  classSum_.clear();
  for (std::size_t c = 0; c < columns; ++c) {
    const std::uint64_t* b = columns_.shared.data() + c * shared;
    const int group = columns_.groupOf[c];
    std::uint64_t hash = static_cast<std::uint64_t>(group) * 0x9E3779B97F4A7C15ull;
    for (std::size_t k = 0; k < shared; ++k) {
      x_[k] = LaneMin(a[k], b[k]);
      hash = (hash ^ x_[k]) * 0x100000001B3ull;
      hash ^= hash >> 29;
    }
    std::size_t at = static_cast<std::size_t>(hash) & (slots - 1);
    int found = -1;
    for (; slot_[at] >= 0; at = (at + 1) & (slots - 1)) {
      const int k = slot_[at];
      if (classGroup_[static_cast<std::size_t>(k)] == group &&
          std::equal(x_.begin(), x_.end(),
                     classValues_.begin() +
                         static_cast<std::ptrdiff_t>(static_cast<std::size_t>(k) * shared))) {
        found = k;
        break;
      }
    }
    if (found < 0) {
      found = static_cast<int>(classGroup_.size());
      slot_[at] = found;
      classGroup_.push_back(group);
      classFirst_.push_back(static_cast<int>(c));
      classValues_.insert(classValues_.end(), x_.begin(), x_.end());
      int sum = 0;
      for (std::size_t k = 0; k < shared; ++k) sum += LaneSum(x_[k]);
      classSum_.push_back(sum);
    }
    classOf_[c] = found;
  }
  // Members of each class, and the classes of each group, in rising order.
  const std::size_t classCount = classGroup_.size();
  auto bucket = [](const Vector<int>& of, std::size_t buckets, Vector<int>& start,
                   Vector<int>& items) {
    start.assign(buckets + 1, 0);
    for (int b : of) ++start[static_cast<std::size_t>(b) + 1];
    for (std::size_t i = 0; i < buckets; ++i) start[i + 1] += start[i];
    items.resize(of.size());
    Vector<int>& fill = start;  // advanced while filling, then put back
    for (std::size_t i = 0; i < of.size(); ++i)
      items[static_cast<std::size_t>(fill[static_cast<std::size_t>(of[i])]++)] =
          static_cast<int>(i);
    for (std::size_t i = buckets; i > 0; --i) start[i] = start[i - 1];
    start[0] = 0;
  };
  bucket(classOf_, classCount, classStart_, classMembers_);
  bucket(classGroup_, columns_.groupStart.size() - 1, groupClassStart_, groupClasses_);
  // A group's classes in falling order of their sums: only those before a
  // class can be at least as good as it.
  for (std::size_t g = 0; g + 1 < groupClassStart_.size(); ++g)
    std::sort(groupClasses_.begin() + groupClassStart_[g],
              groupClasses_.begin() + groupClassStart_[g + 1], [&](int x, int y) {
                return classSum_[static_cast<std::size_t>(x)] >
                           classSum_[static_cast<std::size_t>(y)] ||
                       (classSum_[static_cast<std::size_t>(x)] ==
                            classSum_[static_cast<std::size_t>(y)] &&
                        x < y);
              });
}

int ExactCross::ClassSurvivor(int row, int k) {
  const auto shared = static_cast<std::size_t>(sharedWords_);
  const auto uk = static_cast<std::size_t>(k);
  const std::uint64_t* x = classValues_.data() + uk * shared;
  const int first = classFirst_[uk];
  // A better join from a row above this one.
  if (RowBeaten(row)[first / 64] >> (first % 64) & 1) return -1;
  // A better join of this row with a column of the class's group or of a
  // group above it: its values with the row are at least these (and, in
  // the same group, different).
  const int group = classGroup_[uk];
  const int sum = classSum_[uk];
  auto anyAtLeast = [&](int g) {
    for (int i = groupClassStart_[static_cast<std::size_t>(g)];
         i < groupClassStart_[static_cast<std::size_t>(g) + 1]; ++i) {
      const int other = groupClasses_[static_cast<std::size_t>(i)];
      if (classSum_[static_cast<std::size_t>(other)] < sum) break;
      if (other != k && AllAtLeast(classValues_.data() + static_cast<std::size_t>(other) * shared,
                                   x, sharedWords_))
        return true;
    }
    return false;
  };
  if (anyAtLeast(group)) return -1;
  for (int i = columns_.aboveStart[static_cast<std::size_t>(group)];
       i < columns_.aboveEnd[static_cast<std::size_t>(group)]; ++i)
    if (anyAtLeast(columns_.above[static_cast<std::size_t>(i)])) return -1;
  // The columns at least X are the class's own: a better join comes from a
  // row and a column both above X on some shared layout.
  EqualInGroup(rows_, row, x, equalRows_, aboveRows_.data());
  for (std::size_t k2 = 0; k2 < shared; ++k2) aboveColumns_[k2] = 0;
  for (int m = classStart_[uk]; m < classStart_[uk + 1]; ++m) {
    const std::uint64_t* c =
        columns_.shared.data() +
        static_cast<std::size_t>(classMembers_[static_cast<std::size_t>(m)]) * shared;
    for (std::size_t k2 = 0; k2 < shared; ++k2) aboveColumns_[k2] |= LanesAbove(c[k2], x[k2]);
  }
  for (std::size_t k2 = 0; k2 < shared; ++k2)
    if (aboveRows_[k2] & aboveColumns_[k2]) return -1;
  // Every pair of the two sets joins to X: the one with the fewest switches,
  // then crossings, then the first made is kept.
  auto key = [&](int r, int c) {
    const std::uint16_t sw = Sum16(rows_.switches[static_cast<std::size_t>(r)],
                                   columns_.switches[static_cast<std::size_t>(c)]);
    const std::uint16_t cr = Sum16(rows_.crossings[static_cast<std::size_t>(r)],
                                   columns_.crossings[static_cast<std::size_t>(c)]);
    return (static_cast<std::uint32_t>(sw) << 16) | cr;
  };
  int bestRow = -1, bestColumn = -1;
  std::uint32_t bestKey = 0;
  for (int r : equalRows_)
    for (int m = classStart_[uk]; m < classStart_[uk + 1]; ++m) {
      const int c = classMembers_[static_cast<std::size_t>(m)];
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

StrategyList ExactCross::Run(StrategyContext& ctx, StrategyList& first, StrategyList& second, JoinScratch& join,
                             std::uint64_t& joins, CrossProgress* progress) {
  Strategy joined{};
  joined.values = join.values;
  joined.blockSums = join.blockSums;
  StrategyList acc = nullptr;
  std::uint64_t counter = 0;
  const int rows = static_cast<int>(rows_.members.size());
  const int columns = static_cast<int>(columns_.members.size());
  for (int row = 0; row < rows; ++row) {
    if (progress) progress->RowStarted(++counter);
    const Strategy& a = *first;
    // The joins of the row fall into classes of equal values (and column
    // group); at most one join of a class survives, so the questions are
    // asked once per class.
    if (ctx.memory.Ok()) {
      try {
        ClassifyColumns(row);
        classSurvivor_.resize(classGroup_.size());
      } catch (const std::bad_alloc&) {
        ctx.memory.SetOk(false);
      }
    }
    if (!ctx.memory.Ok()) {
      // The analysis is abandoned: the row's joins are only counted.
      joins += static_cast<std::uint64_t>(columns);
      DeleteFirstStrategy(ctx, first);
      if (progress) progress->RowDone();
      continue;
    }
    for (std::size_t k = 0; k < classGroup_.size(); ++k)
      classSurvivor_[k] = ClassSurvivor(row, static_cast<int>(k));
    for (int column = 0; column < columns; ++column) {
      ++joins;
      if (!ctx.memory.Ok()) continue;
      if (classSurvivor_[static_cast<std::size_t>(classOf_[static_cast<std::size_t>(column)])] !=
          column)
        continue;
      const Strategy& b = *columns_.members[static_cast<std::size_t>(column)];
      MergePackedValues(ctx, a, b, joined);
      if (Strategy* made = JoinWithValues(ctx, a, b, join.values)) {
        made->next = acc;
        acc = made;
      }
    }
    DeleteFirstStrategy(ctx, first);
    if (progress) progress->RowDone();
  }
  ReleaseStrategyList(ctx, second);
  return acc;
}

namespace {

bool AllPacked(StrategyList list) {
  for (; list; list = list->next)
    if (!list->packedClean) return false;
  return true;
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
        MergePackedValues(ctx, *first, *other, candidate);
        ComputeBlockSums(ctx, candidate);  // the comparisons read them
        candidate.crossings = Sum16(first->crossings, other->crossings);
        candidate.switches = Sum16(first->switches, other->switches);
        Strategy* cover = covers.Find(ctx, column, candidate);
        if (!cover) cover = DropCovered(ctx, covers, acc, candidate);
        if (cover) {
          covers.Remember(column, cover);
          continue;
        }
        if (Strategy* joined = JoinWithValues(ctx, *first, *other, values)) {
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
                                CrossProgress* progress) {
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
  const std::uint64_t rows = ListLength(first), columns = ListLength(second);
  if (progress) progress->Started(rows, columns);
  // Small products are cheaper walked than prepared.
  CrossScratch& cross = scratch.cross;
  bool exact = false;
  try {
    exact = rows * columns >= kExactFrom && AllPacked(first) && AllPacked(second) &&
            cross.exact.Prepare(ctx, first, second);
    if (!exact) cross.covers.Start(static_cast<int>(columns));
  } catch (const std::bad_alloc&) {
    // The scratch could not grow; the lists are as they were.
    ctx.memory.SetOk(false);
  }
  StrategyList acc = nullptr;
  if (!ctx.memory.Ok()) {
    ReleaseStrategyList(ctx, first);
    ReleaseStrategyList(ctx, second);
  } else if (exact) {
    acc = cross.exact.Run(ctx, first, second, cross.join, scratch.joins, progress);
  } else {
    acc = WalkCross(ctx, scratch, first, second, columns, progress);
  }
  if (!ctx.memory.Ok()) ReleaseStrategyList(ctx, acc);
  if (progress) progress->Finished();
  return acc;
}
