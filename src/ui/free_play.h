// Free play: from the line prompt the user plays every card himself,
// declarer's and the defenders', and each card that may be played shows its
// figure for the goal chosen (search/choices.h), the best one lit.
#pragma once

#include "search/analysis.h"
#include "ui/panel.h"

// Returns at Esc with the deal at the start of play; the panel's own view
// is drawn again by the caller.
void FreePlay(AnalysisContext& ctx, const AnalysisResult& result);
