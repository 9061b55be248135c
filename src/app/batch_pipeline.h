// The problem the batch command hands to the analysis pipeline for one
// combination.
#pragma once

#include "app/batch_combination.h"
#include "app/batch_options.h"
#include "search/analysis.h"

Problem BatchProblem(const BatchSettings& settings, const Combination& combination);
