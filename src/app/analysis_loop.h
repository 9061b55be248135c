// The analysis loop: one cycle per suit combination, from entry to release.
#pragma once

void RunAnalysisLoop();
