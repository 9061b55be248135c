// North-South's tricks once one defender has shown out: a small exhaustive
// count over the three hands that still hold cards.
#pragma once

#include <string_view>

#include "layouts/layout_context.h"

int TricksNS(LayoutContext& ctx, std::string_view north, std::string_view east, std::string_view south,
             std::string_view west);
// A trick in progress: the hand after the live defender has led `led`, the
// void defender has shown out.
int TricksNSLed(LayoutContext& ctx, std::string_view north, std::string_view east, std::string_view south,
                std::string_view west, char led);
