#include "search/end_position.h"

#include "search/analysis.h"

#include <array>
#include <cstdint>

#include "cards/cards.h"
#include "cards/deal.h"
#include "cards/known_play.h"
#include "cards/play.h"

// Once one defender is void the position is fully known and small, so the
// remaining tricks are counted by a bounded search over the three hands that
// still hold cards. The hands are edited in place and every change is undone
// before the routine that made it returns; nothing is allocated.
//
// All counts and bounds are North-South tricks from the point reached: v is
// the count already secured, b an upper bound. A result is exact when the
// count lies between the bounds; outside them it only tells on which side.

namespace {

using Count = std::int8_t;

// The working hands live in the context: a count that finds neither defender
// void reports it and goes on with the hands of the count before.
struct EndPositionState {
  EndPositionHands& hands;
  ErrorReports& reports;
};

constexpr std::array<std::uint8_t, 256> MakeRankTable() {
  std::array<std::uint8_t, 256> table{};
  for (std::size_t i = 0; i < kRanks.size(); ++i)
    table[static_cast<unsigned char>(kRanks[i])] = static_cast<std::uint8_t>(i + 1);
  return table;
}
constexpr std::array<std::uint8_t, 256> kRank = MakeRankTable();

inline bool Beats(char a, char b) {
  return kRank[static_cast<unsigned char>(a)] < kRank[static_cast<unsigned char>(b)];
}

inline Count Plus(Count a, int b) { return static_cast<Count>(a + b); }

void Assign(EndPositionHand& hand, std::string_view text) {
  const std::size_t n = text.size() < 13 ? text.size() : 13;
  for (std::size_t i = 0; i < n; ++i) hand.cards[i] = text[i];
  hand.length = static_cast<Count>(n);
}

// Keeps the hand's `length` highest cards.
void CutTo(EndPositionHand& hand, Count length) {
  if (hand.length > length) hand.length = length;
}

inline char TakeOut(EndPositionHand& hand, int i) {
  const char card = hand.cards[i];
  for (int j = i + 1; j < hand.length; ++j) hand.cards[j - 1] = hand.cards[j];
  --hand.length;
  return card;
}

inline void PutBack(EndPositionHand& hand, int i, char card) {
  for (int j = hand.length; j > i; --j) hand.cards[j] = hand.cards[j - 1];
  hand.cards[i] = card;
  ++hand.length;
}

inline char Lowest(const EndPositionHand& hand) { return hand.cards[hand.length - 1]; }

// Removes the lowest card that beats x (the last of the run of beating cards
// at the front) and gives its position, to put it back; -1 when the hand has
// no card that beats x.
int PlayCheapestOver(EndPositionState& g, EndPositionHand& hand, char x, char& card) {
  if (hand.length == 0 || !Beats(hand.cards[0], x)) {
    g.reports.Report("Hand is lower than Card");
    return -1;
  }
  int i = 0;
  while (i + 1 < hand.length && Beats(hand.cards[i + 1], x)) ++i;
  card = TakeOut(hand, i);
  return i;
}

void SetUpEndPosition(EndPositionState& g, std::string_view north, std::string_view east, std::string_view south,
                      std::string_view west) {
  if (west.empty()) {
    Assign(g.hands.before, north);
    Assign(g.hands.defender, east);
    Assign(g.hands.after, south);
    if (east.empty()) g.reports.Report("TricksNS called with both void");
  } else if (east.empty()) {
    Assign(g.hands.before, south);
    Assign(g.hands.defender, west);
    Assign(g.hands.after, north);
  } else {
    g.reports.Report("TricksNS called without void");
  }
}

Count TryLeads(EndPositionState& g, Count v, Count b);

Count NSToLead(EndPositionState& g, Count v, Count b) {
  if (v < 0) v = 0;
  if (g.hands.before.length > v || g.hands.after.length > v) return TryLeads(g, v, b);
  return v;
}

// North-South win the trick: count it and search the rest with bounds one lower.
inline Count WinAndLead(EndPositionState& g, Count v, Count b) { return Plus(NSToLead(g, Plus(v, -1), Plus(b, -1)), 1); }

// AfterHand plays its lowest card under BeforeHand's winning card.
Count AfterLow(EndPositionState& g, Count v, Count b) {
  EndPositionHand& after = g.hands.after;
  if (after.length == 0) return WinAndLead(g, v, b);
  const int last = after.length - 1;
  const char card = TakeOut(after, last);
  const Count r = WinAndLead(g, v, b);
  PutBack(after, last, card);
  return r;
}

// The defender's x is winning; AfterHand either wins as cheaply as it can or
// plays its lowest card.
Count AfterThird(EndPositionState& g, char x, Count v, Count b) {
  EndPositionHand& after = g.hands.after;
  if (after.length == 0) return NSToLead(g, v, b);
  Count r = v;
  if (Beats(after.cards[0], x)) {
    char card = 0;
    const int i = PlayCheapestOver(g, after, x, card);
    r = WinAndLead(g, v, b);
    if (i >= 0) PutBack(after, i, card);
  }
  if (r < b && Beats(x, Lowest(after))) {
    const int last = after.length - 1;
    const char card = TakeOut(after, last);
    r = NSToLead(g, r, b);
    PutBack(after, last, card);
  }
  return r;
}

// The defender plays last to North-South's winning card c: he wins as
// cheaply as he can, or else plays his lowest card.
Count DefenderLast(EndPositionState& g, char c, Count v, Count b) {
  EndPositionHand& defender = g.hands.defender;
  if (defender.length > 0 && Beats(defender.cards[0], c)) {
    char card = 0;
    const int i = PlayCheapestOver(g, defender, c, card);
    const Count r = NSToLead(g, v, b);
    if (i >= 0) PutBack(defender, i, card);
    return r;
  }
  if (defender.length == 0) return WinAndLead(g, v, b);
  const int last = defender.length - 1;
  const char card = TakeOut(defender, last);
  const Count r = WinAndLead(g, v, b);
  PutBack(defender, last, card);
  return r;
}

// The defender, second to BeforeHand's card c, tries every card that beats
// it, highest first, and then his lowest card; he minimises.
Count DefenderSecond(EndPositionState& g, char c, Count v, Count b) {
  EndPositionHand& defender = g.hands.defender;
  Count w = b;
  for (int i = 0; w > v && i < defender.length; ++i) {
    if (Beats(defender.cards[i], c)) {
      const char card = TakeOut(defender, i);
      w = AfterThird(g, card, v, w);
      PutBack(defender, i, card);
    } else {
      const int last = defender.length - 1;
      const char card = TakeOut(defender, last);
      w = AfterLow(g, v, w);
      PutBack(defender, last, card);
      break;
    }
  }
  return w;
}

// North-South lead: from BeforeHand while it holds cards, else from AfterHand,
// trying every card of the leading hand.
Count TryLeads(EndPositionState& g, Count v, Count b) {
  if (g.hands.before.length == 0) {
    EndPositionHand& after = g.hands.after;
    for (int i = 0; i < after.length && v < b; ++i) {
      const char card = TakeOut(after, i);
      v = DefenderLast(g, card, v, b);
      PutBack(after, i, card);
    }
  } else {
    EndPositionHand& before = g.hands.before;
    for (int i = 0; i < before.length && v < b; ++i) {
      const char card = TakeOut(before, i);
      v = DefenderSecond(g, card, v, b);
      PutBack(before, i, card);
    }
  }
  return v;
}

// A trick in progress: AfterHand's c is winning; BeforeHand overtakes with
// any card that beats it or plays its lowest card, then the defender plays.
Count BeforeThird(EndPositionState& g, char c, Count v, Count b) {
  EndPositionHand& before = g.hands.before;
  if (before.length == 0) return DefenderLast(g, c, v, b);
  Count r = v;
  for (int i = 0; r < b && i < before.length; ++i) {
    if (Beats(before.cards[i], c)) {
      const char card = TakeOut(before, i);
      r = DefenderLast(g, card, r, b);
      PutBack(before, i, card);
    } else {
      const int last = before.length - 1;
      const char card = TakeOut(before, last);
      r = DefenderLast(g, c, r, b);
      PutBack(before, last, card);
      break;
    }
  }
  return r;
}

Count Longer(Count a, Count b) { return a > b ? a : b; }

}  // namespace

int TricksNS(AnalysisContext& ctx, std::string_view north, std::string_view east, std::string_view south,
             std::string_view west) {
  EndPositionState g{ctx.endPosition, ctx.reports};
  SetUpEndPosition(g, north, east, south, west);
  const Count d = g.hands.defender.length;
  const Count m = Longer(g.hands.before.length, g.hands.after.length);
  Count extra = 0;
  // Once the defender is out of cards every further trick is North-South's,
  // and the defender's surplus cards win only after North-South are out.
  if (m > d) {
    extra = Plus(m, -d);
    CutTo(g.hands.before, d);
    CutTo(g.hands.after, d);
  } else if (m < d) {
    CutTo(g.hands.defender, m);
  }
  return Plus(TryLeads(g, 0, g.hands.defender.length), extra);
}

int TricksNSLed(AnalysisContext& ctx, std::string_view north, std::string_view east, std::string_view south,
                std::string_view west, char led) {
  EndPositionState g{ctx.endPosition, ctx.reports};
  SetUpEndPosition(g, north, east, south, west);
  const Count d = g.hands.defender.length;
  const Count m = Longer(g.hands.before.length, Plus(g.hands.after.length, 1));
  // With both defenders void every trick left, the one on the table
  // included, is North-South's; the cut below cannot take away that trick.
  if (d == 0) return m;
  Count extra = 0;
  if (m > d) {
    extra = Plus(m, -d);
    CutTo(g.hands.before, d);
    while (g.hands.after.length > 0 && g.hands.after.length + 1 > d) --g.hands.after.length;
  } else if (m < d) {
    CutTo(g.hands.defender, m);
  }
  return Plus(BeforeThird(g, led, 0, g.hands.defender.length), extra);
}

int TricksAfterShowOut(AnalysisContext& ctx) {
  if (EntriesLimited(ctx)) return KnownPositionTricks(ctx);
  const std::string north = HandText(ctx, kNorth), east = HandText(ctx, kEast),
                    south = HandText(ctx, kSouth), west = HandText(ctx, kWest);
  if (TrickPosition(ctx) == 0) return TricksNS(ctx, north, east, south, west);
  return TricksNSLed(ctx, north, east, south, west, LedCard(ctx));
}

int TricksAtLineEnd(AnalysisContext& ctx) {
  const std::string n = HandText(ctx, kNorth), e = HandText(ctx, kEast), s = HandText(ctx, kSouth),
                    w = HandText(ctx, kWest);
  if (n.empty() && s.empty()) return 0;
  // With limited entries the hand that may lead decides, the defenders'
  // cards gone or not.
  if (NoLeadLeft(ctx)) return 0;
  if (e.empty() && w.empty() && !EntriesLimited(ctx))
    return static_cast<int>(n.size() > s.size() ? n.size() : s.size());
  if (e.empty() || w.empty()) return TricksAfterShowOut(ctx);
  return 0;
}
