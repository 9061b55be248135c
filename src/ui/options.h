// The save options and the initialisation file "Quorvane.ini".
#pragma once

#include <string>

struct OutputOptionsRecord {
  bool writeEnabled = false;
  bool strategyGoalTable = true;
  bool tricksTable = true;
  bool payoffTable = true;
  bool dateAndTime = true;
};

extern OutputOptionsRecord OutputOptions;

inline constexpr const char* kIniFileName = "Quorvane.ini";

// Where the initialisation file is read and written; the default is the
// current directory. Tests point it at a directory of their own.
void SetIniPath(std::string path = kIniFileName);
const std::string& IniPath();

// Defaults, then the file.
void InitOutputOptions();
// Reads the file into OutputOptions; a missing file keeps the current values.
void ReadIniFile();
// Replaces the file by the eight-line form of OutputOptions; false when it
// could not, and then the old file is left whole.
bool WriteIniFile();
// The options screen; Enter keeps the changes and writes the file, with a
// notice in the message area when the file could not be written; Esc drops
// them.
void EditOutputOptions();
// Draws the page for options 0, 3, 4, 5 and 6 in the current window.
void ShowOptionsPage(bool writeEnabled, bool strategyGoalTable, bool tricksTable,
                     bool payoffTable, bool dateAndTime);
