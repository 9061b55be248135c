// Start-up, the main menu and its information screens, and the leak check at
// the end of the run.
#pragma once

#include <cstdint>

struct AnalysisModeFlags {
  bool matchpoint = false;
  bool imp = false;
};

extern AnalysisModeFlags AnalysisMode;

// The whole run after the console is bound: initialisation, the main menu
// until Esc, the leak check. Gives the exit code.
int RunProgram();

void RunMainMenu();
int SelectMenuOption();
void ShowAbout();
void ShowHelpNotice();

// Free memory remembered after start-up.
std::uint32_t StartFreeMemory();
