// Evaluation of the final strategy list: goal totals from the exact layout
// weights, removal of lines dominated by those totals, and the letters of the
// lines that are best for some goal.
#pragma once

#include <string>

#include "strategy/results.h"
#include "strategy/strategy.h"

// Longest letter text kept (the fixed-length texts of the results).
inline constexpr std::size_t kMaxLetterText = 255;

// Fills the results from the list, which stays with the caller, pruned, with
// the layout lists of the lettered lines made. When the memory guard is down
// after the goal totals, or after the lists of the lettered lines, nothing is
// filled.
void EvaluateStrategies(StrategyContext& ctx, StrategyList& list, BestTotalsArray& bestTotals, LineTableArray& lineTable,
                        GoalLinesArray& goalLines, std::string& specialBest);

void ComputeGoalTotals(StrategyContext& ctx, LayoutList layouts, GoalTotals& totals);
// The same for a strategy, from its values where its list waits for first
// use (LayoutsOf), which it leaves waiting.
void ComputeGoalTotals(StrategyContext& ctx, const Strategy& strategy, GoalTotals& totals);
// '<', '>' or '|'; equal expected tricks always give '|'.
char CompareByGoals(StrategyContext& ctx, const Strategy& first, const Strategy& second);
// Whether both lists reach the goal on exactly the same layouts.
bool SameSuccessLayouts(StrategyContext& ctx, LayoutList first, LayoutList second, int goal);
void MarkMaximal(StrategyContext& ctx, StrategyList list);
// unbeatenFound: some line is beaten by no other (special analysis only).
void PruneStrategies(StrategyContext& ctx, StrategyList& list, bool unbeatenFound);

struct GoalRangeResult {
  int sureCount;  // goals from 1 up that every line reaches with certainty
  int topGoal;    // highest goal some line reaches with a chance above 0
};
GoalRangeResult GoalRange(StrategyContext& ctx, StrategyList list);
void BestPerGoal(StrategyList list, BestTotalsArray& bestTotals);

// Gives the next letter to a strategy that has none yet; beyond 'Y' it is
// marked '*' and stays out of the line table.
void AssignLetter(Strategy& strategy, char& nextLetter, LineTableArray& lineTable);
// The letter text with the letter in alphabetical place, '*' at the end.
std::string InsertLetter(StrategyContext& ctx, char letter, const std::string& text);
