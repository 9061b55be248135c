/*
 * Holds the evaluation mode in one record shared by all callers, which each setter replaces whole.
 */
#include "strategy/special.h"

namespace {
// At most one flag is set; both false means standard.
struct Mode {
  bool matchpoint = false;
  bool imp = false;
  Contract contract;
  int tricksNeeded = 0;
} g_mode;
}  // namespace

void SetStandardMode() { g_mode = Mode{}; }
void SetMatchpointMode() { g_mode = Mode{true, false, {}, 0}; }
void SetImpMode(const Contract& contract, int tricksNeeded) {
  g_mode = Mode{false, true, contract, tricksNeeded};
}
bool SpecialAnalysis() { return g_mode.matchpoint || g_mode.imp; }
