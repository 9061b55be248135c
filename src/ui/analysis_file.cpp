#include "ui/analysis_file.h"

bool saveAnswer = false;
