// The texts the right-hand panel shows instead of the layout table: the
// strategy x goal table, the payoff table and a line in words, each under a
// heading of one row that says what it shows, broken into rows that fit the
// panel.
#pragma once

#include <string>
#include <vector>

#include "search/analysis.h"
#include "strategy/describe.h"
#include "ui/line_words.h"

// Room on a row of the panel: its 40 columns but the last, which would wrap.
inline constexpr int kPanelTextWidth = 39;

struct PanelRow {
  std::string text;
  int sentence = -1;  // the sentence of a line in words the row belongs to
};

struct PanelText {
  std::string heading;
  std::vector<PanelRow> rows;
};

// The chance of each lettered line for each goal of the results table, and
// its tricks on average, four columns to a block; then the goals the table
// leaves out because every line makes them, or none does.
PanelText GoalTableText(StrategyContext& ctx, const AnalysisResult& result);
// Matchpoint or IMP analysis: what each line wins against each other.
PanelText PayoffTableText(StrategyContext& ctx, const LineTableArray& lines);
// The line's sentences, each after its trick, and where it parts from the
// lines that begin as it does.
PanelText WordsText(const LineWords& words);
