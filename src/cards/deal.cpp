#include "cards/deal.h"

#include "cards/play.h"
#include "layouts/masks.h"
#include "platform/console.h"
#include "ui/keys.h"

HandRecord Hands[5];

namespace {

struct DealState {
  char smallCardLimit = '2';
};

DealState& State() {
  static DealState state;
  return state;
}

// A card proper: a rank character, not the show-out mark nor the unplayed mark.
bool IsRealCard(char c) { return c != '-' && CardIn(c, kRanks); }

// The last card of a text, or '-' for an empty text: ranking below every card
// keeps the limit search below well defined for hands that hold nothing.
char LastCard(std::string_view text) { return text.empty() ? '-' : text.back(); }

void WriteCentreSpaces(int count) {
  con::TextColor(kDarkGrey);
  for (int i = 0; i < count; ++i) con::WriteChar(' ');
}

}  // namespace

void SetUpDeal(std::string_view north, std::string_view south, int knownWest, int knownEast) {
  for (Seat seat = kNorth; seat <= kWest; ++seat) {
    HandRecord& hand = Hands[seat];
    hand.holding.clear();
    hand.played.clear();
    hand.trickCard = '?';
    hand.tricksWon = 0;
  }
  for (char card : kRanks) {
    if (CardIn(card, north)) {
      InsertCard(card, Hands[kNorth].holding);
    } else if (CardIn(card, south)) {
      InsertCard(card, Hands[kSouth].holding);
    } else {
      InsertCard(card, Hands[kEast].holding);
      InsertCard(card, Hands[kWest].holding);
    }
  }
  SetUpLayouts(Hands[kEast].holding, knownWest, knownEast);
  ComputeSmallCardLimit();
}

void ComputeSmallCardLimit() {
  const Holding& northHolding = Hands[kNorth].holding;
  const Holding& southHolding = Hands[kSouth].holding;
  const Holding ns = northHolding + southHolding;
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
  State().smallCardLimit = limit;
}

char SmallCardLimit() { return State().smallCardLimit; }

std::string HandText(Seat seat) { return Hands[seat].holding.substr(0, 13); }

void KnownCardTexts(std::string& west, std::string& east) {
  const HandRecord& w = Hands[kWest];
  const HandRecord& e = Hands[kEast];
  west = w.played;
  if (e.holding.empty()) west += w.holding;
  if (IsRealCard(w.trickCard)) west += w.trickCard;
  east = e.played;
  if (w.holding.empty()) east += e.holding;
  if (IsRealCard(e.trickCard)) east += e.trickCard;
  if (west.size() > 13) west.resize(13);
  if (east.size() > 13) east.resize(13);
}

void DrawDeal() {
  ConsoleState saved;
  SaveConsole(saved);
  con::Window(2, 18, 40, 24);
  WriteCentreSpaces(10);
  DrawSeat(kNorth);
  con::WriteLn();
  DrawSeat(kWest);
  con::TextColor(kDarkGrey);
  con::Write("    []    ");
  DrawSeat(kEast);
  con::WriteLn();
  WriteCentreSpaces(10);
  DrawSeat(kSouth);
  con::WriteLn();
  con::WriteLn();
  RestoreConsole(saved);
}

void DrawSeat(Seat seat) {
  const HandRecord& hand = Hands[seat];
  std::string t;
  if (seat == kNorth || seat == kSouth) {
    t = hand.holding;
    if (IsRealCard(hand.trickCard)) InsertCard(hand.trickCard, t);
    while (t.size() < 10) {
      t += ' ';
      if (t.size() < 10) t.insert(t.begin(), ' ');
    }
  } else {
    std::string a;
    for (char c : hand.played) InsertCard(c, a);
    std::string b;
    if (!Hands[PartnerSeat[seat]].holding.empty()) {
      if (hand.holding.empty() && hand.trickCard == '?')
        b = "-";
      else
        b = std::string(1, hand.trickCard);
    } else {
      b = hand.holding;
      if (IsRealCard(hand.trickCard)) InsertCard(hand.trickCard, b);
    }
    std::string gap = " ";
    while (a.size() + gap.size() + b.size() < 10) gap += ' ';
    t = seat == kWest ? a + gap + b : b + gap + a;
  }

  const std::uint8_t attr = con::TextAttr();
  const bool seatToPlay = SeatToPlay() == seat;
  for (char c : t) {
    const bool bright = c == hand.trickCard && (c != '?' || seatToPlay);
    con::TextColor(bright ? kWhite : kDarkGrey);
    con::WriteChar(c);
  }
  con::SetTextAttr(attr);
}
