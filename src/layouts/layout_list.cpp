#include "layouts/layout_list.h"

// Placeholder until the layout lists land.
bool DisposeSpareNodes() { return false; }
