// The engine's road from one combination to its lettered lines, taken by the
// batch command. Every call into the engine's search and evaluation is in
// EvaluateCombination, so that the road can be changed in one place.
#pragma once

#include <string>

#include "app/batch_combination.h"
#include "app/batch_options.h"
#include "layouts/layout_list.h"
#include "strategy/results.h"
#include "strategy/strategy.h"

// What one evaluation holds. `result` owns the strategies that `lines`
// points into; ReleaseAnalysis gives back everything.
struct BatchAnalysis {
  LayoutList layouts = nullptr;
  StrategyList result = nullptr;
  BestTotalsArray best{};
  LineTableArray lines{};
  GoalLinesArray goalLines{};
  std::string special;

  // False when the memory guard cut the evaluation short.
  bool Complete() const;
};

// Sets up the deal of the combination, searches every play and evaluates
// the strategies in the analysis of the settings. The deal, the layout
// weights and the evaluation mode stay set until the next call, for the
// writers of the record.
void EvaluateCombination(const BatchSettings& settings, const Combination& combination,
                         BatchAnalysis& analysis);

void ReleaseAnalysis(BatchAnalysis& analysis);
