// The save options and the initialisation file "Quorvane.ini".
#pragma once

struct OutputOptionsRecord {
  bool writeEnabled = false;
  bool strategyGoalTable = true;
  bool tricksTable = true;
  bool payoffTable = true;
  bool dateAndTime = true;
};

extern OutputOptionsRecord OutputOptions;

void InitOutputOptions();
void EditOutputOptions();
