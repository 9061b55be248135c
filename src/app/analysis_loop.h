// The analysis loop: one cycle per suit combination, from entry to release.
#pragma once

#include "search/analysis.h"

void RunAnalysisLoop(AnalysisContext& ctx, Scoring scoring);
