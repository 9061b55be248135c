#include "cards/play.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "cards/deal.h"
#include "layouts/masks.h"
#include "platform/console.h"
#include "test_support.h"
#include "ui/echo.h"

namespace {

class PlayTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    InitPlayState(ctx);
    ctx.reports.SetHook([this](std::string_view message) { reports_.emplace_back(message); });
  }

  std::vector<std::string>& Reports() { return reports_; }

  // Plays a sequence of cards; ' ' separates tricks for readability.
  void Play(std::string_view cards) {
    for (char c : cards)
      if (c != ' ') PlayCard(ctx, c);
  }
  void TakeBack(int cards) {
    for (int i = 0; i < cards; ++i) PlayBackCard(ctx);
  }
  std::string HoldingOf(Seat seat) const { return ctx.hands[seat].holding; }

 private:
  std::vector<std::string> reports_;
};

TEST_F(PlayTest, OpeningLeadFromSouth) {
  SetUpDeal(ctx, "AKQ2", "543", 0, 0);
  EXPECT_EQ(TrickPosition(ctx), 0);
  PlayCard(ctx, '4');
  EXPECT_EQ(TrickCount(ctx), 1);
  EXPECT_EQ(ctx.play.trickLeader[1], kSouth);
  EXPECT_EQ(SeatToPlay(ctx), kWest);
  EXPECT_EQ(TrickPosition(ctx), 1);
  EXPECT_EQ(LedCard(ctx), '4');
  EXPECT_EQ(HoldingOf(kSouth), "53");
  EXPECT_EQ(ctx.hands[kSouth].trickCard, '4');
  PlayCard(ctx, 'T');
  EXPECT_EQ(TrickPosition(ctx), 2);
  EXPECT_EQ(HoldingOf(kWest), "J9876");
  EXPECT_EQ(HoldingOf(kEast), "J9876");  // the defenders' holdings stay equal
  EXPECT_TRUE(Reports().empty());
}

TEST_F(PlayTest, ShowOutTrickIsPlayedAndTakenBackRestoringEveryHolding) {
  SetUpDeal(ctx, "AKQ", "J43", 0, 0);  // defenders T987652
  PlayCard(ctx, 'A');
  PlayCard(ctx, '2');
  EXPECT_EQ(HoldingOf(kEast), "T98765");
  EXPECT_EQ(HoldingOf(kWest), "T98765");
  PlayCard(ctx, '3');
  PlayCard(ctx, '-');  // West shows out holding cards: East has them all
  EXPECT_EQ(HoldingOf(kWest), "");
  EXPECT_EQ(HoldingOf(kEast), "T98765");
  EXPECT_EQ(SeatToPlay(ctx), kNone);
  EXPECT_EQ(ctx.play.trickWinner[1], kNorth);
  EXPECT_EQ(ctx.hands[kNorth].tricksWon, 1);
  EXPECT_EQ(TricksTakenNS(ctx), 1);
  EXPECT_EQ(ctx.hands[kNorth].played, "A");
  EXPECT_EQ(ctx.hands[kEast].played, "2");
  EXPECT_EQ(ctx.hands[kSouth].played, "3");
  EXPECT_EQ(ctx.hands[kWest].played, "-");
  for (Seat seat = kNorth; seat <= kWest; ++seat) EXPECT_EQ(ctx.hands[seat].trickCard, '?');

  PlayBackCard(ctx);  // West's show-out: his holding comes back from East's
  EXPECT_EQ(TrickCount(ctx), 1);
  EXPECT_EQ(SeatToPlay(ctx), kWest);
  EXPECT_EQ(HoldingOf(kWest), "T98765");
  EXPECT_EQ(HoldingOf(kEast), "T98765");
  EXPECT_EQ(ctx.hands[kNorth].tricksWon, 0);
  EXPECT_EQ(ctx.hands[kWest].played, "");
  EXPECT_EQ(ctx.hands[kNorth].trickCard, 'A');
  PlayBackCard(ctx);
  EXPECT_EQ(HoldingOf(kSouth), "J43");
  PlayBackCard(ctx);
  EXPECT_EQ(HoldingOf(kEast), "T987652");
  EXPECT_EQ(HoldingOf(kWest), "T987652");
  PlayBackCard(ctx);
  EXPECT_EQ(HoldingOf(kNorth), "AKQ");
  EXPECT_EQ(TrickCount(ctx), 0);
  EXPECT_EQ(SeatToPlay(ctx), kNone);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(PlayTest, TrickWinnerCreditsSmallCardsOnlyWhenBothDefendersAreOut) {
  SetUpDeal(ctx, "AKQ2", "543", 0, 0);  // small cards: 9 and below
  struct Case {
    const char* cards;  // North, East, South, West
    Seat winner;
  };
  const Case cases[] = {
      {"A63-", kNorth}, {"2T3-", kEast},  {"2J5T", kEast}, {"263-", kNone},
      {"2-56", kNone},  {"2758", kNone},  {"2-3-", kSouth}, {"29--", kNone},
  };
  for (const Case& c : cases) {
    for (Seat seat = kNorth; seat <= kWest; ++seat) ctx.hands[seat].trickCard = c.cards[seat - 1];
    EXPECT_EQ(TrickWinner(ctx), c.winner) << c.cards;
  }
}

TEST_F(PlayTest, TrickWonBySmallCardIsCreditedToNobody) {
  SetUpDeal(ctx, "AKQ2", "543", 0, 0);
  Play("2-56");  // West's six wins while he follows
  EXPECT_EQ(ctx.play.trickWinner[1], kNone);
  EXPECT_EQ(TricksTakenNS(ctx), 0);
  for (Seat seat = kNorth; seat <= kWest; ++seat) EXPECT_EQ(ctx.hands[seat].tricksWon, 0);
  PlayBackCard(ctx);
  EXPECT_EQ(TricksTakenNS(ctx), 0);
  for (Seat seat = kNorth; seat <= kWest; ++seat) EXPECT_EQ(ctx.hands[seat].tricksWon, 0);

  // With the defenders' cards gone, the same small card is credited.
  TakeBack(3);
  ctx.hands[kEast].holding.clear();
  ctx.hands[kWest].holding.clear();
  Play("2-3-");
  EXPECT_EQ(ctx.play.trickWinner[1], kSouth);
  EXPECT_EQ(TricksTakenNS(ctx), 1);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(PlayTest, LeadCandidatesComeInRisingOrderAsHighestOfEachGroup) {
  SetUpDeal(ctx, "AK32", "QJ4", 0, 0);
  std::string declarer, any;
  char c = '-';
  while (NextDeclarerCandidate(ctx, c)) declarer += c;
  c = '-';
  while (NextDefenderCandidate(ctx, c)) any += c;
  EXPECT_EQ(declarer, "34QA");
  EXPECT_EQ(any, "234JQKA");

  // A defender to play: his possible cards, lowest first.
  PlayCard(ctx, 'A');
  c = '-';
  any.clear();
  while (NextDefenderCandidate(ctx, c)) any += c;
  EXPECT_EQ(any, "56789T");
}

TEST_F(PlayTest, HighestEquivalentSkipsCardsGoneInEarlierTricksOnly) {
  SetUpDeal(ctx, "AQ2", "K43", 0, 0);
  EXPECT_EQ(HighestEquivalent(ctx, 'Q'), 'Q');  // the king is partner's
  EXPECT_EQ(HighestEquivalent(ctx, '4'), '4');  // the five is a defenders' card
  EXPECT_EQ(HighestEquivalent(ctx, '3'), '4');

  PlayCard(ctx, 'K');  // the king on the table still separates the queen
  PlayCard(ctx, '5');
  EXPECT_EQ(HighestEquivalent(ctx, 'Q'), 'Q');
  PlayCard(ctx, '2');
  PlayCard(ctx, '6');
  EXPECT_EQ(ctx.hands[kSouth].played, "K");
  EXPECT_EQ(HighestEquivalent(ctx, 'Q'), 'A');  // the king has gone
  EXPECT_EQ(HighestEquivalent(ctx, '3'), '4');

  SetUpDeal(ctx, "A42", "K3", 0, 0);
  InitPlayState(ctx);
  EXPECT_EQ(HighestEquivalent(ctx, '2'), '2');  // the three is partner's
  Play("35A6");
  EXPECT_EQ(HighestEquivalent(ctx, '2'), '4');  // the three has gone
  EXPECT_TRUE(Reports().empty());
}

TEST_F(PlayTest, EndPositionTricks) {
  SetUpDeal(ctx, "AKQJT98", "765", 0, 0);  // defenders 432
  EXPECT_EQ(EndPositionTricks(ctx), 255);
  Play("A253 K46-");  // the defenders are out of cards
  ASSERT_EQ(HoldingOf(kEast), "");
  ASSERT_EQ(HoldingOf(kWest), "");
  EXPECT_EQ(TricksTakenNS(ctx), 2);
  EXPECT_EQ(EndPositionTricks(ctx), 2 + 5);  // North's five cards all win
  PlayCard(ctx, 'Q');
  EXPECT_EQ(EndPositionTricks(ctx), 255);  // a trick in progress

  SetUpDeal(ctx, "AKQ", "JT", 0, 0);
  InitPlayState(ctx);
  Play("A2J3 K4T5 Q6-7");  // North-South have no cards left
  EXPECT_EQ(EndPositionTricks(ctx), 3);
  PlayBackCard(ctx);
  EXPECT_EQ(EndPositionTricks(ctx), 255);
}

TEST_F(PlayTest, VoidPossible) {
  SetUpDeal(ctx, "AKQ2", "543", 0, 0);
  EXPECT_FALSE(VoidPossible(ctx));  // no trick in progress
  PlayCard(ctx, 'A');
  EXPECT_TRUE(VoidPossible(ctx));   // East may be the one who is out
  PlayCard(ctx, '6');
  EXPECT_FALSE(VoidPossible(ctx));  // South holds cards
  PlayCard(ctx, '3');
  PlayCard(ctx, '-');
  PlayCard(ctx, 'K');
  EXPECT_FALSE(VoidPossible(ctx));  // West is out, East must follow
  PlayCard(ctx, '7');
  PlayCard(ctx, '4');
  EXPECT_TRUE(VoidPossible(ctx));   // West shows out again
  PlayCard(ctx, '-');

  SetUpDeal(ctx, "AKQJT98", "765", 0, 0);
  InitPlayState(ctx);
  Play("A253 K46- 7");
  EXPECT_TRUE(VoidPossible(ctx));   // West: the defenders have no cards left
  Play("-Q");
  EXPECT_TRUE(VoidPossible(ctx));   // East likewise
  Play("- J-");
  EXPECT_TRUE(VoidPossible(ctx));   // South has no cards
  EXPECT_TRUE(Reports().empty());
}

TEST_F(PlayTest, SeatOfCard) {
  SetUpDeal(ctx, "AKQ2", "543", 0, 0);
  Play("A637 2");
  PlayCard(ctx, '8');
  EXPECT_EQ(SeatOfCard(ctx, 'K'), kNorth);  // in hand
  EXPECT_EQ(SeatOfCard(ctx, 'A'), kNorth);  // played
  EXPECT_EQ(SeatOfCard(ctx, '2'), kNorth);  // on the table
  EXPECT_EQ(SeatOfCard(ctx, '3'), kSouth);
  EXPECT_EQ(SeatOfCard(ctx, '7'), kWest);
  EXPECT_EQ(SeatOfCard(ctx, '6'), kEast);
  EXPECT_EQ(SeatOfCard(ctx, '8'), kEast);
  EXPECT_EQ(SeatOfCard(ctx, 'J'), kNone);  // still out
}

TEST_F(PlayTest, SuitCrossingsAndHandSwitches) {
  SetUpDeal(ctx, "AJ2", "KQ3", 0, 0);
  Play("24K5");  // North leads, South wins
  EXPECT_EQ(SuitCrossings(ctx), 1);
  EXPECT_EQ(HandSwitches(ctx), 0);
  PlayCard(ctx, 'A');  // the lead comes from the hand that did not win
  EXPECT_EQ(SuitCrossings(ctx), 1);
  Play("637");  // North wins his own lead
  EXPECT_EQ(HandSwitches(ctx), 1);
  Play("Q8J9");  // South leads after North won, and wins
  EXPECT_EQ(SuitCrossings(ctx), 1);
  EXPECT_EQ(HandSwitches(ctx), 2);
}

TEST_F(PlayTest, ManualCompletionWithAutoCompleteOff) {
  SetUpDeal(ctx, "AKQ2", "543", 0, 0);
  AutoCompleteOff(ctx);
  Play("A637");
  EXPECT_EQ(SeatToPlay(ctx), kNorth);  // the leader again, trick still open
  EXPECT_EQ(TrickPosition(ctx), 0);
  EXPECT_EQ(ctx.hands[kNorth].tricksWon, 0);
  PlayBackCard(ctx);  // takes back West's card from the open trick
  EXPECT_EQ(SeatToPlay(ctx), kWest);
  EXPECT_EQ(ctx.hands[kWest].trickCard, '?');
  PlayCard(ctx, '7');
  CompleteTrick(ctx);
  EXPECT_EQ(SeatToPlay(ctx), kNone);
  EXPECT_EQ(ctx.hands[kNorth].tricksWon, 1);
  EXPECT_EQ(ctx.hands[kWest].played, "7");
  PlayBackCard(ctx);
  EXPECT_EQ(SeatToPlay(ctx), kWest);
  EXPECT_EQ(ctx.hands[kNorth].tricksWon, 0);
  AutoCompleteOn(ctx);
  PlayCard(ctx, '7');
  EXPECT_EQ(SeatToPlay(ctx), kNone);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(PlayTest, EchoesCardsAndTrickEndsOnlyUpToTheEchoDepth) {
  SetUpDeal(ctx, "AKQ2", "543", 0, 0);
  ConsoleEcho echo;
  ctx.echo = &echo;
  SetEchoDepth(ctx, 1);
  con::GotoXY(5, 3);
  Play("A63-");
  EXPECT_EQ(Row(3), "    A63-;");
  Play("K74-");  // trick 2 is beyond the echo depth
  EXPECT_EQ(Row(3), "    A63-;");
  TakeBack(4);
  EXPECT_EQ(Row(3), "    A63-;");
  EXPECT_EQ(con::WhereX(), 10);
  PlayBackCard(ctx);  // the ';' and West's '-' go
  EXPECT_EQ(Row(3), "    A63");
  EXPECT_EQ(con::WhereX(), 8);
  TakeBack(3);
  EXPECT_EQ(Row(3), "");
  EXPECT_EQ(con::WhereX(), 5);
}

TEST_F(PlayTest, ConsistencyReports) {
  struct Case {
    const char* name;
    std::function<void()> action;
    const char* message;
  };
  const Case cases[] = {
      {"led card", [this] { LedCard(ctx); }, "Empty trick"},
      {"lead", [this] { PlayCard(ctx, 'J'); }, "First card of a trick should be in North or South"},
      {"void", [this] { Play("5T-"); }, "Void with cards in hand"},
      {"partner void", [this] { Play("A63- K-"); }, "Void while partner already voided"},
      {"not held", [this] { Play("AQ"); }, "'Q' not in 'JT9876'"},
      {"take back", [this] { PlayBackCard(ctx); }, "PlayBackCard from initial situation"},
      {"possible", [this] { possible(ctx, '-'); }, "Should not call possible with void"},
      {"equivalent", [this] { HighestEquivalent(ctx, 'J'); },
       "HighestEquivalent: Card should be in North or South"},
  };
  for (const Case& c : cases) {
    SetUpDeal(ctx, "AKQ2", "543", 0, 0);
    InitPlayState(ctx);
    Reports().clear();
    c.action();
    ASSERT_EQ(Reports().size(), 1u) << c.name;
    EXPECT_EQ(Reports()[0], c.message) << c.name;
  }
}

// The whole deal and trick state, to compare exactly.
struct Snapshot {
  HandRecord hands[5];
  PlayStateRecord state;
};

Snapshot Take(const DealContext& ctx) {
  Snapshot s;
  for (Seat seat = kNorth; seat <= kWest; ++seat) s.hands[seat] = ctx.hands[seat];
  s.state = ctx.play;
  return s;
}

void ExpectSame(const DealContext& ctx, const Snapshot& expected, const char* where) {
  for (Seat seat = kNorth; seat <= kWest; ++seat) {
    const HandRecord& e = expected.hands[seat];
    const HandRecord& a = ctx.hands[seat];
    EXPECT_EQ(a.holding, e.holding) << where << " seat " << seat;
    EXPECT_EQ(a.played, e.played) << where << " seat " << seat;
    EXPECT_EQ(a.trickCard, e.trickCard) << where << " seat " << seat;
    EXPECT_EQ(a.tricksWon, e.tricksWon) << where << " seat " << seat;
  }
  const PlayStateRecord& e = expected.state;
  EXPECT_EQ(ctx.play.toPlay, e.toPlay) << where;
  EXPECT_EQ(ctx.play.trickCount, e.trickCount) << where;
  for (int k = 0; k < 14; ++k) {
    EXPECT_EQ(ctx.play.trickLeader[k], e.trickLeader[k]) << where << " trick " << k;
    EXPECT_EQ(ctx.play.trickWinner[k], e.trickWinner[k]) << where << " trick " << k;
  }
  EXPECT_EQ(ctx.play.autoComplete, e.autoComplete) << where;
  EXPECT_EQ(ctx.play.echoDepth, e.echoDepth) << where;
}

bool IsCard(char c) { return c != '-' && c != '?'; }

bool ShownOut(const DealContext& ctx, Seat seat) {
  return CardIn('-', ctx.hands[seat].played) || ctx.hands[seat].trickCard == '-';
}

// Every card is in exactly one place, holdings are in rank order, and the
// defenders' holdings follow the rule: equal to the cards still out while
// neither has shown out, else empty for the one who has and the cards still
// out for the other.
void CheckInvariants(const DealContext& ctx, const std::string& north, const std::string& south,
                     const std::string& defenders) {
  auto cardsOf = [&ctx](Seat seat, bool withHolding) {
    std::string s;
    for (char c : ctx.hands[seat].played)
      if (IsCard(c)) s += c;
    if (IsCard(ctx.hands[seat].trickCard)) s += ctx.hands[seat].trickCard;
    if (withHolding) s += ctx.hands[seat].holding;
    std::sort(s.begin(), s.end());
    return s;
  };
  auto sorted = [](std::string s) {
    std::sort(s.begin(), s.end());
    return s;
  };
  EXPECT_EQ(cardsOf(kNorth, true), sorted(north));
  EXPECT_EQ(cardsOf(kSouth, true), sorted(south));
  for (Seat seat = kNorth; seat <= kWest; ++seat) {
    const std::string& h = ctx.hands[seat].holding;
    EXPECT_TRUE(std::is_sorted(h.begin(), h.end(), [](char a, char b) { return IsHigher(a, b); }))
        << h;
  }
  const std::string gone = cardsOf(kEast, false) + cardsOf(kWest, false);
  std::string out;
  for (char c : defenders)
    if (!CardIn(c, gone)) out += c;
  EXPECT_EQ(sorted(gone + out), sorted(defenders));
  const bool eastOut = ShownOut(ctx, kEast), westOut = ShownOut(ctx, kWest);
  const std::string& east = ctx.hands[kEast].holding;
  const std::string& west = ctx.hands[kWest].holding;
  if (!eastOut && !westOut) {
    EXPECT_EQ(east, out);
    EXPECT_EQ(west, out);
  } else if (westOut && !eastOut) {
    EXPECT_EQ(west, "");
    EXPECT_EQ(east, out);
  } else if (eastOut && !westOut) {
    EXPECT_EQ(east, "");
    EXPECT_EQ(west, out);
  } else {
    EXPECT_EQ(east, "");
    EXPECT_EQ(west, "");
    EXPECT_EQ(out, "");
  }
}

// The legal cards for the seat to play (or the lead), lowest first, '-' last.
std::string LegalCards(DealContext& ctx) {
  std::string cards;
  char c = '-';
  while (NextDefenderCandidate(ctx, c)) cards += c;
  std::string byRank;
  // By index: the compiler may fold the view's begin and end from copies of
  // its text in different units, so iterators of it need not meet.
  for (std::size_t i = kRanks.size(); i-- > 0;)
    if (possible(ctx, kRanks[i])) byRank += kRanks[i];
  EXPECT_EQ(cards, byRank);
  if (SeatToPlay(ctx) == kNone || SeatToPlay(ctx) == kNorth || SeatToPlay(ctx) == kSouth) {
    // Each group of equivalent North-South cards is offered once, by its top.
    std::string tops;
    c = '-';
    while (NextDeclarerCandidate(ctx, c)) tops += c;
    std::string expectedTops;
    for (char card : byRank) {
      const char top = HighestEquivalent(ctx, card);
      if (!CardIn(top, expectedTops)) expectedTops += top;
    }
    EXPECT_EQ(tops, expectedTops);
  }
  if (VoidPossible(ctx)) cards += '-';
  return cards;
}

TEST_F(PlayTest, RandomPlayAndTakeBackRestoresEverything) {
  std::mt19937 rng(4242);
  ConsoleEcho echo;  // so that the echo and its take-backs are played through too
  ctx.echo = &echo;
  SetEchoDepth(ctx, 1);
  for (int deal = 0; deal < 400; ++deal) {
    std::string ranks(kRanks);
    std::shuffle(ranks.begin(), ranks.end(), rng);
    const std::size_t nsCount = std::uniform_int_distribution<std::size_t>(5, 12)(rng);
    const std::size_t northCount = std::uniform_int_distribution<std::size_t>(0, nsCount)(rng);
    const std::string north = ranks.substr(0, northCount);
    const std::string south = ranks.substr(northCount, nsCount - northCount);
    SetUpDeal(ctx, north, south, 0, 0);
    const std::string defenders = ctx.hands[kEast].holding;
    AutoCompleteOn(ctx);
    const Snapshot start = Take(ctx);

    std::vector<Snapshot> before;
    for (int step = 0; step < 120; ++step) {
      const std::string legal = LegalCards(ctx);
      const bool takeBack = !before.empty() && (legal.empty() || rng() % 5 == 0);
      if (takeBack) {
        PlayBackCard(ctx);
        ExpectSame(ctx, before.back(), "after a take-back");
        before.pop_back();
      } else if (!legal.empty()) {
        before.push_back(Take(ctx));
        PlayCard(ctx, legal[std::uniform_int_distribution<std::size_t>(0, legal.size() - 1)(rng)]);
      } else {
        break;
      }
      CheckInvariants(ctx, north, south, defenders);
      if (HasFailure()) {
        ADD_FAILURE() << "deal " << north << " / " << south << ", step " << step;
        return;
      }
    }
    while (!before.empty()) {
      PlayBackCard(ctx);
      ExpectSame(ctx, before.back(), "unwinding");
      before.pop_back();
      CheckInvariants(ctx, north, south, defenders);
    }
    ExpectSame(ctx, start, "at the end");
    ASSERT_TRUE(Reports().empty()) << Reports()[0] << " in deal " << north << " / " << south;
    if (HasFailure()) {
      ADD_FAILURE() << "deal " << north << " / " << south;
      return;
    }
  }
}

}  // namespace
