// The deal: four hand records built from North's and South's cards, the
// small-card limit, and the deal diagram.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cards/cards.h"

#include "cards/deal_context.h"

// The four hands: North's and South's cards, every other card with both
// defenders; no trick played, entries unlimited. Chooses the small-card limit.
void SetUpHands(DealContext& ctx, std::string_view north, std::string_view south);
void ComputeSmallCardLimit(DealContext& ctx);
char SmallCardLimit(const DealContext& ctx);
std::string HandText(const DealContext& ctx, Seat seat);  // the holding cut to 13 characters
void KnownCardTexts(const DealContext& ctx, std::string& west, std::string& east);
