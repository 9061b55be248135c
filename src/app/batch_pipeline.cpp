#include "app/batch_pipeline.h"

#include "app/errors.h"
#include "cards/deal.h"
#include "cards/play.h"
#include "search/search.h"
#include "strategy/evaluate.h"
#include "strategy/payoff.h"

namespace {

void SetEvaluationMode(const BatchSettings& settings) {
  if (settings.matchpoint)
    SetMatchpointMode();
  else if (settings.imp)
    SetImpMode(settings.contract, settings.tricksNeeded);
  else
    SetStandardMode();
}

}  // namespace

bool BatchAnalysis::Complete() const { return MemoryOk() && result; }

void EvaluateCombination(const BatchSettings& settings, const Combination& combination,
                         BatchAnalysis& a) {
  CheckMemory();
  SetUpDeal(combination.north, combination.south, combination.knownWest, combination.knownEast);
  a.layouts = AllLayouts();
  SetEchoDepth(0);
  a.result = DeclarerNode(a.layouts);
  ReleaseLayoutList(a.layouts);
  SetEvaluationMode(settings);
  EvaluateStrategies(a.result, a.best, a.lines, a.goalLines, a.special);
}

void ReleaseAnalysis(BatchAnalysis& a) {
  ReleaseLayoutList(a.layouts);
  ReleaseStrategyList(a.result);
  DisposeSpareNodes();
  CheckMemory();
}
