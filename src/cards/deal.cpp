/*
 * Builds the four hands from North's and South's cards and derives from them the rank up to which
 * a trick counts for nobody. The defenders' holdings are possibilities, not facts: both start with
 * every missing card, and play narrows them.
 */
#include "cards/deal.h"

#include "cards/play.h"

namespace {

// A card proper: a rank character, not the show-out mark nor the unplayed mark.
bool IsRealCard(char c) { return c != '-' && CardIn(c, kRanks); }

// The last card of a text, or '-' for an empty text: ranking below every card
// keeps the limit search below well defined for hands that hold nothing.
char LastCard(std::string_view text) { return text.empty() ? '-' : text.back(); }

}  // namespace

void SetUpHands(DealContext& ctx, std::string_view north, std::string_view south) {
  for (Seat seat = kNorth; seat <= kWest; ++seat) {
    HandRecord& hand = ctx.hands[seat];
    hand.holding.clear();
    hand.played.clear();
    hand.trickCard = '?';
    hand.tricksWon = 0;
  }
  // Clears earlier limits, so entry limits must be set after this call. ctx.play is not touched
  // here.
  ctx.entries = EntryLimits{};
  for (char card : kRanks) {
    if (CardIn(card, north)) {
      InsertCard(card, ctx.hands[kNorth].holding);
    } else if (CardIn(card, south)) {
      InsertCard(card, ctx.hands[kSouth].holding);
    } else {
      InsertCard(card, ctx.hands[kEast].holding);
      InsertCard(card, ctx.hands[kWest].holding);
    }
  }
  ComputeSmallCardLimit(ctx);
}

void ComputeSmallCardLimit(DealContext& ctx) {
  const Holding& northHolding = ctx.hands[kNorth].holding;
  const Holding& southHolding = ctx.hands[kSouth].holding;
  const Holding ns = northHolding + southHolding;
  // k is the number of cards the defenders share. North "AQ7" and South "K42" give k = 7, and the
  // higher last card is 7. Stepping down past held cards gives 6, climbing stops at the held 7,
  // and the final step down makes the limit 6.
  const std::size_t k = ns.size() < 13 ? 13 - ns.size() : 0;
  const std::string_view n = std::string_view(northHolding).substr(0, k);
  const std::string_view s = std::string_view(southHolding).substr(0, k);

  char limit;
  if (n.size() > s.size()) {
    limit = LastCard(n);
  } else if (s.size() > n.size()) {
    limit = LastCard(s);
  } else {
    const char a = LastCard(n), b = LastCard(s);
    limit = IsHigher(a, b) ? a : b;
  }
  if (IsHigher(limit, '9')) limit = '9';
  while (CardIn(limit, ns) && limit != '2') limit = NextLowerOf(limit);
  while (CardIn(limit, ns)) limit = NextHigherOf(limit);
  while (!CardIn(limit, ns) && IsHigher('9', limit)) limit = NextHigherOf(limit);
  if (CardIn(limit, ns)) limit = NextLowerOf(limit);
  ctx.smallCardLimit = limit;
}

char SmallCardLimit(const DealContext& ctx) { return ctx.smallCardLimit; }

std::string HandText(const DealContext& ctx, Seat seat) { return ctx.hands[seat].holding.substr(0, 13); }

void KnownCardTexts(const DealContext& ctx, std::string& west, std::string& east) {
  const HandRecord& w = ctx.hands[kWest];
  const HandRecord& e = ctx.hands[kEast];
  west = w.played;
  // An empty East holding means that everything left in West's holding is certainly West's;
  // otherwise those cards are only possible and stay out.
  if (e.holding.empty()) west += w.holding;
  if (IsRealCard(w.trickCard)) west += w.trickCard;
  east = e.played;
  if (w.holding.empty()) east += e.holding;
  if (IsRealCard(e.trickCard)) east += e.trickCard;
  if (west.size() > 13) west.resize(13);
  if (east.size() > 13) east.resize(13);
}
