// The working state of one analysis: everything the search, the evaluation
// and the walk of a line read and write while one combination is analysed.
// The caller owns it and passes it down, so that several analyses can run
// side by side, each in its own context.
#pragma once

#include "strategy/combine.h"

struct AnalysisContext {
  CombineScratch combine;
  // Told of the progress of every cross product; none for a silent search.
  CrossProgress* progress = nullptr;
};
