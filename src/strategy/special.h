// Matchpoint and IMP evaluation: the evaluation mode and the payoff of one
// line against another.
#pragma once

#include "scoring/contract.h"

void SetStandardMode();
void SetMatchpointMode();
void SetImpMode(const Contract& contract, int tricksNeeded);
bool SpecialAnalysis();
