// The error window of the interactive program: how it shows the engine's
// reports of internal inconsistencies.
#pragma once

#include <string_view>

// Shows "Error:" and the message in a green window, waits for Enter, returns.
void ShowErrorWindow(std::string_view message);
