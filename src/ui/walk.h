// Choosing one of the lettered lines and playing it trick by trick: the line
// plays declarer's cards, the user chooses the defenders' cards, and every
// card played is taken back again on the way out.
#pragma once

#include <string_view>

#include "search/analysis.h"
#include "strategy/results.h"
#include "strategy/strategy.h"
#include "ui/panel.h"

// Returns at Esc on the line prompt, with the deal at the start of play. The
// layout panel lives as long as the call.
void SelectLine(AnalysisContext& ctx, const LineTableArray& lines);
// The same on a panel the caller owns, which keeps its last state.
void SelectLine(AnalysisContext& ctx, LayoutPanelRecord& panel, const LineTableArray& lines);
// With the whole result of the analysis, Tab at the line prompt also shows
// its tables in the right-hand panel (the strategy x goal table and, in a
// matchpoint or IMP analysis, the payoff table); "?" and a letter tell a line
// in words there in any case.
void SelectLine(AnalysisContext& ctx, const AnalysisResult& result);
void SelectLine(AnalysisContext& ctx, LayoutPanelRecord& panel, const AnalysisResult& result);
void SelectLine(AnalysisContext& ctx, LayoutPanelRecord& panel, const LineTableArray& lines,
                const AnalysisResult* result);

void WalkLine(AnalysisContext& ctx, LayoutPanelRecord& panel, const Strategy& line,
              std::string_view letters);
void ChooseDefence(AnalysisContext& ctx, LayoutPanelRecord& panel, const PlayTreeNode* nodes,
                   bool& quit);
void ShowFinished(AnalysisContext& ctx, LayoutPanelRecord& panel, bool& quit);
// Whether the defenders' cards a and b are one choice for the plan: only
// cards that North-South do not hold or show lie between them, or both are
// small cards.
bool SameForDefenders(AnalysisContext& ctx, char a, char b);
// The node of the chain that answers the defender's card: one that is the
// same choice, placed with a defender as it is (or neither placed).
const PlayTreeNode* AnswerTo(AnalysisContext& ctx, const PlayTreeNode* nodes, char card);
