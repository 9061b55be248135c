#include "strategy/combine.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <vector>

#include "app/errors.h"
#include "platform/console.h"
#include "strategy/dominance.h"
#include "strategy/packed.h"

namespace {

std::uint64_t g_joins = 0;

char Combine(bool anyGreater, bool anyLess) {
  if (anyGreater && anyLess) return '|';
  if (anyGreater) return '>';
  if (anyLess) return '<';
  return '=';
}

// Packed comparison; gives 0 when the two do not cover the same layouts, so
// the caller falls back on the lists (and their reports).
char ComparePacked(const Strategy& first, const Strategy& second) {
  const int words = PackedBlockCount();
  bool anyGreater = false, anyLess = false;
  // Block sums first: a block whose sum is larger holds a layout with more
  // tricks, so two blocks differing both ways settle '|' at once.
  const int sumWords = (words + 7) / 8;
  for (int w = 0; w < sumWords; ++w) {
    std::uint64_t greater, less;
    CompareLanes(PackedWord(first.blockSums + 8 * w), PackedWord(second.blockSums + 8 * w), greater,
                 less);
    anyGreater |= greater != 0;
    anyLess |= less != 0;
  }
  if (anyGreater && anyLess) return '|';
  for (int w = 0; w < words; ++w) {
    const std::uint64_t a = PackedWord(first.values + 8 * w);
    const std::uint64_t b = PackedWord(second.values + 8 * w);
    if ((a ^ b) & kHighLanes) return 0;  // one covers a layout the other does not
    const std::uint64_t absentLanes = ((a & kHighLanes) >> 7) * 0xFF;
    std::uint64_t greater, less;
    CompareLanes(a & ~absentLanes, b & ~absentLanes, greater, less);
    anyGreater |= greater != 0;
    anyLess |= less != 0;
    if (anyGreater && anyLess) return '|';
  }
  return Combine(anyGreater, anyLess);
}

// The tie-break between strategies with equal results: true when the
// candidate is to replace the one in the list.
bool CandidateWinsTie(const Strategy& inList, const Strategy& candidate) {
  if (candidate.switches != inList.switches) return candidate.switches < inList.switches;
  return candidate.crossings < inList.crossings;
}

std::uint16_t Sum16(std::uint16_t a, std::uint16_t b) { return static_cast<std::uint16_t>(a + b); }

std::uint64_t ListLength(StrategyList list) {
  std::uint64_t length = 0;
  for (; list; list = list->next) ++length;
  return length;
}

}  // namespace

char CompareTricks(std::uint8_t first, std::uint8_t second) {
  if (first == second) return '=';
  if (static_cast<std::int8_t>(first) < 0 || static_cast<std::int8_t>(second) < 0)
    ReportError("Only one is Unassigned or Unknown");
  return first < second ? '<' : '>';
}

char CompareStrategies(LayoutList first, LayoutList second) {
  char result = '=';
  while ((first || second) && result != '|') {
    if (!first || !second) {
      ReportError("should not compare different sets");
      break;
    }
    if (first->mask != second->mask) ReportError("should not compare different sets");
    switch (CompareTricks(first->value, second->value)) {
      case '<':
        result = (result == '<' || result == '=') ? '<' : '|';
        break;
      case '>':
        result = (result == '>' || result == '=') ? '>' : '|';
        break;
      default:
        break;
    }
    first = first->next;
    second = second->next;
  }
  return result;
}

char CompareStrategyRecords(const Strategy& first, const Strategy& second) {
  if (first.packedClean && second.packedClean) {
    const char packed = ComparePacked(first, second);
    if (packed) return packed;
  }
  return CompareStrategies(LayoutsOf(first), LayoutsOf(second));
}

void DropDominated(StrategyList& list, const Strategy& candidate, bool& dominated) {
  dominated = false;
  Strategy* before = nullptr;
  Strategy* current = list;
  while (current && !dominated) {
    switch (CompareStrategyRecords(*current, candidate)) {
      case '<':
        RemoveStrategyAt(current, before, list);
        break;
      case '>':
        dominated = true;
        break;
      case '=':
        if (CandidateWinsTie(*current, candidate))
          RemoveStrategyAt(current, before, list);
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

// Values of a list laid out flat, for walking it many times over.
struct FlatList {
  std::vector<Strategy*> members;
  std::vector<std::uint64_t> values, blocks;
  std::vector<char> alive;
};

// Fills `flat` from the list; false when some strategy has no packed values
// or covers other layouts than the first one does.
bool Flatten(StrategyList list, const Strategy& reference, FlatList& flat) {
  const int words = PackedBlockCount();
  const int sumWords = (words + 7) / 8;
  flat.members.clear();
  flat.values.clear();
  flat.blocks.clear();
  for (Strategy* s = list; s; s = s->next) {
    if (!s->packedClean) return false;
    for (int w = 0; w < words; ++w) {
      const std::uint64_t v = PackedWord(s->values + 8 * w);
      if ((v ^ PackedWord(reference.values + 8 * w)) & kHighLanes) return false;
      flat.values.push_back(v & ~(((v & kHighLanes) >> 7) * 0xFF));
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
  return Combine(anyGreater, anyLess);
}

FlatList g_flatFirst, g_flatSecond;

// The walk of UniteFlat with the first list indexed. For a candidate the
// walk stops at the first live strategy covering it (at least as good in
// every layout and not beaten on the tie), having removed on its way every
// live strategy the candidate beats; those are the strategies at most as
// good, before that stop, that are not equal to it with the tie lost.
DominanceIndex g_unionIndex;
std::vector<std::uint8_t> g_unionLanes;
MemberSet g_members, g_beaten, g_live;

void LanesOf(const std::uint64_t* values, const Strategy& reference, int words,
             std::vector<std::uint8_t>& into) {
  for (int w = 0; w < words; ++w) {
    const std::uint64_t covered = PackedWord(reference.values + 8 * w);
    for (int lane = 0; lane < 8; ++lane)
      if (!(covered >> (8 * lane) & 0x80))
        into.push_back(static_cast<std::uint8_t>(values[w] >> (8 * lane)));
  }
}

void WalkIndexed(const Strategy& reference, int words) {
  const std::size_t n = g_flatFirst.members.size();
  const auto uw = static_cast<std::size_t>(words);
  const int sumWords = (words + 7) / 8;
  g_unionLanes.clear();
  for (std::size_t i = 0; i < n; ++i)
    LanesOf(g_flatFirst.values.data() + i * uw, reference, words, g_unionLanes);
  const int lanes = static_cast<int>(g_unionLanes.size() / n);
  g_unionIndex.Build(g_unionLanes.data(), static_cast<int>(n), lanes);
  g_unionIndex.All(static_cast<int>(n), g_live);
  std::vector<std::uint8_t> query;
  int recentCovers[8];  // strategies that lately covered a candidate, latest first
  std::fill(std::begin(recentCovers), std::end(recentCovers), -1);
  auto covers = [&](int i, std::size_t j, const Strategy& candidate) {
    const char c =
        CompareFlat(g_flatFirst, static_cast<std::size_t>(i), g_flatSecond, j, words, sumWords);
    return c == '>' ||
           (c == '=' &&
            !CandidateWinsTie(*g_flatFirst.members[static_cast<std::size_t>(i)], candidate));
  };
  for (std::size_t j = 0; j < g_flatSecond.members.size(); ++j) {
    const Strategy& candidate = *g_flatSecond.members[j];
    const std::uint64_t* cv = g_flatSecond.values.data() + j * uw;
    query.clear();
    LanesOf(cv, reference, words, query);
    // The live strategies the candidate beats, wherever they stand.
    g_unionIndex.All(static_cast<int>(n), g_beaten);
    bool beatsSome = false;
    auto beats = [&](int i) {
      if (!g_live.Has(i)) return false;
      const char c =
          CompareFlat(g_flatFirst, static_cast<std::size_t>(i), g_flatSecond, j, words, sumWords);
      return c == '<' ||
             (c == '=' &&
              CandidateWinsTie(*g_flatFirst.members[static_cast<std::size_t>(i)], candidate));
    };
    if (g_unionIndex.KeepAtMost(query.data(), 0, lanes, g_beaten))
      beatsSome = ForEachMember(g_beaten, beats);
    if (!beatsSome) {
      // Nothing to remove, so any covering strategy settles it.
      bool covered = false;
      for (int& r : recentCovers)
        if (r >= 0 && g_live.Has(r) && covers(r, j, candidate)) {
          std::swap(r, recentCovers[0]);
          covered = true;
          break;
        }
      if (covered) {
        g_flatSecond.alive[j] = 0;
        continue;
      }
    }
    int stop = static_cast<int>(n);
    g_unionIndex.All(stop, g_members);
    if (g_unionIndex.KeepAtLeast(query.data(), 0, lanes, g_members))
      ForEachMember(g_members, [&](int i) {
        if (!g_live.Has(i) || !covers(i, j, candidate)) return false;
        stop = i;
        return true;
      });
    if (beatsSome)
      ForEachMember(g_beaten, [&](int i) {
        if (i >= stop) return true;
        if (beats(i)) {
          g_live.words[static_cast<std::size_t>(i / 64)] &= ~(std::uint64_t{1} << (i % 64));
          g_flatFirst.alive[static_cast<std::size_t>(i)] = 0;
        }
        return false;
      });
    if (stop < static_cast<int>(n)) {
      g_flatSecond.alive[j] = 0;
      std::copy_backward(std::begin(recentCovers), std::end(recentCovers) - 1,
                         std::end(recentCovers));
      recentCovers[0] = stop;
    }
  }
}

// The union, walking flat copies of the lists: every test, removal and stop
// of the walk below is the one DropDominated makes, in the same order.
bool UniteFlat(StrategyList& first, StrategyList& second, StrategyList& result) {
  if (!Flatten(first, *first, g_flatFirst) || !Flatten(second, *first, g_flatSecond)) return false;
  const int words = PackedBlockCount();
  const int sumWords = (words + 7) / 8;
  const std::size_t n = g_flatFirst.members.size();
  constexpr std::size_t kIndexFrom = 16384;  // tests worth indexing the first list
  if (n * g_flatSecond.members.size() >= kIndexFrom) {
    WalkIndexed(*first, words);
  } else {
    for (std::size_t j = 0; j < g_flatSecond.members.size(); ++j) {
      const Strategy& candidate = *g_flatSecond.members[j];
      for (std::size_t i = 0; i < n; ++i) {
        if (!g_flatFirst.alive[i]) continue;
        const char c = CompareFlat(g_flatFirst, i, g_flatSecond, j, words, sumWords);
        if (c == '|') continue;
        if (c == '<' || (c == '=' && CandidateWinsTie(*g_flatFirst.members[i], candidate))) {
          g_flatFirst.alive[i] = 0;
          continue;
        }
        g_flatSecond.alive[j] = 0;
        break;
      }
    }
  }
  // Survivors of the second list, then those of the first, each in order.
  result = nullptr;
  Strategy** link = &result;
  for (FlatList* flat : {&g_flatSecond, &g_flatFirst})
    for (std::size_t k = 0; k < flat->members.size(); ++k) {
      Strategy* s = flat->members[k];
      if (flat->alive[k]) {
        *link = s;
        link = &s->next;
      } else {
        s->next = nullptr;
        StrategyList gone = s;
        DeleteFirstStrategy(gone);
      }
    }
  *link = nullptr;
  first = nullptr;
  second = nullptr;
  return true;
}

}  // namespace

StrategyList UniteStrategyLists(StrategyList& first, StrategyList& second) {
  constexpr std::uint32_t kFlatFrom = 64;  // tests worth laying the lists out flat
  if (first && second && ListLength(first) * ListLength(second) >= kFlatFrom) {
    StrategyList result;
    if (UniteFlat(first, second, result)) return result;
  }
  Strategy* before = nullptr;
  Strategy* current = second;
  while (current) {
    bool dominated;
    DropDominated(first, *current, dominated);
    if (dominated) {
      RemoveStrategyAt(current, before, second);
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

Strategy* JoinStrategies(const Strategy& first, const Strategy& second) {
  LayoutList merged = MergeLayoutLists(LayoutsOf(first), LayoutsOf(second));
  PlayTreeNode* tree = JoinPlayTrees(SharePlayTree(first.tree), SharePlayTree(second.tree));
  StrategyList none = nullptr;
  return NewStrategy(merged, '?', tree, Sum16(first.crossings, second.crossings),
                     Sum16(first.switches, second.switches), none);
}

namespace {

// Scratch room for the packed values of a join that may never be made.
struct JoinScratch {
  std::uint8_t values[8192];
  std::uint8_t blockSums[1024];
};

JoinScratch g_scratch;

// The join's values (its block sums are left to the caller that needs them).
void MergePackedValues(const Strategy& a, const Strategy& b, Strategy& into) {
  const int bytes = PackedValueBytes();
  for (int i = 0; i < bytes; ++i) {
    const std::uint8_t x = a.values[i], y = b.values[i];
    into.values[i] = x < y ? x : y;  // kAbsent is above every trick count
  }
}

// The join of two strategies with packed values: its values are given, so
// its layout list waits for first use.
Strategy* JoinWithValues(const Strategy& first, const Strategy& second,
                         const std::uint8_t* values) {
  PlayTreeNode* tree = JoinPlayTrees(SharePlayTree(first.tree), SharePlayTree(second.tree));
  StrategyList none = nullptr;
  return NewStrategyFromValues('?', tree, Sum16(first.crossings, second.crossings),
                               Sum16(first.switches, second.switches), none, values);
}

void WriteFlushed(const char* text) {
  con::Write(text);
  con::Flush();
}

// Writes a count right-aligned in four characters; gives the characters
// written, more than four for a count above 9999.
int WriteCount(long value) {
  con::WriteInt(value, 4);
  con::Flush();
  int width = 1;
  for (long rest = value; rest >= 10 || rest <= -10; rest /= 10) ++width;
  if (value < 0) ++width;
  return width > 4 ? width : 4;
}

// Backspaces, spaces and backspaces over the last `width` characters.
void EraseBack(int width) {
  char text[3 * 32 + 1];
  width = std::min(width, 32);
  char* at = text;
  for (const char c : {'\b', ' ', '\b'})
    for (int i = 0; i < width; ++i) *at++ = c;
  *at = '\0';
  WriteFlushed(text);
}

}  // namespace

std::uint64_t JoinCount() { return g_joins; }
void ResetJoinCount() { g_joins = 0; }

namespace {

// Strategies of the accumulated list that lately made a join superfluous: the
// next joins of the same column, or just the next joins, are often covered
// by the same one. Which covering strategy is found first does not matter
// (see CrossStrategyLists), so trying these first changes no result.
class CoverCache {
 public:
  void Start(int columns) {
    byColumn_.assign(static_cast<std::size_t>(columns), nullptr);
    for (Strategy*& r : recent_) r = nullptr;
  }
  Strategy* Find(int column, const Strategy& candidate) const {
    if (Strategy* s = byColumn_[static_cast<std::size_t>(column)]; s && Covers(*s, candidate))
      return s;
    for (Strategy* s : recent_)
      if (s && Covers(*s, candidate)) return s;
    return nullptr;
  }
  void Remember(int column, Strategy* s) {
    byColumn_[static_cast<std::size_t>(column)] = s;
    if (recent_[0] == s) return;
    for (std::size_t i = std::size(recent_) - 1; i > 0; --i) recent_[i] = recent_[i - 1];
    recent_[0] = s;
  }
  // The strategy leaves the list (and is freed).
  void Forget(const Strategy* s) {
    for (Strategy*& entry : byColumn_)
      if (entry == s) entry = nullptr;
    for (Strategy*& entry : recent_)
      if (entry == s) entry = nullptr;
  }

  static bool Covers(const Strategy& inList, const Strategy& candidate) {
    const char c = CompareStrategyRecords(inList, candidate);
    return c == '>' || (c == '=' && !CandidateWinsTie(inList, candidate));
  }

 private:
  std::vector<Strategy*> byColumn_;
  Strategy* recent_[4] = {};
};

CoverCache g_covers;

// DropDominated that tells which strategy covered the candidate and keeps
// the cache clear of the strategies it removes.
Strategy* DropCovered(StrategyList& list, const Strategy& candidate) {
  Strategy* before = nullptr;
  Strategy* current = list;
  while (current) {
    const char c = CompareStrategyRecords(*current, candidate);
    if (c == '>') return current;
    if (c == '<' || (c == '=' && CandidateWinsTie(*current, candidate))) {
      g_covers.Forget(current);
      RemoveStrategyAt(current, before, list);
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

namespace {

// The cross product of two lists whose strategies all have packed values,
// the strategies of each list covering the same layouts.
//
// A join of a (first list) and b (second) takes a's values on the layouts
// only the first list covers, b's on those only the second covers, and the
// smaller of the two on the layouts both cover (the shared ones). Call X its
// values. A join of a' and b' is at least as good as X exactly when
//   a' is at least X on the first list's layouts, and
//   b' is at least X on the second list's layouts,
// two conditions that do not depend on each other. So the joins at least as
// good as X are all pairs of a set A of rows by a set B of columns, and the
// questions the list walk asks (is X covered? does it cover?) are answered
// from the rows and the columns alone, without making the other joins:
//   - some pair of A x B is better than X when some row of A differs from a
//     on the first list's own layouts, or some column of B from b on the
//     second's, or on some shared layout both a row of A and a column of B
//     are above X;
//   - else every pair of A x B equals X, and of equal joins the walk keeps
//     the one with fewer switches, then fewer crossings, then the first made.
// The walk keeps exactly the joins nothing better covers, one of every set
// of equal ones (see CrossStrategyLists), so this gives the same list: the
// survivors in the order made, latest first.
//
// The joins of one row with columns of the same group (equal on the second
// list's own layouts) and equal values on the shared ones are equal joins:
// every question above has the same answer for all of them, so a row's
// joins are sorted into such classes and each class is judged once.
class ExactCross {
 public:
  // False when the lists do not suit (a strategy without packed values, or
  // covering other layouts than the rest of its list).
  bool Prepare(StrategyList first, StrategyList second);
  StrategyList Run(StrategyList& first, StrategyList& second, bool display);

 private:
  // One of the two lists, flat. Members with equal values on their own
  // layouts form a group; a group's `above` lists the groups at least as
  // good there (and so different).
  struct Side {
    std::vector<Strategy*> members;
    std::vector<std::uint64_t> own, shared;  // `ownWords` / `sharedWords` words per member
    std::vector<std::uint16_t> switches, crossings;
    std::vector<int> groupOf;
    std::vector<int> groupStart, groupMembers;  // members of group g: [start[g], start[g+1])
    std::vector<int> aboveStart, above;
    std::vector<std::uint64_t> groupSharedMax;  // lane maxima of the group's shared values
    std::vector<std::uint64_t> ownLanes;        // region of each own word, lanes 0xFF
    int ownWords = 0;

    const std::uint64_t* Own(int i) const {
      return own.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(ownWords);
    }
  };

  bool Flatten(StrategyList list, const std::vector<std::uint64_t>& ownRegion, Side& side);
  // Groups and their shared maxima.
  void Group(Side& side);
  // Calls visit(group, groups above it, nearest first) for every group.
  void RelateGroups(const Side& side,
                    const std::function<void(int, const std::vector<int>&)>& visit);
  // The groups above each group, kept in `above`.
  void StoreAbove(Side& side);
  // MarkBeatenColumns for every row, into rowBeaten_.
  void MarkBeatenRows();
  // The members of the member's own group at least `x` on the shared
  // layouts, with the lanes where some of them are above x.
  void EqualInGroup(const Side& side, int member, const std::uint64_t* x, std::vector<int>& equal,
                    std::uint64_t* aboveLanes) const;
  // The joins of the row by class: classOf_ per column, and per class its
  // values (the join's shared values), column group, first column and
  // members; classes by group.
  void ClassifyColumns(int row);
  // The column whose join with the row survives among those of class k, or
  // -1.
  int ClassSurvivor(int row, int k);
  // Marks in `beaten` the columns whose join with the row is beaten by a
  // join of a row above it on the first list's own layouts (`above`: the
  // groups above the row's), all columns at once.
  void MarkBeatenColumns(int row, const std::vector<int>& above, std::uint64_t* beaten);
  const std::uint64_t* RowBeaten(int row) const {
    return rowBeaten_.data() + static_cast<std::size_t>(row) * columnWords_;
  }
  void SharedBytes(const std::uint64_t* words, std::uint8_t* into) const;
  static const std::uint64_t* GroupOwn(const Side& side, int group) {
    return side.Own(side.groupMembers[static_cast<std::size_t>(
        side.groupStart[static_cast<std::size_t>(group)])]);
  }

  int words_ = 0, sharedWords_ = 0;
  std::vector<int> sharedIndex_;  // packed words holding shared layouts
  std::vector<std::uint64_t> sharedRegion_;
  Side rows_, columns_;
  std::vector<int> equalRows_;
  std::vector<std::uint64_t> x_, aboveRows_, aboveColumns_;
  std::vector<int> order_;
  std::vector<int> sums_;
  std::vector<std::uint8_t> lanes_;
  std::vector<std::vector<int>> above_;
  std::vector<int> aboveList_;
  std::size_t columnWords_ = 0;           // words of a set of columns
  std::vector<std::uint64_t> rowBeaten_;  // per row, its columns marked
  MemberSet found_;
  DominanceIndex index_;
  // The columns' shared values lane by lane, indexed, their lane minima,
  // and the columns marked for the current row.
  int sharedLanes_ = 0;
  std::vector<std::uint8_t> columnBytes_, rowBytes_, otherBytes_, query_;
  std::vector<std::uint64_t> columnMin_, xMin_;
  std::vector<int> slot_, classOf_, classGroup_, classFirst_, classStart_, classMembers_;
  std::vector<int> groupClassStart_, groupClasses_, classSurvivor_, classSum_;
  std::vector<std::uint64_t> classValues_;
  DominanceIndex columnIndex_;
  MemberSet columnSet_;
};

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
                              const std::function<void(int, const std::vector<int>&)>& visit) {
  const int groups = static_cast<int>(side.groupStart.size()) - 1;
  const int words = side.ownWords;
  // Groups related on the own layouts: only a group with a larger sum there
  // can be at least as good as another (equal sums would mean equal values).
  std::vector<int>& bySum = order_;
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
  std::vector<int>& list = aboveList_;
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
  const int groups = static_cast<int>(side.groupStart.size()) - 1;
  std::vector<std::vector<int>>& above = above_;
  above.resize(std::max(above.size(), static_cast<std::size_t>(groups)));
  RelateGroups(side, [&](int group, const std::vector<int>& list) {
    above[static_cast<std::size_t>(group)] = list;
  });
  side.aboveStart.clear();
  side.above.clear();
  for (int g = 0; g < groups; ++g) {
    side.aboveStart.push_back(static_cast<int>(side.above.size()));
    const std::vector<int>& list = above[static_cast<std::size_t>(g)];
    side.above.insert(side.above.end(), list.begin(), list.end());
  }
  side.aboveStart.push_back(static_cast<int>(side.above.size()));
}

bool ExactCross::Prepare(StrategyList first, StrategyList second) {
  words_ = PackedBlockCount();
  std::vector<std::uint64_t> onlyFirst(static_cast<std::size_t>(words_)),
      onlySecond(static_cast<std::size_t>(words_));
  sharedIndex_.clear();
  sharedRegion_.clear();
  for (int w = 0; w < words_; ++w) {
    const std::uint64_t absentA = ((PackedWord(first->values + 8 * w) & kHighLanes) >> 7) * 0xFF;
    const std::uint64_t absentB = ((PackedWord(second->values + 8 * w) & kHighLanes) >> 7) * 0xFF;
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
  RelateGroups(rows_, [&](int group, const std::vector<int>& above) {
    for (int m = rows_.groupStart[static_cast<std::size_t>(group)];
         m < rows_.groupStart[static_cast<std::size_t>(group) + 1]; ++m) {
      const int row = rows_.groupMembers[static_cast<std::size_t>(m)];
      MarkBeatenColumns(row, above,
                        rowBeaten_.data() + static_cast<std::size_t>(row) * columnWords_);
    }
  });
}

void ExactCross::MarkBeatenColumns(int row, const std::vector<int>& above, std::uint64_t* beaten) {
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
                              std::vector<int>& equal, std::uint64_t* aboveLanes) const {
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
  auto bucket = [](const std::vector<int>& of, std::size_t buckets, std::vector<int>& start,
                   std::vector<int>& items) {
    start.assign(buckets + 1, 0);
    for (int b : of) ++start[static_cast<std::size_t>(b) + 1];
    for (std::size_t i = 0; i < buckets; ++i) start[i + 1] += start[i];
    items.resize(of.size());
    std::vector<int>& fill = start;  // advanced while filling, then put back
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
       i < columns_.aboveStart[static_cast<std::size_t>(group) + 1]; ++i)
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

StrategyList ExactCross::Run(StrategyList& first, StrategyList& second, bool display) {
  Strategy joined{};
  joined.values = g_scratch.values;
  joined.blockSums = g_scratch.blockSums;
  StrategyList acc = nullptr;
  long counter = 0;
  const int rows = static_cast<int>(rows_.members.size());
  const int columns = static_cast<int>(columns_.members.size());
  for (int row = 0; row < rows; ++row) {
    ++counter;
    const int counterWidth = display ? WriteCount(counter) : 0;
    const Strategy& a = *first;
    // The joins of the row fall into classes of equal values (and column
    // group); at most one join of a class survives, so the questions are
    // asked once per class.
    if (MemoryOk()) {
      ClassifyColumns(row);
      classSurvivor_.resize(classGroup_.size());
      for (std::size_t k = 0; k < classGroup_.size(); ++k)
        classSurvivor_[k] = ClassSurvivor(row, static_cast<int>(k));
    }
    for (int column = 0; column < columns; ++column) {
      ++g_joins;
      if (!MemoryOk()) continue;
      if (classSurvivor_[static_cast<std::size_t>(classOf_[static_cast<std::size_t>(column)])] !=
          column)
        continue;
      const Strategy& b = *columns_.members[static_cast<std::size_t>(column)];
      MergePackedValues(a, b, joined);
      if (Strategy* made = JoinWithValues(a, b, g_scratch.values)) {
        made->next = acc;
        acc = made;
      }
    }
    DeleteFirstStrategy(first);
    if (display) EraseBack(counterWidth);
  }
  ReleaseStrategyList(second);
  return acc;
}

ExactCross g_exactCross;

bool AllPacked(StrategyList list) {
  for (; list; list = list->next)
    if (!list->packedClean) return false;
  return true;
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
StrategyList CrossStrategyLists(StrategyList& first, StrategyList& second) {
  if (!second || !first) {
    StrategyList result = second ? second : first;
    first = nullptr;
    second = nullptr;
    return result;
  }
  // Counted in full: lists of 65536 and more strategies occur (with eight
  // unknown cards), and a 16-bit count would show the wrong size.
  const std::uint64_t rows = ListLength(first), columns = ListLength(second);
  const std::uint64_t product = rows * columns;
  const bool display = product >= 10;
  // The sizes take four characters each, up to 9999: the display is erased
  // as wide as it was written.
  int displayWidth = 0;
  if (display) {
    WriteFlushed("(");
    displayWidth += 1 + WriteCount(static_cast<long>(rows));
    WriteFlushed("x");
    displayWidth += 1 + WriteCount(static_cast<long>(columns));
    WriteFlushed(")");
    ++displayWidth;
  }
  // Small products are cheaper walked than prepared.
  if (product >= kExactFrom && AllPacked(first) && AllPacked(second) &&
      g_exactCross.Prepare(first, second)) {
    StrategyList acc = g_exactCross.Run(first, second, display);
    if (display) EraseBack(displayWidth);
    return acc;
  }
  StrategyList acc = nullptr;
  long counter = 0;
  Strategy candidate{};
  candidate.values = g_scratch.values;
  candidate.blockSums = g_scratch.blockSums;
  candidate.packedClean = 1;
  g_covers.Start(static_cast<int>(columns));
  while (first) {
    ++counter;
    const int counterWidth = display ? WriteCount(counter) : 0;
    int column = 0;
    for (Strategy* other = second; other; other = other->next, ++column) {
      ++g_joins;
      if (first->packedClean && other->packedClean) {
        MergePackedValues(*first, *other, candidate);
        ComputeBlockSums(candidate);  // the comparisons read them
        candidate.crossings = Sum16(first->crossings, other->crossings);
        candidate.switches = Sum16(first->switches, other->switches);
        Strategy* cover = g_covers.Find(column, candidate);
        if (!cover) cover = DropCovered(acc, candidate);
        if (cover) {
          g_covers.Remember(column, cover);
          continue;
        }
        if (Strategy* joined = JoinWithValues(*first, *other, g_scratch.values)) {
          joined->next = acc;
          acc = joined;
        }
      } else if (Strategy* joined = JoinStrategies(*first, *other)) {
        // The plain path removes strategies behind the cache's back.
        g_covers.Start(static_cast<int>(columns));
        StrategyList single = joined;
        acc = UniteStrategyLists(acc, single);
      }
    }
    DeleteFirstStrategy(first);
    if (display) EraseBack(counterWidth);
  }
  ReleaseStrategyList(second);
  if (display) EraseBack(displayWidth);
  return acc;
}
