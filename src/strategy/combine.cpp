#include "strategy/combine.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "app/errors.h"
#include "platform/console.h"

namespace {

std::uint64_t g_joins = 0;

constexpr std::uint64_t kHigh = 0x8080808080808080ull;

std::uint64_t LoadWord(const std::uint8_t* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Lanes (high bit of each byte) where a > b and where a < b, for bytes
// below 0x80.
inline void CompareLanes(std::uint64_t a, std::uint64_t b, std::uint64_t& greater,
                         std::uint64_t& less) {
  const std::uint64_t aAtLeastB = ((a | kHigh) - b) & kHigh;
  const std::uint64_t bAtLeastA = ((b | kHigh) - a) & kHigh;
  greater = aAtLeastB & ~bAtLeastA;
  less = bAtLeastA & ~aAtLeastB;
}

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
    CompareLanes(LoadWord(first.blockSums + 8 * w), LoadWord(second.blockSums + 8 * w), greater,
                 less);
    anyGreater |= greater != 0;
    anyLess |= less != 0;
  }
  if (anyGreater && anyLess) return '|';
  for (int w = 0; w < words; ++w) {
    const std::uint64_t a = LoadWord(first.values + 8 * w);
    const std::uint64_t b = LoadWord(second.values + 8 * w);
    if ((a ^ b) & kHigh) return 0;  // one covers a layout the other does not
    const std::uint64_t absentLanes = ((a & kHigh) >> 7) * 0xFF;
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
      case '<': result = (result == '<' || result == '=') ? '<' : '|'; break;
      case '>': result = (result == '>' || result == '=') ? '>' : '|'; break;
      default: break;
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
  return CompareStrategies(first.layouts, second.layouts);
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
      const std::uint64_t v = LoadWord(s->values + 8 * w);
      if ((v ^ LoadWord(reference.values + 8 * w)) & kHigh) return false;
      flat.values.push_back(v & ~(((v & kHigh) >> 7) * 0xFF));
    }
    for (int w = 0; w < sumWords; ++w) flat.blocks.push_back(LoadWord(s->blockSums + 8 * w));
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

// The union, walking flat copies of the lists: every test, removal and stop
// of the walk below is the one DropDominated makes, in the same order.
bool UniteFlat(StrategyList& first, StrategyList& second, StrategyList& result) {
  if (!Flatten(first, *first, g_flatFirst) || !Flatten(second, *first, g_flatSecond)) return false;
  const int words = PackedBlockCount();
  const int sumWords = (words + 7) / 8;
  const std::size_t n = g_flatFirst.members.size();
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
  if (first && second &&
      static_cast<std::uint32_t>(CountStrategies(first)) * CountStrategies(second) >= kFlatFrom) {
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
  LayoutList merged = MergeLayoutLists(first.layouts, second.layouts);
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

void MergePackedValues(const Strategy& a, const Strategy& b, Strategy& into) {
  const int bytes = PackedValueBytes();
  for (int i = 0; i < bytes; ++i) {
    const std::uint8_t x = a.values[i], y = b.values[i];
    into.values[i] = x < y ? x : y;  // kAbsent is above every trick count
  }
  const int blocks = PackedBlockCount();
  std::memset(into.blockSums, 0, static_cast<std::size_t>((blocks + 7) / 8 * 8));
  for (int blk = 0; blk < blocks; ++blk) {
    unsigned sum = 0;
    for (int i = 0; i < 8; ++i) {
      const std::uint8_t v = into.values[blk * 8 + i];
      if (v != kAbsent) sum += v;
    }
    into.blockSums[blk] = static_cast<std::uint8_t>(sum);
  }
}

Strategy* JoinWithValues(const Strategy& first, const Strategy& second, const std::uint8_t* values) {
  LayoutList merged = MergeLayoutLists(first.layouts, second.layouts);
  PlayTreeNode* tree = JoinPlayTrees(SharePlayTree(first.tree), SharePlayTree(second.tree));
  StrategyList none = nullptr;
  return NewStrategyWithValues(merged, '?', tree, Sum16(first.crossings, second.crossings),
                               Sum16(first.switches, second.switches), none, values);
}

void WriteFlushed(const char* text) {
  con::Write(text);
  con::Flush();
}

void WriteCount(long value) {
  con::WriteInt(value, 4);
  con::Flush();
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

// The cross product of two lists whose strategies all have packed values.
//
// Every join of a strategy a of the first list with a strategy b of the
// second takes a's values on the layouts only the first list covers (R1),
// b's on those only the second covers (R2), and the smaller of the two where
// both do. A join can therefore only cover another if its a covers the
// other's a on R1 and its b covers the other's b on R2. Those two relations
// are worked out once per cross product, and each join is then tested only
// against the joins made from rows and columns that can cover it (or that
// it can cover), instead of against the whole list.
class PackedCross {
 public:
  StrategyList Run(StrategyList& first, StrategyList& second, bool display);

 private:
  struct Entry {
    int column;
    Strategy* strategy;  // null once removed
  };

  void Collect(StrategyList list, std::vector<Strategy*>& into);
  void MakeRegions();
  // For each member, the members that are at least as good on the region.
  void Relate(const std::vector<Strategy*>& members, const std::vector<std::uint64_t>& region,
              std::vector<std::vector<int>>& up, std::vector<std::vector<int>>& down,
              std::vector<std::uint8_t>* matrix);
  Strategy* FindCover(int row, int column, const Strategy& candidate);
  Strategy* ScanForCover(int row, int column, const Strategy& candidate) const;
  void RemoveCovered(int row, int column, const Strategy& candidate);

  int words_ = 0;
  std::vector<Strategy*> rows_, columns_;
  std::vector<std::uint64_t> onlyFirst_, onlySecond_;  // lanes 0xFF inside the region
  std::vector<std::vector<int>> rowsUp_, rowsDown_, columnsUp_, columnsDown_;
  std::vector<std::uint8_t> columnRelation_;  // bit 0: row at least column; bit 1: at most
  std::vector<std::vector<Entry>> entries_;   // joins still in the list, by row
  std::vector<Strategy*> made_;               // every join made, in the order made
  std::vector<Strategy*> coverByColumn_;      // lately covering joins (eliminated: removed)
  Strategy* recentCovers_[4] = {};
};

void PackedCross::Collect(StrategyList list, std::vector<Strategy*>& into) {
  into.clear();
  for (; list; list = list->next) into.push_back(list);
}

void PackedCross::MakeRegions() {
  words_ = PackedBlockCount();
  onlyFirst_.assign(static_cast<std::size_t>(words_), 0);
  onlySecond_.assign(static_cast<std::size_t>(words_), 0);
  const Strategy& a = *rows_.front();
  const Strategy& b = *columns_.front();
  for (int w = 0; w < words_; ++w) {
    const std::uint64_t absentA = ((LoadWord(a.values + 8 * w) & kHigh) >> 7) * 0xFF;
    const std::uint64_t absentB = ((LoadWord(b.values + 8 * w) & kHigh) >> 7) * 0xFF;
    onlyFirst_[static_cast<std::size_t>(w)] = ~absentA & absentB;
    onlySecond_[static_cast<std::size_t>(w)] = absentA & ~absentB;
  }
}

void PackedCross::Relate(const std::vector<Strategy*>& members,
                         const std::vector<std::uint64_t>& region,
                         std::vector<std::vector<int>>& up, std::vector<std::vector<int>>& down,
                         std::vector<std::uint8_t>* matrix) {
  const int n = static_cast<int>(members.size());
  const auto un = static_cast<std::size_t>(n);
  up.assign(un, {});
  down.assign(un, {});
  if (matrix) matrix->assign(un * un, 0);
  // Only the words that hold layouts of the region take part.
  std::vector<int> used;
  for (int w = 0; w < words_; ++w)
    if (region[static_cast<std::size_t>(w)]) used.push_back(w);
  const std::size_t u = used.size();
  // The members' values on the region, flat and in falling order of their
  // sums there: a member can only be at least as good as one after it.
  std::vector<std::uint64_t> raw(un * u);
  std::vector<int> sum(un, 0);
  for (std::size_t i = 0; i < un; ++i)
    for (std::size_t k = 0; k < u; ++k) {
      const int w = used[k];
      const std::uint64_t v = LoadWord(members[i]->values + 8 * w) & region[static_cast<std::size_t>(w)];
      raw[i * u + k] = v;
      for (std::uint64_t t = v; t; t >>= 8) sum[i] += static_cast<int>(t & 0xFF);
    }
  std::vector<int> order(un);
  for (int i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = i;
  std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
    return sum[static_cast<std::size_t>(x)] > sum[static_cast<std::size_t>(y)];
  });
  // Per member a word of block sums over its region words (eight words at a
  // time): a cheap first test before the lanes themselves.
  std::vector<std::uint64_t> flat(un * u), blocks(un);
  for (std::size_t oi = 0; oi < un; ++oi) {
    const std::size_t i = static_cast<std::size_t>(order[oi]);
    std::uint64_t b = 0;
    for (std::size_t k = 0; k < u; ++k) {
      const std::uint64_t v = raw[i * u + k];
      flat[oi * u + k] = v;
      std::uint64_t lanes = v, total = 0;
      for (; lanes; lanes >>= 8) total += lanes & 0xFF;
      const unsigned shift = static_cast<unsigned>(k % 8) * 8;
      if (k < 8) b |= (total & 0x7F) << shift;
    }
    blocks[oi] = b;
  }
  auto atLeast = [&](std::size_t x, std::size_t y) {
    std::uint64_t missing = 0;
    const std::uint64_t* vx = flat.data() + x * u;
    const std::uint64_t* vy = flat.data() + y * u;
    for (std::size_t k = 0; k < u; ++k) missing |= ~(((vx[k] | kHigh) - vy[k])) & kHigh;
    return missing == 0;
  };
  for (std::size_t ox = 0; ox < un; ++ox) {
    const std::uint64_t bx = blocks[ox] | kHigh;
    for (std::size_t oy = ox + 1; oy < un; ++oy) {
      if (~(bx - blocks[oy]) & kHigh) continue;  // some block sum of y is larger
      if (!atLeast(ox, oy)) continue;
      const int x = order[ox], y = order[oy];
      const auto ux = static_cast<std::size_t>(x), uy = static_cast<std::size_t>(y);
      up[uy].push_back(x);
      down[ux].push_back(y);
      const bool equal = sum[ux] == sum[uy];  // at least as good with the same sum
      if (equal) {
        up[ux].push_back(y);
        down[uy].push_back(x);
      }
      if (matrix) {
        auto& m = *matrix;
        m[ux * un + uy] |= 1;
        m[uy * un + ux] |= 2;
        if (equal) {
          m[uy * un + ux] |= 1;
          m[ux * un + uy] |= 2;
        }
      }
    }
  }
  if (matrix)
    for (std::size_t i = 0; i < un; ++i) (*matrix)[i * un + i] = 3;
}

Strategy* PackedCross::FindCover(int row, int column, const Strategy& candidate) {
  // A join is most often covered by the join that covered the last one of
  // its column, or one of the last few: try those before any scan.
  Strategy*& byColumn = coverByColumn_[static_cast<std::size_t>(column)];
  if (byColumn && !byColumn->eliminated && CoverCache::Covers(*byColumn, candidate)) return byColumn;
  for (Strategy* s : recentCovers_)
    if (s && !s->eliminated && CoverCache::Covers(*s, candidate)) return byColumn = s;
  Strategy* found = ScanForCover(row, column, candidate);
  if (found) {
    byColumn = found;
    for (std::size_t i = std::size(recentCovers_) - 1; i > 0; --i) recentCovers_[i] = recentCovers_[i - 1];
    recentCovers_[0] = found;
  }
  return found;
}

Strategy* PackedCross::ScanForCover(int row, int column, const Strategy& candidate) const {
  const std::size_t q = columns_.size();
  auto scanRow = [&](int r) -> Strategy* {
    for (const Entry& e : entries_[static_cast<std::size_t>(r)]) {
      if (!e.strategy) continue;
      if (!(columnRelation_[static_cast<std::size_t>(e.column) * q + column] & 1)) continue;
      if (CoverCache::Covers(*e.strategy, candidate)) return e.strategy;
    }
    return nullptr;
  };
  if (Strategy* s = scanRow(row)) return s;
  for (int r : rowsUp_[static_cast<std::size_t>(row)])
    if (Strategy* s = scanRow(r)) return s;
  return nullptr;
}

void PackedCross::RemoveCovered(int row, int column, const Strategy& candidate) {
  const std::size_t q = columns_.size();
  auto scanRow = [&](int r) {
    for (Entry& e : entries_[static_cast<std::size_t>(r)]) {
      if (!e.strategy) continue;
      if (!(columnRelation_[static_cast<std::size_t>(e.column) * q + column] & 2)) continue;
      const char c = CompareStrategyRecords(*e.strategy, candidate);
      if (c == '<' || (c == '=' && CandidateWinsTie(*e.strategy, candidate))) {
        e.strategy->eliminated = 1;  // freed at the end; the cover cache may still point here
        e.strategy = nullptr;
      }
    }
  };
  scanRow(row);
  for (int r : rowsDown_[static_cast<std::size_t>(row)]) scanRow(r);
}

StrategyList PackedCross::Run(StrategyList& first, StrategyList& second, bool display) {
  Collect(first, rows_);
  Collect(second, columns_);
  MakeRegions();
  Relate(rows_, onlyFirst_, rowsUp_, rowsDown_, nullptr);
  Relate(columns_, onlySecond_, columnsUp_, columnsDown_, &columnRelation_);
  entries_.assign(rows_.size(), {});
  made_.clear();
  coverByColumn_.assign(columns_.size(), nullptr);
  for (Strategy*& r : recentCovers_) r = nullptr;

  Strategy candidate{};
  candidate.values = g_scratch.values;
  candidate.blockSums = g_scratch.blockSums;
  candidate.packedClean = 1;
  long counter = 0;
  for (std::size_t row = 0; row < rows_.size(); ++row) {
    ++counter;
    if (display) WriteCount(counter);
    const Strategy& a = *first;
    for (std::size_t column = 0; column < columns_.size(); ++column) {
      ++g_joins;
      const Strategy& b = *columns_[column];
      MergePackedValues(a, b, candidate);
      candidate.crossings = Sum16(a.crossings, b.crossings);
      candidate.switches = Sum16(a.switches, b.switches);
      if (FindCover(static_cast<int>(row), static_cast<int>(column), candidate)) continue;
      RemoveCovered(static_cast<int>(row), static_cast<int>(column), candidate);
      if (Strategy* joined = JoinWithValues(a, b, g_scratch.values)) {
        entries_[row].push_back({static_cast<int>(column), joined});
        made_.push_back(joined);
      }
    }
    DeleteFirstStrategy(first);
    if (display) WriteFlushed("\b\b\b\b    \b\b\b\b");
  }
  ReleaseStrategyList(second);

  // The survivors, the latest join first; the removed joins are freed.
  StrategyList acc = nullptr;
  for (Strategy* s : made_) {
    if (!s->eliminated) {
      s->next = acc;
      acc = s;
    } else {
      s->eliminated = 0;
      s->next = nullptr;
      StrategyList gone = s;
      DeleteFirstStrategy(gone);
    }
  }
  made_.clear();
  entries_.clear();
  return acc;
}

PackedCross g_packedCross;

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
StrategyList CrossStrategyLists(StrategyList& first, StrategyList& second) {
  if (!second || !first) {
    StrategyList result = second ? second : first;
    first = nullptr;
    second = nullptr;
    return result;
  }
  const bool display =
      static_cast<std::uint32_t>(CountStrategies(first)) * CountStrategies(second) >= 10;
  if (display) {
    WriteFlushed("(");
    WriteCount(CountStrategies(first));
    WriteFlushed("x");
    WriteCount(CountStrategies(second));
    WriteFlushed(")");
  }
  constexpr std::size_t kLargestRelated = 4096;  // columns related pairwise in a matrix
  if (AllPacked(first) && AllPacked(second) && CountStrategies(second) <= kLargestRelated) {
    StrategyList acc = g_packedCross.Run(first, second, display);
    if (display) WriteFlushed("\b\b\b\b\b\b\b\b\b\b\b           \b\b\b\b\b\b\b\b\b\b\b");
    return acc;
  }
  StrategyList acc = nullptr;
  long counter = 0;
  Strategy candidate{};
  candidate.values = g_scratch.values;
  candidate.blockSums = g_scratch.blockSums;
  candidate.packedClean = 1;
  g_covers.Start(CountStrategies(second));
  while (first) {
    ++counter;
    if (display) WriteCount(counter);
    int column = 0;
    for (Strategy* other = second; other; other = other->next, ++column) {
      ++g_joins;
      if (first->packedClean && other->packedClean) {
        MergePackedValues(*first, *other, candidate);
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
        g_covers.Start(CountStrategies(second));
        StrategyList single = joined;
        acc = UniteStrategyLists(acc, single);
      }
    }
    DeleteFirstStrategy(first);
    if (display) WriteFlushed("\b\b\b\b    \b\b\b\b");
  }
  ReleaseStrategyList(second);
  if (display) WriteFlushed("\b\b\b\b\b\b\b\b\b\b\b           \b\b\b\b\b\b\b\b\b\b\b");
  return acc;
}
