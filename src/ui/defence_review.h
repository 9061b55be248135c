// At the end of a walked line: whether the defence the user chose gave
// declarer more tricks than best defence would have left him.
#pragma once

#include <string>

#include "search/analysis.h"
#include "strategy/strategy.h"

// With the cards of the walk on the table (the line's first card included)
// and `achieved` the tricks the walk ends with: e.g. "East's king gave a
// trick: best defence holds you to 2", or "" when the defence was as good as
// best defence on every layout that fits the cards shown. It replays the
// walk to find the card that gave the trick and leaves the deal as it was;
// nothing is echoed meanwhile.
std::string DefenceNote(AnalysisContext& ctx, const Strategy& line, int achieved);
