// The save options and the initialisation file "Quorvane.ini".
#pragma once

#include <string>

#include "platform/clock.h"

struct OutputOptionsRecord {
  bool writeEnabled = false;
  bool strategyGoalTable = true;
  bool tricksTable = true;
  bool payoffTable = true;
  bool dateAndTime = true;
};

inline constexpr const char* kIniFileName = "Quorvane.ini";

// The program's save settings, owned by the run and handed to what reads them.
struct SaveSettings {
  OutputOptionsRecord options;
  // Where the initialisation file is read and written; the default is the
  // current directory.
  std::string iniPath = kIniFileName;
  // The answer last given to "Save analysis to file: "; No at start-up.
  bool saveAnswer = false;
  // The time of the date line of a saved analysis.
  sysclock::Clock clock = sysclock::Now;
};

// Defaults, then the file.
void InitOutputOptions(SaveSettings& settings);
// Reads the file into the options; a missing file keeps the current values.
void ReadIniFile(SaveSettings& settings);
// Replaces the file by the eight-line form of the options; false when it
// could not, and then the old file is left whole.
bool WriteIniFile(const SaveSettings& settings);
// The options screen; Enter keeps the changes and writes the file, with a
// notice in the message area when the file could not be written; Esc drops
// them.
void EditOutputOptions(SaveSettings& settings);
// Draws the page for options 0, 3, 4, 5 and 6 in the current window.
void ShowOptionsPage(bool writeEnabled, bool strategyGoalTable, bool tricksTable,
                     bool payoffTable, bool dateAndTime);
