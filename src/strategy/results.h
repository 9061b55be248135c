// The results of an evaluation, filled by EvaluateStrategies and read by the
// tables, the layout panel, the line walk and the analysis file.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "strategy/strategy.h"

// Element i: the largest element i of the remaining strategies' goal totals.
using BestTotalsArray = std::array<std::int32_t, 11>;
// The strategy bearing each letter 'A'..'Z' (index letter - 'A'); not owned.
using LineTableArray = std::array<Strategy*, 26>;
// For each shown goal "[" + letters + "]"; empty for a goal not shown.
using GoalLinesArray = std::array<std::string, 11>;

inline Strategy* LineOf(const LineTableArray& lines, char letter) {
  return lines[static_cast<std::size_t>(letter - 'A')];
}
