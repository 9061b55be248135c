// Choosing one of the lettered lines and playing it trick by trick: the line
// plays declarer's cards, the user chooses the defenders' cards, and every
// card played is taken back again on the way out.
#pragma once

#include <string_view>

#include "search/analysis.h"
#include "strategy/results.h"
#include "strategy/strategy.h"

// Returns at Esc on the line prompt, with the deal at the start of play.
void SelectLine(AnalysisContext& ctx, const LineTableArray& lines);

void WalkLine(AnalysisContext& ctx, const Strategy& line, std::string_view letters);
void ChooseDefence(AnalysisContext& ctx, const PlayTreeNode* nodes, bool& quit);
void ShowFinished(AnalysisContext& ctx, bool& quit);
// Whether the defenders' cards a and b are one choice for the plan: only
// cards that North-South do not hold or show lie between them, or both are
// small cards.
bool SameForDefenders(AnalysisContext& ctx, char a, char b);
