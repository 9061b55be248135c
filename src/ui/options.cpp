#include "ui/options.h"

OutputOptionsRecord OutputOptions;

void InitOutputOptions() { OutputOptions = OutputOptionsRecord{}; }
void EditOutputOptions() {}
