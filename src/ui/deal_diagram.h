// The deal diagram: the four hands around the table at the bottom left of
// the screen, the cards of the trick in play in white.
#pragma once

#include "cards/deal_context.h"

void DrawDeal(const DealContext& ctx);
void DrawSeat(const DealContext& ctx, Seat seat);
// Blanks the diagram's place.
void ClearDeal();
