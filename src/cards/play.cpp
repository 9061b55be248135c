#include "cards/play.h"

#include <string>

#include "app/errors.h"
#include "cards/deal.h"
#include "platform/console.h"

PlayStateRecord PlayState;

namespace {

bool IsDefender(Seat seat) { return seat == kEast || seat == kWest; }

bool Echoing() { return PlayState.trickCount <= PlayState.echoDepth; }

void EraseEcho() {
  con::WriteChar('\b');
  con::WriteChar(' ');
  con::WriteChar('\b');
}

void PutCardOnTable(Seat seat, char card) {
  HandRecord& hand = Hands[seat];
  hand.trickCard = card;
  if (card == '-') return;
  if (!DeleteCard(card, hand.holding))
    ReportError(std::string("'") + card + "' not in '" + hand.holding + "'");
}

void ReturnTrickCard(Seat seat) {
  HandRecord& hand = Hands[seat];
  if (hand.trickCard != '-') InsertCard(hand.trickCard, hand.holding);
  hand.trickCard = '?';
}

// A defender who shows out plays '-' in every later trick, so a leading '-'
// in the completed tricks means the seat was out before this trick.
bool ShowedOutBefore(Seat seat) {
  const std::string& played = Hands[seat].played;
  return !played.empty() && played.front() == '-';
}

void ReopenTrick() {
  for (Seat seat = kNorth; seat <= kWest; ++seat) {
    HandRecord& hand = Hands[seat];
    hand.trickCard = hand.played.front();
    hand.played.erase(0, 1);
  }
  const int k = PlayState.trickCount;
  PlayState.toPlay = PlayState.trickLeader[k];
  const Seat winner = PlayState.trickWinner[k];
  if (winner != kNone) --Hands[winner].tricksWon;
  // Cleared so that taking back every card leaves the state as it began.
  PlayState.trickWinner[k] = kNone;
}

bool CardInAnyPlayed(char card) {
  for (Seat seat = kNorth; seat <= kWest; ++seat)
    if (CardIn(card, Hands[seat].played)) return true;
  return false;
}

bool SeatShows(Seat seat, char card, bool inHolding) {
  const HandRecord& hand = Hands[seat];
  return (inHolding && CardIn(card, hand.holding)) || CardIn(card, hand.played) ||
         hand.trickCard == card;
}

}  // namespace

void InitPlayState() { PlayState = PlayStateRecord{}; }

void SetEchoDepth(int depth) { PlayState.echoDepth = static_cast<std::uint16_t>(depth); }
void AutoCompleteOff() { PlayState.autoComplete = false; }
void AutoCompleteOn() { PlayState.autoComplete = true; }
Seat SeatToPlay() { return PlayState.toPlay; }
int TrickCount() { return PlayState.trickCount; }

int TrickPosition() {
  if (PlayState.toPlay == kNone) return 0;
  Seat seat = PlayState.trickLeader[PlayState.trickCount];
  int steps = 0;
  while (seat != PlayState.toPlay && steps < 4) {
    seat = NextSeat[seat];
    ++steps;
  }
  return steps;
}

char LedCard() {
  const Seat leader = PlayState.trickLeader[PlayState.trickCount];
  if (leader == kNone) {
    ReportError("Empty trick");
    return '?';
  }
  return Hands[leader].trickCard;
}

int TricksTakenNS() { return Hands[kNorth].tricksWon + Hands[kSouth].tricksWon; }

int SuitCrossings() {
  auto crossed = [](int k) {
    const Seat leader = PlayState.trickLeader[k], winner = PlayState.trickWinner[k];
    return (leader == kNorth && winner == kSouth) || (leader == kSouth && winner == kNorth);
  };
  int count = 0;
  for (int k = 1; k < PlayState.trickCount; ++k)
    if (crossed(k)) ++count;
  if (TrickPosition() == 0 && crossed(PlayState.trickCount)) ++count;
  return count;
}

int HandSwitches() {
  int count = 0;
  for (int k = 1; k < PlayState.trickCount; ++k) {
    const Seat winner = PlayState.trickWinner[k], nextLeader = PlayState.trickLeader[k + 1];
    if ((winner == kNorth && nextLeader == kSouth) || (winner == kSouth && nextLeader == kNorth))
      ++count;
  }
  return count;
}

void PlayCard(char card) {
  if (PlayState.toPlay == kNone) {
    Seat leader;
    if (CardIn(card, Hands[kNorth].holding)) {
      leader = kNorth;
    } else if (CardIn(card, Hands[kSouth].holding)) {
      leader = kSouth;
    } else {
      ReportError("First card of a trick should be in North or South");
      return;
    }
    ++PlayState.trickCount;
    PlayState.toPlay = leader;
    PlayState.trickLeader[PlayState.trickCount] = leader;
  }

  const Seat seat = PlayState.toPlay;
  if (!IsDefender(seat)) {
    if (card == '-' && !Hands[seat].holding.empty()) ReportError("Void with cards in hand");
    PutCardOnTable(seat, card);
  } else {
    HandRecord& own = Hands[seat];
    HandRecord& partner = Hands[PartnerSeat[seat]];
    if (card == '-' && !own.holding.empty()) {
      if (partner.holding.empty()) ReportError("Void while partner already voided");
      own.holding.clear();  // the partner now holds every card still out
    }
    PutCardOnTable(seat, card);
    if (card != '-' && !partner.holding.empty()) partner.holding = own.holding;
  }

  if (Echoing()) con::WriteChar(card);
  PlayState.toPlay = NextSeat[seat];
  if (PlayState.autoComplete && PlayState.toPlay == PlayState.trickLeader[PlayState.trickCount])
    CompleteTrick();
}

void PlayBackCard() {
  if (PlayState.toPlay == kNone) {
    if (PlayState.trickCount == 0) {
      ReportError("PlayBackCard from initial situation");
      return;
    }
    ReopenTrick();
    if (Echoing()) EraseEcho();
  }
  if (Echoing()) EraseEcho();

  const Seat seat = PreviousSeat[PlayState.toPlay];
  PlayState.toPlay = seat;
  const char card = Hands[seat].trickCard;
  if (!IsDefender(seat)) {
    ReturnTrickCard(seat);
    if (PlayState.trickLeader[PlayState.trickCount] == seat) {
      // Cleared so that taking back every card leaves the state as it began.
      PlayState.trickLeader[PlayState.trickCount] = kNone;
      --PlayState.trickCount;
      PlayState.toPlay = kNone;
    }
  } else {
    const Seat partnerSeat = PartnerSeat[seat];
    HandRecord& partner = Hands[partnerSeat];
    if (card == '-') {
      if (!ShowedOutBefore(seat)) Hands[seat].holding = partner.holding;
    } else if (partner.trickCard != '-' && !ShowedOutBefore(partnerSeat)) {
      InsertCard(card, partner.holding);
    }
    ReturnTrickCard(seat);
  }
}

Seat TrickWinner() {
  char best = Hands[kNorth].trickCard;
  Seat winner = kNorth;
  for (Seat seat : {kEast, kSouth, kWest}) {
    if (IsHigher(Hands[seat].trickCard, best)) {
      best = Hands[seat].trickCard;
      winner = seat;
    }
  }
  if (IsHigher(best, SmallCardLimit())) return winner;
  if (Hands[kWest].trickCard == '-' && Hands[kEast].trickCard == '-') return winner;
  return kNone;
}

void CompleteTrick() {
  const Seat winner = TrickWinner();
  PlayState.trickWinner[PlayState.trickCount] = winner;
  if (winner != kNone) ++Hands[winner].tricksWon;
  for (Seat seat = kNorth; seat <= kWest; ++seat) {
    HandRecord& hand = Hands[seat];
    PrependCard(hand.trickCard, hand.played);
    hand.trickCard = '?';
  }
  PlayState.toPlay = kNone;
  if (Echoing()) con::WriteChar(';');
}

Seat SeatOfCard(char card) {
  if (SeatShows(kNorth, card, true)) return kNorth;
  if (SeatShows(kSouth, card, true)) return kSouth;
  if (SeatShows(kWest, card, false)) return kWest;
  if (SeatShows(kEast, card, false)) return kEast;
  return kNone;
}

int EndPositionTricks() {
  if (TrickPosition() != 0) return 255;
  const Holding& north = Hands[kNorth].holding;
  const Holding& south = Hands[kSouth].holding;
  if (Hands[kEast].holding.empty() && Hands[kWest].holding.empty())
    return TricksTakenNS() + static_cast<int>(north.size() > south.size() ? north.size() : south.size());
  if (north.empty() && south.empty()) return TricksTakenNS();
  return 255;
}

bool possible(char card) {
  if (card == '-') {
    ReportError("Should not call possible with void");
    return false;
  }
  if (PlayState.toPlay == kNone)
    return CardIn(card, Hands[kSouth].holding) || CardIn(card, Hands[kNorth].holding);
  return CardIn(card, Hands[PlayState.toPlay].holding);
}

bool VoidPossible() {
  const Seat seat = PlayState.toPlay;
  if (seat == kNone) return false;
  if (!IsDefender(seat)) return Hands[seat].holding.empty();
  return Hands[seat].holding.empty() || !Hands[PartnerSeat[seat]].holding.empty();
}

char HighestEquivalent(char card) {
  const Seat seat = CardIn(card, Hands[kNorth].holding) ? kNorth : kSouth;
  const Holding& holding = Hands[seat].holding;
  if (!CardIn(card, holding)) {
    ReportError("HighestEquivalent: Card should be in North or South");
    return card;
  }
  char result = card;
  char reached = card;
  while (reached != 'A') {
    reached = NextHigherOf(reached);
    if (CardIn(reached, holding))
      result = reached;
    else if (!CardInAnyPlayed(reached))
      break;  // the partner's card, a defenders' card or one on the table
  }
  return result;
}

bool NextDefenderCandidate(char& card) {
  bool found = false;
  while (!found && card != 'A') {
    card = NextHigherOf(card);
    if (card == 0) return false;  // started from a character outside the rank order
    found = possible(card);
  }
  return found;
}

bool NextDeclarerCandidate(char& card) {
  if (!NextDefenderCandidate(card)) return false;
  card = HighestEquivalent(card);
  return true;
}
