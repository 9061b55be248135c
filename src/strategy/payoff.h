// Matchpoint and IMP evaluation: the evaluation mode, the payoff of one line
// against another, the lines no other line beats, the elimination of
// dominated lines, the beat cycle and the text naming the best lines.
#pragma once

#include <cstdint>
#include <string>

#include "scoring/contract.h"
#include "strategy/results.h"
#include "strategy/strategy.h"

void SetStandardMode(StrategyContext& ctx);
void SetMatchpointMode(StrategyContext& ctx);
void SetImpMode(StrategyContext& ctx, const Contract& contract, int tricksNeeded);
bool SpecialAnalysis(StrategyContext& ctx);

// Payoff of x against y in layout weight: positive when x beats y.
std::int32_t GetValue(StrategyContext& ctx, const Strategy& x, const Strategy& y);
std::int32_t MatchpointValue(StrategyContext& ctx, LayoutList x, LayoutList y);
std::int32_t ImpValue(StrategyContext& ctx, LayoutList x, LayoutList y);

// Sets every beater and gives the number of strategies no other beats.
int FindUnbeaten(StrategyContext& ctx, StrategyList list);
void EliminateDominated(StrategyContext& ctx, StrategyList list);
bool DominatedBy(StrategyContext& ctx, const Strategy& s, const Strategy& r, StrategyList list);
bool DominatedByMixture(StrategyContext& ctx, const Strategy& s, const Strategy& q, const Strategy& r,
                        StrategyList list);
bool LosesToAll(StrategyContext& ctx, const Strategy& s, StrategyList list);
// The opponent that refuted the last domination test, tried first by the
// next one; none at the start of every elimination.
const Strategy* ReferenceStrategy(StrategyContext& ctx);

// A strategy on a cycle of beater links through every remaining strategy,
// or none.
Strategy* BuildBeatCycle(StrategyContext& ctx, StrategyList list);
// Both walk at most maxSteps beater links (the list length bounds a sound
// cycle), so a broken chain cannot keep them going.
bool InCycle(const Strategy& s, const Strategy& start, int maxSteps);
bool InsertIntoCycle(StrategyContext& ctx, Strategy& s, Strategy& start, int maxSteps);

bool UnbeatenMatchMax(StrategyList list, std::int32_t bestExpected);

// The text naming the matchpoint or IMP best lines; may letter further lines.
// unbeatenCount is FindUnbeaten's count.
void BuildSpecialBest(StrategyContext& ctx, StrategyList list, int unbeatenCount, const BestTotalsArray& bestTotals,
                      const GoalLinesArray& goalLines, LineTableArray& lineTable, char& nextLetter,
                      std::string& specialBest);
