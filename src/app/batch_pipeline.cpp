/*
 * Joins two sources into one Problem: the hands, known cards, conditions and entries come from the
 * combination, while the scoring, contract and tricks needed come from the settings shared by the
 * whole run.
 */
#include "app/batch_pipeline.h"

Problem BatchProblem(const BatchSettings& settings, const Combination& combination) {
  Problem problem;
  problem.north = combination.north;
  problem.south = combination.south;
  problem.knownWest = combination.knownWest;
  problem.knownEast = combination.knownEast;
  problem.conditions = combination.conditions;
  problem.entries = combination.entries;
  problem.scoring = settings.imp          ? Scoring::kImp
                    : settings.matchpoint ? Scoring::kMatchpoint
                                          : Scoring::kStandard;
  problem.contract = settings.contract;
  problem.tricksNeeded = settings.tricksNeeded;
  return problem;
}
