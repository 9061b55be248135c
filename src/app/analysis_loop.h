// The analysis loop: one cycle per suit combination, from entry to release.
#pragma once

#include "search/analysis.h"
#include "ui/options.h"

// The save question, when writing is on, offers and remembers the answer in
// the settings.
void RunAnalysisLoop(AnalysisContext& ctx, SaveSettings& settings, Scoring scoring);
