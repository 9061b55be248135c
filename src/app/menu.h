// Start-up, the main menu and its information screens, and the leak check at
// the end of the run.
#pragma once

#include <cstddef>

#include "platform/memory.h"
#include "search/analysis.h"
#include "ui/options.h"

// The whole run after the console is bound: initialisation, the main menu
// until Esc, the leak check. The analyses share one context, with a budget of
// `memoryBudget` bytes, and the save settings of the run, read from the
// initialisation file in the current directory. Gives the exit code.
int RunProgram(std::size_t memoryBudget = mem::kDefaultBudget);
// The same on a context the caller made.
int RunProgram(AnalysisContext& ctx);

void RunMainMenu(AnalysisContext& ctx, SaveSettings& settings);
int SelectMenuOption();
void ShowAbout();
void ShowHelpNotice();
