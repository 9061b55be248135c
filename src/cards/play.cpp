/*
 * Moves the play of the suit forward and back one card at a time on the hand and play records of
 * the DealContext. PlayCard puts a card on the table and passes the turn, CompleteTrick files the
 * four cards away, and PlayBackCard undoes the latest card, so a caller can try a card, look
 * deeper and restore the position. Until one defender shows out, both defenders' holdings list the
 * same cards still out, and playing and taking back must keep the two lists in step. The other
 * functions read this state to offer candidate cards, track entries and count tricks.
 */
#include "cards/play.h"

#include <string>

#include "cards/deal.h"
#include "cards/known_play.h"

namespace {

bool IsDefender(Seat seat) { return seat == kEast || seat == kWest; }

// The test depends on trickCount, so a card must be written after a lead has raised the count and
// erased before taking back the lead lowers it; otherwise writes and erasures would not pair up at
// the depth limit.
bool Echoing(const DealContext& ctx) {
  return ctx.echo && ctx.play.trickCount <= ctx.play.echoDepth;
}

void EraseEcho(DealContext& ctx) {
  ctx.echo->EraseLast();
}

// A show-out leaves the holding alone. A card missing from the holding is reported but still lies
// on the table.
void PutCardOnTable(DealContext& ctx, Seat seat, char card) {
  HandRecord& hand = ctx.hands[seat];
  hand.trickCard = card;
  if (card == '-') return;
  if (!DeleteCard(card, hand.holding))
    ctx.reports.Report(std::string("'") + card + "' not in '" + hand.holding + "'");
}

void ReturnTrickCard(DealContext& ctx, Seat seat) {
  HandRecord& hand = ctx.hands[seat];
  if (hand.trickCard != '-') InsertCard(hand.trickCard, hand.holding);
  hand.trickCard = '?';
}

// A defender who shows out plays '-' in every later trick, so a leading '-'
// in the completed tricks means the seat was out before this trick.
bool ShowedOutBefore(const DealContext& ctx, Seat seat) {
  const std::string& played = ctx.hands[seat].played;
  return !played.empty() && played.front() == '-';
}

// Needs a completed trick, since it takes the front of each played string. The turn goes to the
// leader, as after the fourth card, so PreviousSeat then finds the last player: with North
// leading, that is West.
void ReopenTrick(DealContext& ctx) {
  for (Seat seat = kNorth; seat <= kWest; ++seat) {
    HandRecord& hand = ctx.hands[seat];
    hand.trickCard = hand.played.front();
    hand.played.erase(0, 1);
  }
  const int k = ctx.play.trickCount;
  ctx.play.toPlay = ctx.play.trickLeader[k];
  const Seat winner = ctx.play.trickWinner[k];
  if (winner != kNone) --ctx.hands[winner].tricksWon;
  // Cleared so that taking back every card leaves the state as it began.
  ctx.play.trickWinner[k] = kNone;
}

bool CardInAnyPlayed(const DealContext& ctx, char card) {
  for (Seat seat = kNorth; seat <= kWest; ++seat)
    if (CardIn(card, ctx.hands[seat].played)) return true;
  return false;
}

bool SeatShows(const DealContext& ctx, Seat seat, char card, bool inHolding) {
  const HandRecord& hand = ctx.hands[seat];
  return (inHolding && CardIn(card, hand.holding)) || CardIn(card, hand.played) ||
         hand.trickCard == card;
}

}  // namespace

// Resets only the play record, which also turns auto-completion back on and sets the echo depth to
// 10. The hands keep their cards, played strings and tricksWon.
void InitPlayState(DealContext& ctx) { ctx.play = PlayStateRecord{}; }

void SetEchoDepth(DealContext& ctx, int depth) { ctx.play.echoDepth = static_cast<std::uint16_t>(depth); }
void AutoCompleteOff(DealContext& ctx) { ctx.play.autoComplete = false; }
void AutoCompleteOn(DealContext& ctx) { ctx.play.autoComplete = true; }
Seat SeatToPlay(const DealContext& ctx) { return ctx.play.toPlay; }
int TrickCount(const DealContext& ctx) { return ctx.play.trickCount; }

// Number of cards on the table, 0 to 3. It is also 0 when four cards lie there with
// auto-completion off, because the turn is then back at the leader.
int TrickPosition(const DealContext& ctx) {
  if (ctx.play.toPlay == kNone) return 0;
  Seat seat = ctx.play.trickLeader[ctx.play.trickCount];
  int steps = 0;
  while (seat != ctx.play.toPlay && steps < 4) {
    seat = NextSeat[seat];
    ++steps;
  }
  return steps;
}

// Before the first lead trickLeader[0] is kNone, which gives the report. Between tricks the last
// leader is still set, but his table card has been reset, so the result is '?'.
char LedCard(DealContext& ctx) {
  const Seat leader = ctx.play.trickLeader[ctx.play.trickCount];
  if (leader == kNone) {
    ctx.reports.Report("Empty trick");
    return '?';
  }
  return ctx.hands[leader].trickCard;
}

int TricksTakenNS(const DealContext& ctx) { return ctx.hands[kNorth].tricksWon + ctx.hands[kSouth].tricksWon; }

// Counts tricks led by North and won by South or the reverse. The latest trick counts only once no
// card of it is on the table.
int SuitCrossings(const DealContext& ctx) {
  auto crossed = [&ctx](int k) {
    const Seat leader = ctx.play.trickLeader[k], winner = ctx.play.trickWinner[k];
    return (leader == kNorth && winner == kSouth) || (leader == kSouth && winner == kNorth);
  };
  int count = 0;
  for (int k = 1; k < ctx.play.trickCount; ++k)
    if (crossed(k)) ++count;
  if (TrickPosition(ctx) == 0 && crossed(ctx.play.trickCount)) ++count;
  return count;
}

// Counts the times one of North and South won a trick and the other led the next. A trick in
// progress counts too, as its leader is already known.
int HandSwitches(const DealContext& ctx) {
  int count = 0;
  for (int k = 1; k < ctx.play.trickCount; ++k) {
    const Seat winner = ctx.play.trickWinner[k], nextLeader = ctx.play.trickLeader[k + 1];
    if ((winner == kNorth && nextLeader == kSouth) || (winner == kSouth && nextLeader == kNorth))
      ++count;
  }
  return count;
}

void PlayCard(DealContext& ctx, char card) {
  if (ctx.play.toPlay == kNone) {
    Seat leader;
    if (CardIn(card, ctx.hands[kNorth].holding)) {
      leader = kNorth;
    } else if (CardIn(card, ctx.hands[kSouth].holding)) {
      leader = kSouth;
    } else {
      ctx.reports.Report("First card of a trick should be in North or South");
      return;
    }
    // Must be decided before trickCount goes up, because LeadIsFree looks up the winner of the
    // previous trick under the current count.
    const bool entry = EntriesLimited(ctx) && !LeadIsFree(ctx, leader);
    ++ctx.play.trickCount;
    ctx.play.toPlay = leader;
    ctx.play.trickLeader[ctx.play.trickCount] = leader;
    if (entry) {
      ++ctx.play.entriesUsed[leader];
      ctx.play.leadUsedEntry[ctx.play.trickCount] = true;
    }
  }

  const Seat seat = ctx.play.toPlay;
  if (!IsDefender(seat)) {
    if (card == '-' && !ctx.hands[seat].holding.empty()) ctx.reports.Report("Void with cards in hand");
    PutCardOnTable(ctx, seat, card);
  } else {
    HandRecord& own = ctx.hands[seat];
    HandRecord& partner = ctx.hands[PartnerSeat[seat]];
    if (card == '-' && !own.holding.empty()) {
      if (partner.holding.empty()) ctx.reports.Report("Void while partner already voided");
      own.holding.clear();  // the partner now holds every card still out
    }
    PutCardOnTable(ctx, seat, card);
    // The card has left the cards still out, so the partner's list must lose it too: if both list
    // QJ3 and East plays the J, both become Q3. An empty partner list stays empty, as that
    // defender may have shown out.
    if (card != '-' && !partner.holding.empty()) partner.holding = own.holding;
  }

  if (Echoing(ctx)) ctx.echo->Write(card);
  ctx.play.toPlay = NextSeat[seat];
  if (ctx.play.autoComplete && ctx.play.toPlay == ctx.play.trickLeader[ctx.play.trickCount])
    CompleteTrick(ctx);
}

// Exact reverse of PlayCard, completing a trick included. Cards must come back in the opposite
// order to their play, since the defenders' lists are rebuilt from each other.
void PlayBackCard(DealContext& ctx) {
  if (ctx.play.toPlay == kNone) {
    if (ctx.play.trickCount == 0) {
      ctx.reports.Report("PlayBackCard from initial situation");
      return;
    }
    ReopenTrick(ctx);
    // This takes back the ';' of the reopened trick; the next erasure takes back the card itself.
    if (Echoing(ctx)) EraseEcho(ctx);
  }
  if (Echoing(ctx)) EraseEcho(ctx);

  const Seat seat = PreviousSeat[ctx.play.toPlay];
  ctx.play.toPlay = seat;
  const char card = ctx.hands[seat].trickCard;
  if (!IsDefender(seat)) {
    ReturnTrickCard(ctx, seat);
    // The leader's card is the last one left in the trick, so the lead goes as well, together with
    // the entry it used, and the count returns to the trick before.
    if (ctx.play.trickLeader[ctx.play.trickCount] == seat) {
      bool& entry = ctx.play.leadUsedEntry[ctx.play.trickCount];
      if (entry) --ctx.play.entriesUsed[seat];
      entry = false;
      // Cleared so that taking back every card leaves the state as it began.
      ctx.play.trickLeader[ctx.play.trickCount] = kNone;
      --ctx.play.trickCount;
      ctx.play.toPlay = kNone;
    }
  } else {
    const Seat partnerSeat = PartnerSeat[seat];
    HandRecord& partner = ctx.hands[partnerSeat];
    if (card == '-') {
      // On the first show-out PlayCard emptied this list, and the partner's list, already rewound
      // to that moment, is what it held. After an earlier show-out the seat was empty before this
      // trick and must stay so.
      if (!ShowedOutBefore(ctx, seat)) ctx.hands[seat].holding = partner.holding;
    } else if (partner.trickCard != '-' && !ShowedOutBefore(ctx, partnerSeat)) {
      InsertCard(card, partner.holding);
    }
    ReturnTrickCard(ctx, seat);
  }
}

// Meant for four cards on the table. A best card not above the small-card limit wins for nobody
// while a defender follows: with limit 5, a trick of 4, 3, 2 and a show-out gives kNone. If both
// defenders show out, the higher of North's and South's cards wins at any rank.
Seat TrickWinner(const DealContext& ctx) {
  char best = ctx.hands[kNorth].trickCard;
  Seat winner = kNorth;
  for (Seat seat : {kEast, kSouth, kWest}) {
    if (IsHigher(ctx.hands[seat].trickCard, best)) {
      best = ctx.hands[seat].trickCard;
      winner = seat;
    }
  }
  if (IsHigher(best, SmallCardLimit(ctx))) return winner;
  if (ctx.hands[kWest].trickCard == '-' && ctx.hands[kEast].trickCard == '-') return winner;
  return kNone;
}

// The winner is found before the table is cleared. Cards go to the front of the played strings,
// where ReopenTrick expects them, and trickCount stays on this trick until the next lead.
void CompleteTrick(DealContext& ctx) {
  const Seat winner = TrickWinner(ctx);
  ctx.play.trickWinner[ctx.play.trickCount] = winner;
  if (winner != kNone) ++ctx.hands[winner].tricksWon;
  for (Seat seat = kNorth; seat <= kWest; ++seat) {
    HandRecord& hand = ctx.hands[seat];
    PrependCard(hand.trickCard, hand.played);
    hand.trickCard = '?';
  }
  ctx.play.toPlay = kNone;
  if (Echoing(ctx)) ctx.echo->Write(';');
}

// Defenders are matched only by cards they have shown, since a card in their holdings may be with
// either. A card still out therefore gives kNone.
Seat SeatOfCard(const DealContext& ctx, char card) {
  if (SeatShows(ctx, kNorth, card, true)) return kNorth;
  if (SeatShows(ctx, kSouth, card, true)) return kSouth;
  if (SeatShows(ctx, kWest, card, false)) return kWest;
  if (SeatShows(ctx, kEast, card, false)) return kEast;
  return kNone;
}

int EndPositionTricks(DealContext& ctx) {
  if (TrickPosition(ctx) != 0) return 255;
  const Holding& north = ctx.hands[kNorth].holding;
  const Holding& south = ctx.hands[kSouth].holding;
  const bool defendersOut = ctx.hands[kEast].holding.empty() && ctx.hands[kWest].holding.empty();
  if (EntriesLimited(ctx)) {
    if ((north.empty() && south.empty()) || NoLeadLeft(ctx)) return TricksTakenNS(ctx);
    // Every trick is North-South's, but only as long as they can lead.
    if (defendersOut) return TricksTakenNS(ctx) + KnownPositionTricks(ctx);
    return 255;
  }
  // Each trick takes at most one card from each hand, so the longer hand sets the count: three
  // cards opposite one give three more tricks.
  if (defendersOut)
    return TricksTakenNS(ctx) + static_cast<int>(north.size() > south.size() ? north.size() : south.size());
  if (north.empty() && south.empty()) return TricksTakenNS(ctx);
  return 255;
}

// With no trick in progress, a card qualifies through a hand that may lead it; within a trick,
// only the hand to play counts. Show-outs are asked of VoidPossible instead.
bool possible(DealContext& ctx, char card) {
  if (card == '-') {
    ctx.reports.Report("Should not call possible with void");
    return false;
  }
  if (ctx.play.toPlay == kNone) {
    if (!EntriesLimited(ctx))
      return CardIn(card, ctx.hands[kSouth].holding) || CardIn(card, ctx.hands[kNorth].holding);
    return (CardIn(card, ctx.hands[kSouth].holding) && MayLead(ctx, kSouth)) ||
           (CardIn(card, ctx.hands[kNorth].holding) && MayLead(ctx, kNorth));
  }
  return CardIn(card, ctx.hands[ctx.play.toPlay].holding);
}

bool EntriesLimited(const DealContext& ctx) { return ctx.entries.Limited(); }

// Meaningful between tricks, when trickCount names the last completed one. After a trick won by a
// defender or by nobody, neither North nor South leads free.
bool LeadIsFree(const DealContext& ctx, Seat seat) {
  const int k = ctx.play.trickCount;
  if (k == 0) return ctx.entries.start == kNone || ctx.entries.start == seat;
  return ctx.play.trickWinner[k] == seat;
}

bool MayLead(const DealContext& ctx, Seat seat) {
  if (ctx.hands[seat].holding.empty()) return false;
  const int left = EntriesLeft(ctx, seat);
  return left != 0 || LeadIsFree(ctx, seat);
}

bool NoLeadLeft(const DealContext& ctx) {
  return EntriesLimited(ctx) && ctx.play.toPlay == kNone && !MayLead(ctx, kNorth) &&
         !MayLead(ctx, kSouth);
}

int EntriesLeft(const DealContext& ctx, Seat seat) {
  const int limit = ctx.entries.Of(seat);
  if (limit == kUnlimitedEntries) return kUnlimitedEntries;
  const int left = limit - ctx.play.entriesUsed[seat];
  // Clamped at 0 because a difference of -1 would equal kUnlimitedEntries and lift the limit.
  return left > 0 ? left : 0;
}

bool LeadUsedEntry(const DealContext& ctx, int trick) {
  return trick >= 1 && trick <= 13 && ctx.play.leadUsedEntry[trick];
}

bool VoidPossible(const DealContext& ctx) {
  const Seat seat = ctx.play.toPlay;
  if (seat == kNone) return false;
  if (!IsDefender(seat)) return ctx.hands[seat].holding.empty();
  // A defender can be void only if his partner can hold the cards still out; once the partner's
  // list is empty, he must follow while he has a card.
  return ctx.hands[seat].holding.empty() || !ctx.hands[PartnerSeat[seat]].holding.empty();
}

// Climbs from the card through the hand's own cards and those gone in completed tricks. Holding KJ
// with the Q played, the J gives the K; were the Q on the table, the J would stay the J.
char HighestEquivalent(DealContext& ctx, char card) {
  const Seat seat = CardIn(card, ctx.hands[kNorth].holding) ? kNorth : kSouth;
  const Holding& holding = ctx.hands[seat].holding;
  if (!CardIn(card, holding)) {
    ctx.reports.Report("HighestEquivalent: Card should be in North or South");
    return card;
  }
  char result = card;
  char reached = card;
  while (reached != 'A') {
    reached = NextHigherOf(reached);
    if (CardIn(reached, holding))
      result = reached;
    else if (!CardInAnyPlayed(ctx, reached))
      break;  // the partner's card, a defenders' card or one on the table
  }
  return result;
}

// `card` is both the starting point and the result: begin with '-' and pass each result back in to
// go upwards. From QT4 this gives 4, T, Q, then false with `card` set to 'A'.
bool NextDefenderCandidate(DealContext& ctx, char& card) {
  if (ctx.play.toPlay != kNone && RankPosition(card) != 0) {
    // Within a trick the candidates are the cards of the hand to play: the
    // lowest of them above `card`, found in one pass over the hand.
    char next = 0;
    for (const char c : ctx.hands[ctx.play.toPlay].holding)
      if (IsHigher(c, card) && (next == 0 || IsHigher(next, c))) next = c;
    card = next ? next : 'A';
    return next != 0;
  }
  bool found = false;
  while (!found && card != 'A') {
    card = NextHigherOf(card);
    if (card == 0) return false;  // started from a character outside the rank order
    found = possible(ctx, card);
  }
  return found;
}

bool NextDeclarerCandidate(DealContext& ctx, char& card) {
  if (!NextDefenderCandidate(ctx, card)) return false;
  // Jumping to the top of the group makes the next call start above it, so equal cards are tried
  // once: KQ gives only the K.
  card = HighestEquivalent(ctx, card);
  return true;
}

bool BelongsToDeclarer(const DealContext& ctx, char card) {
  const Seat seat = SeatOfCard(ctx, card);
  return seat == kNorth || seat == kSouth;
}

bool SameDefence(const DealContext& ctx, char a, char b) {
  if (a == b) return true;
  if (a == '-' || b == '-') return false;
  // Step the higher card down over the defenders' cards: when it reaches the
  // lower one, only defenders' cards lie between the two.
  char high = IsHigher(a, b) ? a : b;
  const char low = high == a ? b : a;
  while (IsHigher(high, low)) {
    const char below = NextLowerOf(high);
    if (below == 0 || BelongsToDeclarer(ctx, below)) break;
    high = below;
  }
  // The limit is tested on the card the descent reached, not on the one it began with. With limit
  // 5 and the 4 in South, 9 and 3 match if the defenders' cards run from 9 down to 5.
  return high == low || !IsHigher(high, SmallCardLimit(ctx));
}
