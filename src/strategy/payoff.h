// Matchpoint and IMP evaluation: the evaluation mode, the payoff of one line
// against another, the lines no other line beats, the elimination of
// dominated lines, the beat cycle and the text naming the best lines.
#pragma once

#include <cstdint>
#include <string>

#include "scoring/contract.h"
#include "strategy/results.h"
#include "strategy/strategy.h"

void SetStandardMode();
void SetMatchpointMode();
void SetImpMode(const Contract& contract, int tricksNeeded);
bool SpecialAnalysis();

// Payoff of x against y in layout weight: positive when x beats y.
std::int32_t GetValue(const Strategy& x, const Strategy& y);
std::int32_t MatchpointValue(LayoutList x, LayoutList y);
std::int32_t ImpValue(LayoutList x, LayoutList y);

// Sets every beater and gives the number of strategies no other beats.
int FindUnbeaten(StrategyList list);
void EliminateDominated(StrategyList list);
bool DominatedBy(const Strategy& s, const Strategy& r, StrategyList list);
bool DominatedByMixture(const Strategy& s, const Strategy& q, const Strategy& r,
                        StrategyList list);
bool LosesToAll(const Strategy& s, StrategyList list);
// The opponent that refuted the last domination test, tried first by the
// next one; none at the start of every elimination.
const Strategy* ReferenceStrategy();

// A strategy on a cycle of beater links through every remaining strategy,
// or none.
Strategy* BuildBeatCycle(StrategyList list);
// Both walk at most maxSteps beater links (the list length bounds a sound
// cycle), so a broken chain cannot keep them going.
bool InCycle(const Strategy& s, const Strategy& start, int maxSteps);
bool InsertIntoCycle(Strategy& s, Strategy& start, int maxSteps);

bool UnbeatenMatchMax(StrategyList list, std::int32_t bestExpected);

// The text naming the matchpoint or IMP best lines; may letter further lines.
// unbeatenCount is FindUnbeaten's count.
void BuildSpecialBest(StrategyList list, int unbeatenCount, const BestTotalsArray& bestTotals,
                      const GoalLinesArray& goalLines, LineTableArray& lineTable, char& nextLetter,
                      std::string& specialBest);
