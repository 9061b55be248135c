// Comparing two strategies layout by layout, as the union and the cross
// product of strategy lists do for every pair they meet.
#pragma once

#include <cstdint>

#include "strategy/strategy.h"

// '=', '<' or '>' for two trick values.
char CompareTricks(StrategyContext& ctx, std::uint8_t first, std::uint8_t second);
// '=', '<', '>' or '|' for two layout lists covering the same layouts.
char CompareStrategies(StrategyContext& ctx, LayoutList first, LayoutList second);
// The same comparison on two strategies, by their packed values where both
// allow it.
char CompareStrategyRecords(StrategyContext& ctx, const Strategy& first, const Strategy& second);

// '=', '<', '>' or '|' from whether some layout was found better and some
// worse.
inline char ComparisonOf(bool anyGreater, bool anyLess) {
  if (anyGreater && anyLess) return '|';
  if (anyGreater) return '>';
  if (anyLess) return '<';
  return '=';
}

// CompareStrategyRecords for two strategies known to be absent on every
// word of packed values but words[0, count) (in rising order): the same
// answer, reading only those.
char CompareStrategyRecordsOn(StrategyContext& ctx, const Strategy& first, const Strategy& second, const int* words,
                              int count);

// The tie-break between strategies with equal results: true when the
// candidate is to replace the one in the list.
inline bool CandidateWinsTie(const Strategy& inList, const Strategy& candidate) {
  if (candidate.switches != inList.switches) return candidate.switches < inList.switches;
  return candidate.crossings < inList.crossings;
}

// The length of a list counted in full: lists of 65536 and more strategies
// occur (with eight unknown cards), beyond the reach of CountStrategies.
std::uint64_t ListLength(StrategyList list);
