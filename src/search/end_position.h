// North-South's tricks once one defender has shown out: a small exhaustive
// count over the three hands that still hold cards.
#pragma once

#include <string_view>

#include "layouts/layout_context.h"

// The three hands that still hold cards once a defender is void, as the
// end-position count works on them: the hand before the live defender, the
// defender, the hand after him.
struct EndPositionHand {
  char cards[16];  // highest first
  std::int8_t length;
};

struct EndPositionHands {
  EndPositionHand before{};
  EndPositionHand defender{};
  EndPositionHand after{};
};

struct AnalysisContext;

int TricksNS(AnalysisContext& ctx, std::string_view north, std::string_view east, std::string_view south,
             std::string_view west);
// A trick in progress: the hand after the live defender has led `led`, the
// void defender has shown out.
int TricksNSLed(AnalysisContext& ctx, std::string_view north, std::string_view east, std::string_view south,
                std::string_view west, char led);

// North-South's further tricks once a defender has just shown out (a trick
// in progress or not), counted as the search counts them: by TricksNS or
// TricksNSLed on the current hands, or, with limited entries, by the count
// that follows the entries (cards/known_play.h).
int TricksAfterShowOut(AnalysisContext& ctx);
// The tricks declarer still takes once a walked line has no more to say: the
// winners left when the defenders are out, the count after a show-out, none
// when no hand may lead.
int TricksAtLineEnd(AnalysisContext& ctx);
