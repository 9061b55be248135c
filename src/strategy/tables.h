// The result tables of an evaluation, written line by line to the console
// at its cursor or to the analysis file.
#pragma once

#include <string>

#include "platform/text_output.h"
#include "strategy/strategy.h"
#include "strategy/results.h"

inline constexpr int kScreenLineWidth = 15;
inline constexpr int kFileLineWidth = 255;

// lineWidth: letter texts are cut to this many characters (a beat cycle
// excepted).
void WriteResultsTable(StrategyContext& ctx, TextOut& out, const BestTotalsArray& bestTotals,
                       const GoalLinesArray& goalLines, const std::string& specialBest,
                       int lineWidth);
void WriteStrategyGoalTable(StrategyContext& ctx, TextOut& out, const LineTableArray& lineTable,
                            const GoalLinesArray& goalLines);
// Matchpoint or IMP analysis only: the payoff of every lettered line against
// every other.
void WritePayoffTable(StrategyContext& ctx, TextOut& out, const LineTableArray& lineTable);
