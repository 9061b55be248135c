#include "strategy/compare.h"

#include "strategy/packed.h"

namespace {

// One word of block sums, or of values, into a comparison. A value word
// gives false when one covers a layout of it that the other does not.
void CompareSumWord(std::uint64_t a, std::uint64_t b, bool& anyGreater, bool& anyLess) {
  std::uint64_t greater, less;
  CompareLanes(a, b, greater, less);
  anyGreater |= greater != 0;
  anyLess |= less != 0;
}
bool CompareValueWord(std::uint64_t a, std::uint64_t b, bool& anyGreater, bool& anyLess) {
  if ((a ^ b) & kHighLanes) return false;
  const std::uint64_t absentLanes = MarkedLanes(a);
  CompareSumWord(a & ~absentLanes, b & ~absentLanes, anyGreater, anyLess);
  return true;
}

// Packed comparison; gives 0 when the two do not cover the same layouts, so
// the caller falls back on the lists (and their reports).
char ComparePacked(StrategyContext& ctx, const Strategy& first, const Strategy& second) {
  const int words = PackedBlockCount(ctx);
  bool anyGreater = false, anyLess = false;
  // Block sums first: a block whose sum is larger holds a layout with more
  // tricks, so two blocks differing both ways settle '|' at once.
  const int sumWords = (words + 7) / 8;
  for (int w = 0; w < sumWords; ++w)
    CompareSumWord(PackedWord(first.blockSums + 8 * w), PackedWord(second.blockSums + 8 * w), anyGreater, anyLess);
  if (anyGreater && anyLess) return '|';
  for (int w = 0; w < words; ++w) {
    if (!CompareValueWord(PackedWord(first.values + 8 * w), PackedWord(second.values + 8 * w), anyGreater, anyLess))
      return 0;
    if (anyGreater && anyLess) return '|';
  }
  return ComparisonOf(anyGreater, anyLess);
}

// ComparePacked on the given words only (and the words of block sums that
// hold theirs).
char ComparePackedOn(const Strategy& first, const Strategy& second, const int* words, int count) {
  bool anyGreater = false, anyLess = false;
  int lastSumWord = -1;
  for (int i = 0; i < count; ++i) {
    const int w = words[i] / 8;
    if (w == lastSumWord) continue;
    lastSumWord = w;
    CompareSumWord(PackedWord(first.blockSums + 8 * w), PackedWord(second.blockSums + 8 * w), anyGreater, anyLess);
  }
  if (anyGreater && anyLess) return '|';
  for (int i = 0; i < count; ++i) {
    const int w = words[i];
    if (!CompareValueWord(PackedWord(first.values + 8 * w), PackedWord(second.values + 8 * w), anyGreater, anyLess))
      return 0;
    if (anyGreater && anyLess) return '|';
  }
  return ComparisonOf(anyGreater, anyLess);
}

}  // namespace

char CompareStrategyRecordsOn(StrategyContext& ctx, const Strategy& first, const Strategy& second, const int* words,
                              int count) {
  if (first.packedClean && second.packedClean) {
    const char packed = ComparePackedOn(first, second, words, count);
    if (packed) return packed;
  }
  return CompareStrategyRecords(ctx, first, second);
}

char CompareTricks(StrategyContext& ctx, std::uint8_t first, std::uint8_t second) {
  if (first == second) return '=';
  if (static_cast<std::int8_t>(first) < 0 || static_cast<std::int8_t>(second) < 0)
    ctx.reports.Report("Only one is Unassigned or Unknown");
  return first < second ? '<' : '>';
}

char CompareStrategies(StrategyContext& ctx, LayoutList first, LayoutList second) {
  char result = '=';
  while ((first || second) && result != '|') {
    if (!first || !second) {
      ctx.reports.Report("should not compare different sets");
      break;
    }
    if (first->mask != second->mask) ctx.reports.Report("should not compare different sets");
    switch (CompareTricks(ctx, first->value, second->value)) {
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

char CompareStrategyRecords(StrategyContext& ctx, const Strategy& first, const Strategy& second) {
  if (first.packedClean && second.packedClean) {
    const char packed = ComparePacked(ctx, first, second);
    if (packed) return packed;
  }
  return CompareStrategies(ctx, LayoutsOf(ctx, first), LayoutsOf(ctx, second));
}

std::uint64_t ListLength(StrategyList list) {
  std::uint64_t length = 0;
  for (; list; list = list->next) ++length;
  return length;
}
