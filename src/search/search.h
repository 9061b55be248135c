// The play search: a depth-first walk over every play of the suit that
// builds the list of North-South strategies worth keeping.
#pragma once

#include "layouts/layout_list.h"
#include "strategy/strategy.h"

// The layout list stays the caller's.
StrategyList DeclarerNode(LayoutList layouts);
StrategyList TryDeclarerCard(char card, LayoutList layouts);
StrategyList DefenderNode(LayoutList layouts);
// Takes the list over: it goes to a leaf strategy or is released.
StrategyList TryDefenderCard(char card, LayoutList& layouts);
