// The play search: a depth-first walk over every play of the suit that
// builds the list of North-South strategies worth keeping.
#pragma once

#include "layouts/layout_list.h"
#include "search/analysis.h"
#include "strategy/strategy.h"

// The layout list stays the caller's.
StrategyList DeclarerNode(AnalysisContext& ctx, LayoutList layouts);
StrategyList TryDeclarerCard(AnalysisContext& ctx, char card, LayoutList layouts);
StrategyList DefenderNode(AnalysisContext& ctx, LayoutList layouts);
// Takes the list over: it goes to a leaf strategy or is released.
StrategyList TryDefenderCard(AnalysisContext& ctx, char card, LayoutList& layouts);
