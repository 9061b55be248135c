/*
 * Draws the four hands as a cross in a fixed window at the bottom left. The layout relies on
 * DrawSeat padding each hand to ten cells, matching the ten-cell centre and indents. DrawSeat
 * writes at the current cursor, so the caller must place it first; whole-diagram calls save and
 * restore the console around their window.
 */
#include "ui/deal_diagram.h"

#include <string>

#include "cards/play.h"
#include "platform/console.h"
#include "ui/keys.h"

namespace {

// A card proper: a rank character, not the show-out mark nor the unplayed mark.
bool IsRealCard(char c) { return c != '-' && CardIn(c, kRanks); }

void WriteCentreSpaces(int count) {
  con::TextColor(kDarkGrey);
  for (int i = 0; i < count; ++i) con::WriteChar(' ');
}

}  // namespace

void ClearDeal() {
  ConsoleState saved;
  SaveConsole(saved);
  con::Window(2, 18, 40, 24);
  con::ClrScr();
  RestoreConsole(saved);
}

void DrawDeal(const DealContext& ctx) {
  ConsoleState saved;
  SaveConsole(saved);
  con::Window(2, 18, 40, 24);
  WriteCentreSpaces(10);
  DrawSeat(ctx, kNorth);
  con::WriteLn();
  DrawSeat(ctx, kWest);
  con::TextColor(kDarkGrey);
  con::Write("    []    ");
  DrawSeat(ctx, kEast);
  con::WriteLn();
  WriteCentreSpaces(10);
  DrawSeat(ctx, kSouth);
  con::WriteLn();
  con::WriteLn();
  RestoreConsole(saved);
}

void DrawSeat(const DealContext& ctx, Seat seat) {
  const HandRecord& hand = ctx.hands[seat];
  std::string t;
  if (seat == kNorth || seat == kSouth) {
    t = hand.holding;
    if (IsRealCard(hand.trickCard)) InsertCard(hand.trickCard, t);
    // Spaces go on right and left in turn, starting on the right: "KQ9" gets four after it and
    // three before.
    while (t.size() < 10) {
      t += ' ';
      if (t.size() < 10) t.insert(t.begin(), ' ');
    }
  } else {
    std::string a;
    for (char c : hand.played) InsertCard(c, a);
    std::string b;
    // While the other defender still has cards listed, only this one's trick card is shown; after
    // that, his remaining cards are.
    if (!ctx.hands[PartnerSeat[seat]].holding.empty()) {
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
  const bool seatToPlay = ctx.play.toPlay == seat;
  for (char c : t) {
    // The mark '?' turns white only for the seat to play.
    const bool bright = c == hand.trickCard && (c != '?' || seatToPlay);
    con::TextColor(bright ? kWhite : kDarkGrey);
    con::WriteChar(c);
  }
  con::SetTextAttr(attr);
}
