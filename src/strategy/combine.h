// Comparing strategies layout by layout and combining strategy lists: the
// union at declarer's choices and the cross product at the defenders'.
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

void DropDominated(StrategyContext& ctx, StrategyList& list, const Strategy& candidate, bool& dominated);
StrategyList UniteStrategyLists(StrategyContext& ctx, StrategyList& first, StrategyList& second);
Strategy* JoinStrategies(StrategyContext& ctx, const Strategy& first, const Strategy& second);
StrategyList CrossStrategyLists(StrategyContext& ctx, StrategyList& first, StrategyList& second);

// Joins made by CrossStrategyLists since the last reset (the benchmark's
// signature of the search).
std::uint64_t JoinCount();
void ResetJoinCount();
