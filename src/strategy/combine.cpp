#include "strategy/combine.h"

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

StrategyList UniteStrategyLists(StrategyList& first, StrategyList& second) {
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
