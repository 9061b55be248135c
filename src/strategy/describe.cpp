#include "strategy/describe.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cards/deal.h"
#include "cards/known_play.h"
#include "cards/play.h"
#include "layouts/layout_table.h"
#include "layouts/masks.h"
#include "strategy/line_check.h"

namespace {

// ---------------------------------------------------------------- cards

std::string CardWord(char c) {
  switch (c) {
    case 'A': return "ace";
    case 'K': return "king";
    case 'Q': return "queen";
    case 'J': return "jack";
    case 'T': return "ten";
    default: return std::string(1, c);
  }
}

std::string The(char c) { return "the " + CardWord(c); }

// Cards given highest first, named from the lowest up as players do:
// "the ten or jack", "the 9, ten or jack".
std::string CardGroupName(std::string_view cards) {
  std::string text = "the ";
  const std::size_t n = cards.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) text += i + 1 == n ? " or " : ", ";
    text += CardWord(cards[n - 1 - i]);
  }
  return text;
}

// The cards of both texts, highest first, each once.
std::string UniteCards(std::string_view a, std::string_view b) {
  std::string united;
  for (char c : kRanks)
    if (CardIn(c, a) || CardIn(c, b)) united += c;
  return united;
}

bool IsSmall(const DealContext& ctx, char c) { return !IsHigher(c, SmallCardLimit(ctx)); }

bool BelongsToDeclarer(const DealContext& ctx, char card) {
  const Seat seat = SeatOfCard(ctx, card);
  return seat == kNorth || seat == kSouth;
}

// Two defenders' cards are one choice when only defenders' cards lie between
// them or both are small: the line's node for one answers the other, as in
// the walk.
bool SameDefence(const DealContext& ctx, char a, char b) {
  if (a == b) return true;
  if (a == '-' || b == '-') return false;
  char high = IsHigher(a, b) ? a : b;
  const char low = high == a ? b : a;
  while (IsHigher(high, low)) {
    const char below = NextLowerOf(high);
    if (below == 0 || BelongsToDeclarer(ctx, below)) break;
    high = below;
  }
  return high == low || IsSmall(ctx, high);
}

// The defenders' cards not played yet.
std::string Outstanding(const DealContext& ctx) {
  return UniteCards(ctx.hands[kEast].holding, ctx.hands[kWest].holding);
}

// No defenders' card still out beats it.
bool IsMaster(const DealContext& ctx, char c) {
  if (c == '-') return false;
  for (char out : Outstanding(ctx))
    if (IsHigher(out, c)) return false;
  return true;
}

bool HoldsHigher(const DealContext& ctx, Seat seat, char c) {
  const Holding& holding = ctx.hands[seat].holding;
  return !holding.empty() && IsHigher(holding.front(), c);
}

// A card above the small ones that beats c: ducking means keeping one.
bool HoldsHigherHonour(const DealContext& ctx, Seat seat, char c) {
  const Holding& holding = ctx.hands[seat].holding;
  return !holding.empty() && IsHigher(holding.front(), c) && !IsSmall(ctx, holding.front());
}

// The card stands for the lowest cards of its hand.
bool InLowestGroup(DealContext& ctx, Seat seat, char c) {
  const Holding& holding = ctx.hands[seat].holding;
  return !holding.empty() && HighestEquivalent(ctx, holding.back()) == c;
}

// Honours are never led low, not even from a hand that holds nothing else.
bool IsLowCard(DealContext& ctx, Seat seat, char c) {
  return IsSmall(ctx, c) || (!IsHigher(c, '9') && InLowestGroup(ctx, seat, c));
}

// The lowest card of North-South but the lowest of each hand. The
// defenders' cards below it, like the small cards, players call low.
char SpotLimit(const DealContext& ctx) {
  char spot = SmallCardLimit(ctx);
  for (Seat seat : {kNorth, kSouth}) {
    const Holding& holding = ctx.hands[seat].holding;
    for (std::size_t i = 0; i + 1 < holding.size(); ++i)
      if (IsHigher(holding[i], spot) && (spot == SmallCardLimit(ctx) || IsHigher(spot, holding[i])))
        spot = holding[i];
  }
  return spot;
}

// The cards the defender to play may show here (some layout still fits),
// highest first, and '-' when he may show out.
std::string PossibleCards(StrategyContext& ctx) {
  const Seat seat = SeatToPlay(ctx);
  std::string possible;
  for (char c : HandText(ctx, seat)) {
    PlayCard(ctx, c);
    if (ConsistentWeight(ctx) > 0) possible += c;
    PlayBackCard(ctx);
  }
  if (VoidPossible(ctx)) {
    PlayCard(ctx, '-');
    if (ConsistentWeight(ctx) > 0) possible += '-';
    PlayBackCard(ctx);
  }
  return possible;
}

// A defender has shown out: the tree goes no further, every card is known.
bool EveryCardKnown(const DealContext& ctx) {
  return ctx.hands[kEast].holding.empty() || ctx.hands[kWest].holding.empty();
}

// Where every card is known a defender's two cards are one choice only when
// no card of North-South, nor one on the table, lies between them: the
// small cards are no longer all alike.
bool KnownAlike(const DealContext& ctx, char a, char b) {
  if (a == b) return true;
  if (a == '-' || b == '-') return false;
  const char high = IsHigher(a, b) ? a : b;
  const char low = high == a ? b : a;
  for (char c = NextLowerOf(high); c != 0 && c != low; c = NextLowerOf(c)) {
    if (CardIn(c, ctx.hands[kNorth].holding) || CardIn(c, ctx.hands[kSouth].holding)) return false;
    for (Seat seat = kNorth; seat <= kWest; ++seat)
      if (ctx.hands[seat].trickCard == c) return false;
  }
  return true;
}

const PlayTreeNode* NodeFor(const LayoutContext& ctx, const PlayTreeNode* chain, char card) {
  if (!EveryCardKnown(ctx)) return AnswerNode(ctx, chain, card);
  for (const PlayTreeNode* node = chain; node; node = node->sibling)
    if (KnownAlike(ctx, node->defence, card)) return node;
  return nullptr;
}

// The possible cards that lead to `node`: the defender's cards the line
// treats alike.
std::string CardsFor(const LayoutContext& ctx, const PlayTreeNode* chain, const PlayTreeNode* node,
                     std::string_view possible) {
  std::string cards;
  for (char c : possible)
    if (c != '-' && NodeFor(ctx, chain, c) == node) cards += c;
  if (cards.empty()) cards += node->defence;
  return cards;
}

std::string Undecided(const LayoutContext& ctx, const PlayTreeNode* chain, std::string_view possible) {
  std::string cards;
  for (char c : possible)
    if (NodeFor(ctx, chain, c) == nullptr) cards += c;
  return cards;
}

bool AnySmall(const DealContext& ctx, std::string_view cards) {
  for (char c : cards)
    if (IsSmall(ctx, c)) return true;
  return false;
}

// Saves what the replay changes besides the cards: nothing is echoed and
// every fourth card completes its trick.
class QuietReplay {
 public:
  explicit QuietReplay(DealContext& ctx)
      : ctx_(ctx), echo_(ctx.echo), autoComplete_(ctx.play.autoComplete) {
    ctx.echo = nullptr;
    ctx.play.autoComplete = true;
  }
  ~QuietReplay() {
    ctx_.echo = echo_;
    ctx_.play.autoComplete = autoComplete_;
  }
  QuietReplay(const QuietReplay&) = delete;
  QuietReplay& operator=(const QuietReplay&) = delete;

 private:
  DealContext& ctx_;
  PlayEcho* echo_;
  bool autoComplete_;
};

bool AtStartOfPlay(const DealContext& ctx) {
  return ctx.play.trickCount == 0 && ctx.play.toPlay == kNone;
}

// ---------------------------------------------------------------- phrases

std::string ThirdPerson(const std::string& verb) {
  const auto endsWith = [&verb](std::string_view tail) {
    return verb.size() >= tail.size() && verb.compare(verb.size() - tail.size(), tail.size(), tail) == 0;
  };
  if (endsWith("sh") || endsWith("ch") || endsWith("s") || endsWith("x")) return verb + "es";
  return verb + "s";
}

struct Clause {
  std::string verb, rest;
};

// What declarer does at one point, as clauses joined by "and"; rendered as
// an instruction or, for one line among others, in the third person.
struct Phrase {
  std::vector<Clause> clauses;

  bool Empty() const { return clauses.empty(); }
  std::string Render(bool thirdPerson) const {
    std::string text;
    for (const Clause& clause : clauses) {
      if (!text.empty()) text += " and ";
      text += thirdPerson ? ThirdPerson(clause.verb) : clause.verb;
      if (!clause.rest.empty()) text += " " + clause.rest;
    }
    return text;
  }
};

Phrase Say(std::string verb, std::string rest) { return Phrase{{Clause{std::move(verb), std::move(rest)}}}; }

// The kinds of declarer's card in the third seat.
enum class Answer {
  kFollow,    // low under partner's sure winner, or nothing to play
  kLow,       // low where nothing could win the trick
  kCash,      // a sure winner over partner's lead
  kWin,       // a sure winner over the defender's card
  kCover,     // a higher card over the defender's honour, not sure to win
  kFinesse,   // wins only if the higher missing cards sit before it
  kRise,      // declarer's highest, not sure to win
  kUnblock,   // an honour under a card that takes the trick
  kDuck,      // low from both hands while a higher card was at hand
  kRun,       // low under partner's lead, which wins only if the higher cards sit before it
  kOvertake,  // a sure winner over partner's, where a lower card would do
  kDrive,     // low under partner's honour, the other hand holding nothing higher
};

struct ThirdCard {
  Answer kind;
  Phrase phrase;
};

int Length(const DealContext& ctx, Seat seat) { return static_cast<int>(ctx.hands[seat].holding.size()); }

// A card under a trick that the other cards take, from the shorter hand,
// that would otherwise stand above all that is left in the longer one: kept,
// it would block the suit.
bool Unblocks(const DealContext& ctx, Seat seat, char card) {
  const Seat partner = PartnerSeat[seat];
  const Holding& longer = ctx.hands[partner].holding;
  // The partner has led to this trick already.
  if (Length(ctx, seat) >= Length(ctx, partner) + 1) return false;
  return longer.empty() || IsHigher(card, longer.front());
}

// Declarer's card R in the third seat after partner led L and the second
// defender showed d; R is still in `seat`'s hand.
ThirdCard ReadThirdCard(DealContext& ctx, char led, bool ledLow, char shown, bool shownLow, char reply,
                        Seat seat) {
  if (reply == '-') return {Answer::kFollow, {}};
  // After a show-out a low card is only a low card.
  if (shown == '-' && !ctx.hands[seat].holding.empty() &&
      HighestEquivalent(ctx, reply) == HighestEquivalent(ctx, ctx.hands[seat].holding.back()))
    return {Answer::kFollow, {}};
  const bool defenderAhead = IsHigher(shown, led);
  const char top = defenderAhead ? shown : led;
  const Seat leader = PartnerSeat[seat];
  if (IsHigher(reply, top)) {
    if (IsMaster(ctx, reply)) {
      if (defenderAhead && !shownLow) return {Answer::kWin, Say("win", "with " + The(reply))};
      // Over partner's sure winner: where a lower card would do, the lead
      // passes to this hand (with limited entries, or to unblock the suit).
      if (IsMaster(ctx, led)) {
        if (!InLowestGroup(ctx, seat, reply)) return {Answer::kOvertake, Say("overtake", "with " + The(reply))};
        return {Answer::kFollow, {}};
      }
      return {Answer::kCash, Say("play", The(reply))};
    }
    // One covers an honour; over a spot card a card that may lose is a
    // finesse, or simply played.
    if (defenderAhead && !shownLow && IsHigher(shown, '9'))
      return {Answer::kCover, Say("cover", "with " + The(reply))};
    if (HoldsHigher(ctx, seat, reply)) return {Answer::kFinesse, Say("finesse", The(reply))};
    if (!IsHigher(reply, '9')) return {Answer::kRise, Say("play", The(reply))};
    return {Answer::kRise, Say("rise", "with " + The(reply))};
  }
  if (!InLowestGroup(ctx, seat, reply)) {
    if (Unblocks(ctx, seat, reply)) return {Answer::kUnblock, Say("play", The(reply) + ": unblock")};
    return {defenderAhead ? Answer::kLow : Answer::kFollow, {}};
  }
  if (defenderAhead) {
    // Low from both hands while either could have beaten the defender's card.
    if (HoldsHigherHonour(ctx, seat, shown) || (ledLow && HoldsHigherHonour(ctx, leader, shown)))
      return {Answer::kDuck, Say("duck", "")};
    return {Answer::kLow, Say("play", "low")};
  }
  if (IsMaster(ctx, led)) return {Answer::kFollow, {}};
  if (!ledLow && HoldsHigher(ctx, seat, led)) return {Answer::kRun, Say("let", "it run")};
  if (!ledLow) return {Answer::kDrive, {}};
  if (HoldsHigherHonour(ctx, seat, led) || HoldsHigherHonour(ctx, leader, led)) return {Answer::kDuck, Say("duck", "")};
  return {Answer::kLow, Say("play", "low")};
}

// ---------------------------------------------------------------- the line read

// A fact about a completed trick, for telling its branches apart.
// kPlays: an honour of the second seat that is beaten; kDrops: one of the
// fourth seat, or any under a sure winner; kFalls: either, from whichever
// defender.
enum class FactKind { kWeWin, kTheyWin, kPlays, kDrops, kFalls, kPlaysLow, kShowsOut, kEitherWins };

struct Fact {
  FactKind kind;
  Seat seat;
  std::string cards;  // empty for a small card
  bool operator==(const Fact&) const = default;
};

struct TrickPlan;

struct FourthHand {
  std::string cards;
  std::vector<Fact> facts;  // the winner first, spot cards low
  std::vector<Fact> exactFacts;  // spot cards named
  std::unique_ptr<TrickPlan> next;
};

struct ThirdHand {
  std::string cards;  // the second defender's cards that lead here
  bool low = false;
  Seat seat = kNone;  // declarer's hand in the third seat
  char reply = '-';
  ThirdCard answer;
  Seat defender = kNone;  // the fourth seat
  std::vector<FourthHand> fourths;
  std::string decided;
};

struct TrickPlan {
  int trick = 0;
  Seat leader = kNone;
  char lead = '-';
  Seat defender = kNone;  // the second seat
  std::string position;   // the cards played up to and including this lead
  bool known = false;     // a defender has shown out: every card is known
  std::string higher;     // the defenders' cards above the lead
  char spot = '2';  // the defenders' cards below it are low (SpotLimit)
  bool leadMaster = false;
  bool leadLow = false;
  bool winnersLeft = false;  // cashing them takes a trick more on some layout
  bool entry = false;   // the lead uses an entry to the leader's hand
  bool trivial = true;  // cashing the winners from here takes what the line takes
  std::vector<ThirdHand> answers;
  std::string decided;
};

// Honours are never low, however high declarer's cards.
bool IsLowWord(const DealContext& ctx, const TrickPlan& plan, char c) {
  return IsSmall(ctx, c) || (IsHigher(plan.spot, c) && !IsHigher(c, '9'));
}

bool AnyLowWord(const DealContext& ctx, const TrickPlan& plan, std::string_view cards) {
  for (char c : cards)
    if (IsLowWord(ctx, plan, c)) return true;
  return false;
}

// A defender's group as a fact names it: no cards for low ones. `loose`
// counts the spot cards low as well.
std::string DefenderCards(const DealContext& ctx, const TrickPlan& plan, std::string_view cards, bool loose) {
  const bool low = loose ? AnyLowWord(ctx, plan, cards) : AnySmall(ctx, cards);
  return low ? std::string() : std::string(cards);
}

std::vector<Fact> TrickFacts(const DealContext& ctx, const TrickPlan& plan, const ThirdHand& third,
                             std::string_view fourthCards, char fourth, bool loose) {
  struct Played {
    Seat seat;
    char card;
    std::string group;
  };
  const char shown = third.cards.empty() ? '-' : third.cards.back();
  const Played cards[4] = {{plan.leader, plan.lead, ""},
                           {plan.defender, shown, DefenderCards(ctx, plan, third.cards, loose)},
                           {third.seat, third.reply, ""},
                           {third.defender, fourth, DefenderCards(ctx, plan, fourthCards, loose)}};
  // Defender groups stand for their lowest card; any of them ranks alike.
  const Played* winner = &cards[0];
  for (const Played& p : cards)
    if (IsHigher(p.card, winner->card)) winner = &p;
  std::vector<Fact> facts;
  const bool ours = winner->seat == kNorth || winner->seat == kSouth;
  if (ours)
    facts.push_back({FactKind::kWeWin, kNone, std::string(1, winner->card)});
  else
    facts.push_back({FactKind::kTheyWin, winner->seat, winner->group});
  for (const Played* p : {&cards[1], &cards[3]}) {
    if (p == winner) continue;
    if (p->card == '-')
      facts.push_back({FactKind::kShowsOut, p->seat, ""});
    else if (p->group.empty())
      facts.push_back({FactKind::kPlaysLow, p->seat, ""});
    else if (p == &cards[1] && !plan.leadMaster)
      facts.push_back({FactKind::kPlays, p->seat, p->group});
    else
      facts.push_back({FactKind::kDrops, p->seat, p->group});
  }
  return facts;
}

// What the reading of a line shares: the line, whether the play after a
// show-out is read from the cards then known (the tree ends there), and the
// nodes made for it, kept until the reading is done.
struct LineReader {
  const Strategy& line;
  bool knownPlay = true;
  std::deque<PlayTreeNode> made;

  PlayTreeNode* Make(char defence, char reply, PlayTreeNode* continuation) {
    return &made.emplace_back(PlayTreeNode{0, defence, reply, continuation, nullptr});
  }
};

// ---------------------------------------------------------------- the known play

// Declarer's cards to try where every card is known, in the order a player
// looks at them: at the lead, low toward the stronger hand, then the
// winners, then the rest; in the third seat the cheapest card that takes the
// trick, then low.
std::string KnownCandidates(StrategyContext& ctx) {
  std::string cards;
  const auto add = [&cards](char c) {
    if (!CardIn(c, cards)) cards += c;
  };
  if (ctx.play.toPlay == kNone) {
    std::vector<Seat> seats;
    for (Seat seat : {kNorth, kSouth})
      if (MayLead(ctx, seat)) seats.push_back(seat);
    if (seats.size() == 2 && IsHigher(ctx.hands[kNorth].holding.front(), ctx.hands[kSouth].holding.front()))
      std::swap(seats[0], seats[1]);  // South's top card is the lower: lead from South first
    for (Seat seat : seats) add(ctx.hands[seat].holding.back());
    for (Seat seat : seats)
      for (char c : ctx.hands[seat].holding)
        if (IsMaster(ctx, c)) add(c);
    for (Seat seat : seats)
      for (char c : ctx.hands[seat].holding) add(c);
    return cards;
  }
  const Seat seat = SeatToPlay(ctx);
  const Holding& own = ctx.hands[seat].holding;
  if (own.empty()) return "-";
  const Seat leader = ctx.play.trickLeader[ctx.play.trickCount];
  const char led = ctx.hands[leader].trickCard;
  const char second = ctx.hands[NextSeat[leader]].trickCard;
  if (second != '-' && IsHigher(second, led))
    for (auto c = own.rbegin(); c != own.rend(); ++c)
      if (IsHigher(*c, second)) add(*c);
  for (auto c = own.rbegin(); c != own.rend(); ++c) add(*c);
  return cards;
}

// The first of the candidates that takes the most tricks.
char KnownBest(StrategyContext& ctx) {
  char best = '-';
  int most = -1;
  for (char c : KnownCandidates(ctx)) {
    PlayCard(ctx, c);
    const int tricks = KnownPositionTricks(ctx);
    PlayBackCard(ctx);
    if (tricks > most) {
      most = tricks;
      best = c;
    }
  }
  return best;
}

PlayTreeNode* KnownChain(StrategyContext& ctx, LineReader& reader);

// The node for the defender's card where the cards are known: declarer's
// best answer and what follows. Null where the card ends the play.
PlayTreeNode* KnownNode(StrategyContext& ctx, LineReader& reader, char card) {
  PlayCard(ctx, card);
  PlayTreeNode* node = nullptr;
  if (EndPositionTricks(ctx) == 255) {
    const char reply = KnownBest(ctx);
    PlayCard(ctx, reply);
    PlayTreeNode* next = KnownChain(ctx, reader);
    PlayBackCard(ctx);
    node = reader.Make(card, reply, next);
  }
  PlayBackCard(ctx);
  return node;
}

// The chain for the defender to play, every card of his a choice (cards
// that the line treats alike once).
PlayTreeNode* KnownChain(StrategyContext& ctx, LineReader& reader) {
  const Holding own = ctx.hands[SeatToPlay(ctx)].holding;
  if (own.empty()) return KnownNode(ctx, reader, '-');
  PlayTreeNode* chain = nullptr;
  PlayTreeNode** tail = &chain;
  // The lowest card first: the usual one, told as "otherwise".
  for (auto at = own.rbegin(); at != own.rend(); ++at) {
    const char c = *at;
    if (NodeFor(ctx, chain, c) != nullptr) continue;
    PlayTreeNode* node = KnownNode(ctx, reader, c);
    if (node == nullptr) continue;
    *tail = node;
    tail = &node->sibling;
  }
  return chain;
}

// The tree ends where a defender shows out, the rest being decided by the
// cards then known; so that the words can tell that rest, the chain gets a
// node for the show-out, read off the known cards (a copy of the chain, the
// tree's own nodes shared).
const PlayTreeNode* WithShowOut(StrategyContext& ctx, LineReader& reader, const PlayTreeNode* chain,
                                std::string_view possible) {
  if (!reader.knownPlay || !CardIn('-', possible) || NodeFor(ctx, chain, '-') != nullptr) return chain;
  PlayTreeNode* showOut = KnownNode(ctx, reader, '-');
  if (showOut == nullptr) return chain;
  PlayTreeNode* copy = nullptr;
  PlayTreeNode** tail = &copy;
  for (const PlayTreeNode* node = chain; node; node = node->sibling) {
    *tail = reader.Make(node->defence, node->reply, node->continuation);
    tail = &(*tail)->sibling;
  }
  *tail = showOut;
  return copy;
}

// ---------------------------------------------------------------- the line read on

std::unique_ptr<TrickPlan> ReadTrick(StrategyContext& ctx, LineReader& reader, int trick, char lead,
                                     const PlayTreeNode* chain, const std::string& before);

ThirdHand ReadThirdHand(StrategyContext& ctx, LineReader& reader, TrickPlan& plan, const PlayTreeNode* chain,
                        const PlayTreeNode* node, std::string_view possible) {
  ThirdHand third;
  third.cards = CardsFor(ctx, chain, node, possible);
  third.low = AnyLowWord(ctx, plan, third.cards);
  PlayCard(ctx, node->defence);
  third.seat = SeatToPlay(ctx);
  third.reply = node->reply;
  third.answer = ReadThirdCard(ctx, plan.lead, plan.leadLow, node->defence, third.low, node->reply, third.seat);
  PlayCard(ctx, node->reply);
  third.defender = SeatToPlay(ctx);
  const std::string possibleFourth = PossibleCards(ctx);
  const PlayTreeNode* fourths = WithShowOut(ctx, reader, node->continuation, possibleFourth);
  const std::string sofar = plan.position + node->defence + node->reply;
  for (const PlayTreeNode* f = fourths; f; f = f->sibling) {
    FourthHand hand;
    hand.cards = CardsFor(ctx, fourths, f, possibleFourth);
    hand.facts = TrickFacts(ctx, plan, third, hand.cards, f->defence, true);
    hand.exactFacts = TrickFacts(ctx, plan, third, hand.cards, f->defence, false);
    PlayCard(ctx, f->defence);
    hand.next = ReadTrick(ctx, reader, plan.trick + 1, f->reply, f->continuation, sofar + f->defence);
    PlayBackCard(ctx);
    third.fourths.push_back(std::move(hand));
  }
  third.decided = Undecided(ctx, node->continuation, possibleFourth);
  PlayBackCard(ctx);
  PlayBackCard(ctx);
  return third;
}

// From this lead on, cashing the winners takes as many tricks as the line on
// every layout still in play (`enough`), and more than are won already on
// some (`more`).
void WeighCashing(StrategyContext& ctx, LineReader& reader, char lead, const PlayTreeNode* chain, bool& enough,
                  bool& more) {
  enough = true;
  more = false;
  const int won = TricksTakenNS(ctx);
  // Once the cards are known the line is their best play, which the lead
  // (chosen for it) keeps.
  int known = -1;
  if (EveryCardKnown(ctx)) {
    PlayCard(ctx, lead);
    known = KnownPositionTricks(ctx) + TricksTakenNS(ctx);
    PlayBackCard(ctx);
  }
  for (const LayoutHands& layout : LayoutsInPlay(ctx, reader.line)) {
    const int cashing = CashingTricks(ctx, layout);
    enough = enough && (known >= 0 ? known : TreeTricks(ctx, lead, chain, layout)) <= cashing;
    more = more || cashing > won;
  }
}

// Reads one trick of the line from its lead on, and every trick after it,
// playing the cards and taking them back.
std::unique_ptr<TrickPlan> ReadTrick(StrategyContext& ctx, LineReader& reader, int trick, char lead,
                                     const PlayTreeNode* chain, const std::string& before) {
  auto plan = std::make_unique<TrickPlan>();
  plan->trick = trick;
  plan->lead = lead;
  plan->leader = CardIn(lead, ctx.hands[kNorth].holding) ? kNorth : kSouth;
  plan->position = before + lead;
  plan->known = EveryCardKnown(ctx);
  bool enough = true;
  WeighCashing(ctx, reader, lead, chain, enough, plan->winnersLeft);
  plan->spot = SpotLimit(ctx);
  plan->leadMaster = IsMaster(ctx, lead);
  for (char c : Outstanding(ctx))
    if (IsHigher(c, lead)) plan->higher += c;
  plan->leadLow = IsLowCard(ctx, plan->leader, lead);
  plan->entry = EntriesLimited(ctx) && !LeadIsFree(ctx, plan->leader);
  PlayCard(ctx, lead);
  plan->defender = SeatToPlay(ctx);
  const std::string possible = PossibleCards(ctx);
  const PlayTreeNode* seconds = WithShowOut(ctx, reader, chain, possible);
  for (const PlayTreeNode* node = seconds; node; node = node->sibling)
    plan->answers.push_back(ReadThirdHand(ctx, reader, *plan, seconds, node, possible));
  plan->decided = Undecided(ctx, chain, possible);
  PlayBackCard(ctx);
  // Where cashing the winners takes what the line takes, the rest is said
  // in those words; but where an entry goes is worth saying.
  plan->trivial = enough && !plan->entry;
  return plan;
}

// ---------------------------------------------------------------- words

void Capitalize(std::string& text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
}


Phrase LeadPhrase(const TrickPlan& plan) {
  const ThirdCard none{Answer::kFollow, {}};
  const ThirdCard& main = plan.answers.empty() ? none : plan.answers.front().answer;
  const std::string from = std::string("from ") + SeatName(plan.leader);
  Phrase phrase;
  if (plan.entry) phrase = Say("enter", SeatName(plan.leader));
  const auto add = [&phrase](const Phrase& more) {
    for (const Clause& clause : more.clauses) phrase.clauses.push_back(clause);
  };
  if (plan.leadMaster) {
    add(Say("cash", std::string(SeatName(plan.leader)) + "'s " + CardWord(plan.lead)));
  } else if (plan.leadLow && (main.kind == Answer::kCash ||
                               (main.kind == Answer::kRise && IsHigher(plan.answers.front().reply, '9')))) {
    add(Say("lead", "low " + from + " toward " + The(plan.answers.front().reply)));
    return phrase;
  } else if (main.kind == Answer::kDrive && !plan.higher.empty()) {
    add(Say("lead", The(plan.lead) + " " + from + " to drive out " + CardGroupName(plan.higher)));
    return phrase;
  } else if (plan.leadLow) {
    add(Say("lead", "low " + from));
  } else {
    add(Say("lead", The(plan.lead) + " " + from));
  }
  if (main.kind != Answer::kFollow && main.kind != Answer::kLow) add(main.phrase);
  return phrase;
}

std::string AnswerText(const ThirdCard& answer) {
  return answer.phrase.Empty() ? std::string("play low") : answer.phrase.Render(false);
}

// `high` holds the cards named, `anyLow` whether low ones go with them.
std::string DefenceName(std::string_view high, bool anyLow) {
  if (high.empty()) return "low";
  return anyLow ? "low or " + CardGroupName(high) : CardGroupName(high);
}

// Declarer's answer to one card of the second seat.
struct CardAnswer {
  char card;
  bool low;    // low in words (spot cards too)
  bool small;  // at or below the small-card limit
  char reply;
  Answer kind;
  std::string text;
};

// One sentence before it is written: the trick's lead with the answer to the
// defender's usual card, and the answers to each of his other cards, so that
// the same plan seen from two branches can be told once.
struct Said {
  int trick = 0;
  std::string prefix;  // "if the queen falls, ", "then ", "otherwise "
  std::string body;    // the lead and the usual answer, or "cash the winners"
  Seat defender = kNone;
  char usual = '-';
  std::vector<CardAnswer> answers;
  std::vector<std::string> positions;
};

Said SayTrick(const DealContext& ctx, const TrickPlan& plan) {
  Said said;
  said.trick = plan.trick;
  said.body = LeadPhrase(plan).Render(false);
  said.defender = plan.defender;
  said.positions.push_back(plan.position);
  if (plan.answers.empty()) return said;
  said.usual = plan.answers.front().reply;
  for (const ThirdHand& third : plan.answers)
    for (char c : third.cards)
      said.answers.push_back({c, third.low, IsSmall(ctx, c), third.reply, third.answer.kind, AnswerText(third.answer)});
  return said;
}

// Both sentences say the same, and no card of the defender gets two answers.
bool Agree(const Said& a, const Said& b) {
  if (a.trick != b.trick || a.prefix != b.prefix || a.body != b.body || a.usual != b.usual ||
      a.defender != b.defender)
    return false;
  for (const CardAnswer& x : a.answers)
    for (const CardAnswer& y : b.answers)
      if (x.card == y.card && x.reply != y.reply) return false;
  return true;
}

void Absorb(Said& into, Said& other) {
  for (const CardAnswer& y : other.answers) {
    bool known = false;
    for (const CardAnswer& x : into.answers) known = known || x.card == y.card;
    if (!known) into.answers.push_back(y);
  }
  for (std::string& p : other.positions) into.positions.push_back(std::move(p));
}

// Cards answered with the usual card are treated alike; so are those where
// nothing is left to decide, or only to win with a sure winner.
bool Worth(const Said& said, const CardAnswer& answer) {
  return answer.reply != said.usual && answer.kind != Answer::kFollow && answer.kind != Answer::kLow &&
         answer.kind != Answer::kWin;
}

std::string SaidText(const Said& said) {
  std::string text = said.prefix + said.body;
  struct Exception {
    char reply;
    std::string answer, high;
    bool low;
    bool out = false;  // the defender shows out
  };
  std::vector<Exception> exceptions;
  // When the usual card is low already, other spot cards go by their names.
  bool usualLow = false;
  for (const CardAnswer& answer : said.answers) usualLow = usualLow || (answer.reply == said.usual && answer.low);
  for (const CardAnswer& answer : said.answers) {
    if (!Worth(said, answer)) continue;
    if (answer.card == '-') {
      exceptions.push_back({answer.reply, answer.text, "", false, true});
      continue;
    }
    const bool low = usualLow ? answer.small : answer.low;
    const std::string high = low ? std::string() : std::string(1, answer.card);
    bool merged = false;
    for (Exception& e : exceptions) {
      if (e.reply != answer.reply || e.out) continue;
      e.high = UniteCards(e.high, high);
      e.low = e.low || low;
      merged = true;
    }
    if (!merged) exceptions.push_back({answer.reply, answer.text, high, low});
  }
  bool named = false;
  for (const Exception& e : exceptions) {
    text += "; if ";
    text += named ? "he" : SeatName(said.defender);
    text += e.out ? std::string(" shows out") : " plays " + DefenceName(e.high, e.low);
    text += ", " + e.answer;
    named = true;
  }
  Capitalize(text);
  return text + ".";
}

std::string FactText(const Fact& fact) {
  switch (fact.kind) {
    case FactKind::kWeWin: return CardGroupName(fact.cards) + " wins";
    case FactKind::kTheyWin:
      return std::string(SeatName(fact.seat)) +
             (fact.cards.empty() ? " wins the trick" : " wins with " + CardGroupName(fact.cards));
    case FactKind::kPlays: return std::string(SeatName(fact.seat)) + " plays " + CardGroupName(fact.cards);
    case FactKind::kDrops: return std::string(SeatName(fact.seat)) + " drops " + CardGroupName(fact.cards);
    case FactKind::kFalls: return CardGroupName(fact.cards) + " falls";
    case FactKind::kPlaysLow: return std::string(SeatName(fact.seat)) + " plays low";
    case FactKind::kShowsOut: return std::string(SeatName(fact.seat)) + " shows out";
    case FactKind::kEitherWins: return "either defender takes " + CardGroupName(fact.cards);
  }
  return "";
}

using Conjunction = std::vector<Fact>;

bool HoldsFor(const Conjunction& conjunction, const std::vector<Fact>& facts) {
  for (const Fact& f : conjunction) {
    bool found = false;
    for (const Fact& g : facts) found = found || f == g;
    if (!found) return false;
  }
  return true;
}

bool Tells(const Conjunction& conjunction, const std::vector<const std::vector<Fact>*>& others) {
  for (const std::vector<Fact>* other : others)
    if (HoldsFor(conjunction, *other)) return false;
  return true;
}

// The fewest facts of a branch, the winner first, that no other branch shares.
Conjunction Distinguishing(const std::vector<Fact>& facts, const std::vector<const std::vector<Fact>*>& others) {
  const unsigned n = static_cast<unsigned>(facts.size());
  for (unsigned size = 1; size <= n; ++size) {
    for (unsigned mask = 1; mask < (1u << n); ++mask) {
      if (static_cast<unsigned>(__builtin_popcount(mask)) != size) continue;
      Conjunction conjunction;
      for (unsigned i = 0; i < n; ++i)
        if (mask & (1u << i)) conjunction.push_back(facts[i]);
      bool unique = true;
      for (const std::vector<Fact>* other : others) unique = unique && !HoldsFor(conjunction, *other);
      if (unique) return conjunction;
    }
  }
  return facts;
}

bool IsHonourShown(FactKind kind) {
  return kind == FactKind::kPlays || kind == FactKind::kDrops || kind == FactKind::kFalls;
}

// Two facts about different cards of one kind and seat make one ("East wins
// with the ten or king"); one card shown by either defender makes "the ten
// falls".
bool MergeFacts(Fact& into, const Fact& other) {
  if (into.cards.empty() || other.cards.empty()) return false;
  if (into.kind == other.kind && (into.seat == other.seat || into.kind == FactKind::kWeWin)) {
    into.cards = UniteCards(into.cards, other.cards);
    return true;
  }
  if (IsHonourShown(into.kind) && IsHonourShown(other.kind) && into.cards == other.cards) {
    into = Fact{FactKind::kFalls, kNone, into.cards};
    return true;
  }
  if (into.kind == FactKind::kTheyWin && other.kind == FactKind::kTheyWin && into.cards == other.cards) {
    into = Fact{FactKind::kEitherWins, kNone, into.cards};
    return true;
  }
  return false;
}

// Conjunctions that differ in one fact whose two forms merge become one.
bool MergeConjunction(Conjunction& into, const Conjunction& other) {
  if (into == other) return true;
  if (into.size() != other.size()) return false;
  std::size_t differing = into.size();
  for (std::size_t i = 0; i < into.size(); ++i) {
    if (into[i] == other[i]) continue;
    if (differing != into.size()) return false;
    differing = i;
  }
  Fact merged = into[differing];
  if (!MergeFacts(merged, other[differing])) return false;
  into[differing] = merged;
  return true;
}

std::vector<Conjunction> MergeConjunctions(std::vector<Conjunction> labels) {
  bool changed = true;
  while (changed) {
    changed = false;
    for (std::size_t i = 0; i < labels.size() && !changed; ++i) {
      for (std::size_t j = i + 1; j < labels.size() && !changed; ++j) {
        if (!MergeConjunction(labels[i], labels[j])) continue;
        labels.erase(labels.begin() + static_cast<std::ptrdiff_t>(j));
        changed = true;
      }
    }
  }
  return labels;
}

std::string LabelText(const std::vector<Conjunction>& labels) {
  bool compound = false;
  for (const Conjunction& label : labels) compound = compound || label.size() > 1;
  const char* const orText = compound && labels.size() > 1 ? ", or " : " or ";
  std::string text;
  for (const Conjunction& label : labels) {
    if (!text.empty()) text += orText;
    for (std::size_t i = 0; i < label.size(); ++i) {
      if (i > 0) text += " and ";
      text += FactText(label[i]);
    }
  }
  return text;
}

std::size_t LabelCost(const std::vector<Conjunction>& labels) {
  std::size_t cost = 0;
  for (const Conjunction& label : labels) cost += label.size();
  return cost;
}

std::vector<Conjunction> BranchLabel(const std::vector<const FourthHand*>& members,
                                     const std::vector<const FourthHand*>& others) {
  std::vector<const std::vector<Fact>*> loose, exact;
  for (const FourthHand* other : others) {
    loose.push_back(&other->facts);
    exact.push_back(&other->exactFacts);
  }
  std::vector<Conjunction> labels;
  for (const FourthHand* member : members) {
    Conjunction label = Distinguishing(member->facts, loose);
    // Where calling the spot cards low leaves two ways alike, name them.
    if (!Tells(label, loose)) label = Distinguishing(member->exactFacts, exact);
    labels.push_back(std::move(label));
  }
  return MergeConjunctions(std::move(labels));
}

std::vector<Said> Describe(const DealContext& ctx, const TrickPlan& plan);

constexpr int kTricksInFull = 3;

// What is left to say from the lead of a trick on.
// Once every card is known the play is told along the defender's usual
// cards: what declarer does at each trick that needs more than cashing, then
// the winners.
std::vector<Said> SayKnownPlay(const DealContext& ctx, const TrickPlan& plan) {
  std::vector<Said> said{SayTrick(ctx, plan)};
  for (const TrickPlan* at = &plan;;) {
    const TrickPlan* next = at->answers.empty() || at->answers.front().fourths.empty()
                                ? nullptr
                                : at->answers.front().fourths.front().next.get();
    if (next == nullptr || (next->trivial && !next->winnersLeft)) break;
    Said then;
    then.trick = next->trick;
    then.prefix = "then ";
    then.body = next->trivial ? "cash the winners" : LeadPhrase(*next).Render(false);
    then.positions.push_back(next->position);
    said.push_back(std::move(then));
    if (next->trivial) break;
    at = next;
  }
  return said;
}

std::vector<Said> DescribeFrom(const DealContext& ctx, const TrickPlan& plan) {
  if (!plan.trivial && plan.known) return SayKnownPlay(ctx, plan);
  // The first tricks in full; later ones by their own sentence only.
  if (!plan.trivial) return plan.trick <= kTricksInFull ? Describe(ctx, plan) : std::vector<Said>{SayTrick(ctx, plan)};
  if (!plan.winnersLeft) return {};
  Said said;
  said.trick = plan.trick;
  said.body = "cash the winners";
  said.positions.push_back(plan.position);
  return {said};
}

bool AllAgree(const std::vector<Said>& a, const std::vector<Said>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!Agree(a[i], b[i])) return false;
  return true;
}

struct BranchGroup {
  std::vector<Said> sentences;
  std::vector<const FourthHand*> members;
  bool main = false;
};

void Prefix(std::vector<Said>& sentences, const std::string& prefix) {
  sentences.front().prefix = prefix + sentences.front().prefix;
}

// Groups the ways the trick can go by what follows them: ways that go on
// alike are told once.
std::vector<BranchGroup> GroupBranches(const DealContext& ctx, const TrickPlan& plan) {
  std::vector<BranchGroup> groups;
  for (std::size_t i = 0; i < plan.answers.size(); ++i) {
    for (std::size_t j = 0; j < plan.answers[i].fourths.size(); ++j) {
      const FourthHand& hand = plan.answers[i].fourths[j];
      std::vector<Said> next = DescribeFrom(ctx, *hand.next);
      if (next.empty()) continue;
      BranchGroup* group = nullptr;
      for (BranchGroup& g : groups)
        if (group == nullptr && AllAgree(g.sentences, next)) group = &g;
      if (group == nullptr) {
        groups.push_back(BranchGroup{std::move(next), {}, false});
        group = &groups.back();
      } else {
        for (std::size_t k = 0; k < next.size(); ++k) Absorb(group->sentences[k], next[k]);
      }
      group->members.push_back(&hand);
      group->main = group->main || (i == 0 && j == 0);
    }
  }
  return groups;
}

// The trick's sentence, then what follows each way the trick can go, the
// usual way last as "otherwise".
std::vector<Said> Describe(const DealContext& ctx, const TrickPlan& plan) {
  std::vector<Said> sentences{SayTrick(ctx, plan)};
  std::vector<BranchGroup> groups = GroupBranches(ctx, plan);
  const auto append = [&sentences](std::vector<Said>& more) {
    for (Said& said : more) sentences.push_back(std::move(said));
  };
  if (groups.size() == 1) {
    Prefix(groups.front().sentences, "then ");
    append(groups.front().sentences);
    return sentences;
  }
  // Read as "if ..., if ..., otherwise": each label need only tell its ways
  // from those told after it, so the plainest goes first.
  std::vector<BranchGroup*> pending;
  BranchGroup* mainGroup = nullptr;
  for (BranchGroup& group : groups) {
    if (group.main)
      mainGroup = &group;
    else
      pending.push_back(&group);
  }
  while (!pending.empty()) {
    std::size_t best = 0;
    std::vector<Conjunction> bestLabel;
    for (std::size_t i = 0; i < pending.size(); ++i) {
      std::vector<const FourthHand*> others;
      for (const BranchGroup* g : pending)
        if (g != pending[i]) others.insert(others.end(), g->members.begin(), g->members.end());
      if (mainGroup) others.insert(others.end(), mainGroup->members.begin(), mainGroup->members.end());
      std::vector<Conjunction> label = BranchLabel(pending[i]->members, others);
      if (i == 0 || LabelCost(label) < LabelCost(bestLabel)) {
        best = i;
        bestLabel = std::move(label);
      }
    }
    BranchGroup& group = *pending[best];
    pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(best));
    Prefix(group.sentences, "if " + LabelText(bestLabel) + ", ");
    append(group.sentences);
  }
  if (mainGroup) {
    Prefix(mainGroup->sentences, "otherwise ");
    append(mainGroup->sentences);
  }
  return sentences;
}

std::vector<TrickSentence> Write(const std::vector<Said>& said) {
  std::vector<TrickSentence> sentences;
  for (const Said& s : said) sentences.push_back(TrickSentence{s.trick, SaidText(s), s.positions});
  return sentences;
}

std::unique_ptr<TrickPlan> ReadLine(StrategyContext& ctx, const Strategy& line, bool knownPlay = true) {
  QuietReplay quiet(ctx);
  LineReader reader{line, knownPlay, {}};
  return ReadTrick(ctx, reader, 1, line.card, line.tree, "");
}

// ---------------------------------------------------------------- where lines part

struct Parting {
  int trick = 0;
  std::string condition;
  Phrase a, b;
};

// Every branch of a trick but the given one, for telling it apart.
std::vector<const FourthHand*> OtherBranches(const TrickPlan& plan, const FourthHand* hand) {
  std::vector<const FourthHand*> others;
  for (const ThirdHand& third : plan.answers)
    for (const FourthHand& h : third.fourths)
      if (&h != hand) others.push_back(&h);
  return others;
}

// The first trick at which the lines play differently; in one trick, the
// first point in the order of the tree (the defenders' usual cards first).
void FindParting(const DealContext& ctx, const TrickPlan& a, const TrickPlan& b,
                 const std::string& condition, Parting& best) {
  if (best.trick != 0 && best.trick <= a.trick) return;
  if (a.lead != b.lead) {
    best = Parting{a.trick, condition, LeadPhrase(a), LeadPhrase(b)};
    return;
  }
  if (a.answers.size() != b.answers.size()) return;
  for (std::size_t i = 0; i < a.answers.size(); ++i) {
    const ThirdHand& x = a.answers[i];
    const ThirdHand& y = b.answers[i];
    if (x.cards != y.cards) return;  // not the same position: nothing to compare
    if (x.reply == y.reply) continue;
    if (best.trick == 0 || best.trick > a.trick) {
      const std::string when =
          i == 0 ? condition
                 : std::string(SeatName(a.defender)) + " plays " + DefenceName(x.low ? "" : x.cards, x.low);
      best = Parting{a.trick, when, x.answer.phrase, y.answer.phrase};
    }
  }
  for (std::size_t i = 0; i < a.answers.size(); ++i) {
    const ThirdHand& x = a.answers[i];
    const ThirdHand& y = b.answers[i];
    if (x.reply != y.reply || x.fourths.size() != y.fourths.size()) continue;
    for (std::size_t j = 0; j < x.fourths.size(); ++j) {
      const FourthHand& hand = x.fourths[j];
      if (hand.cards != y.fourths[j].cards) continue;
      const bool usual = i == 0 && j == 0 && condition.empty();
      const std::string when = usual ? std::string() : LabelText(BranchLabel({&hand}, OtherBranches(a, &hand)));
      FindParting(ctx, *hand.next, *y.fourths[j].next, when, best);
    }
  }
}

// ---------------------------------------------------------------- the records

PlayStep ThirdStep(const TrickPlan& plan, const ThirdHand& third);

PlayStep LeadStep(const TrickPlan& plan) {
  PlayStep step;
  step.trick = plan.trick;
  step.seat = plan.leader;
  step.card = plan.lead;
  step.defender = plan.defender;
  for (const ThirdHand& third : plan.answers)
    step.branches.push_back(DefenceBranch{third.cards, ThirdStep(plan, third)});
  step.decided = plan.decided;
  return step;
}

PlayStep ThirdStep(const TrickPlan& plan, const ThirdHand& third) {
  PlayStep step;
  step.trick = plan.trick;
  step.seat = third.seat;
  step.card = third.reply;
  step.defender = third.defender;
  for (const FourthHand& hand : third.fourths)
    step.branches.push_back(DefenceBranch{hand.cards, LeadStep(*hand.next)});
  step.decided = third.decided;
  return step;
}

// The cards played so far, in the order of play.
std::string PlayedSoFar(const DealContext& ctx) {
  std::string cards;
  const int count = ctx.play.trickCount;
  const int completed = ctx.play.toPlay == kNone ? count : count - 1;
  for (int k = 1; k <= count; ++k) {
    Seat seat = ctx.play.trickLeader[k];
    for (int i = 0; i < 4 && seat != kNone; ++i, seat = NextSeat[seat]) {
      const HandRecord& hand = ctx.hands[seat];
      char c = '?';
      if (k <= completed) {
        const std::size_t at = static_cast<std::size_t>(completed - k);
        if (at < hand.played.size()) c = hand.played[at];
      } else {
        c = hand.trickCard;
      }
      if (c == '?') break;
      cards += c;
    }
  }
  return cards;
}

bool PositionReached(const DealContext& ctx, std::string_view position, std::string_view played) {
  if (position.size() > played.size()) return false;
  for (std::size_t i = 0; i < position.size(); ++i) {
    const char p = position[i], q = played[i];
    if (BelongsToDeclarer(ctx, p) ? p != q : !SameDefence(ctx, p, q)) return false;
  }
  return true;
}

// With limited entries the hand declarer starts in may be void and the other
// out of reach: the line is no play at all.
bool HasLead(const DealContext& ctx, const Strategy& line) {
  return CardIn(line.card, ctx.hands[kNorth].holding) ||
         CardIn(line.card, ctx.hands[kSouth].holding);
}

void CollectPositions(const TrickPlan& plan, std::vector<std::string>& positions) {
  positions.push_back(plan.position);
  for (const ThirdHand& third : plan.answers)
    for (const FourthHand& hand : third.fourths) CollectPositions(*hand.next, positions);
}

}  // namespace

std::vector<std::string> LeadPositions(StrategyContext& ctx, const Strategy& line) {
  if (!AtStartOfPlay(ctx) || !HasLead(ctx, line)) return {};
  std::vector<std::string> positions;
  CollectPositions(*ReadLine(ctx, line), positions);
  return positions;
}

std::vector<TrickSentence> DescribeLine(StrategyContext& ctx, const Strategy& line) {
  if (!AtStartOfPlay(ctx)) return {};
  if (!HasLead(ctx, line))
    return {TrickSentence{1, "No lead: declarer cannot reach a hand that holds the suit.", {""}}};
  const std::unique_ptr<TrickPlan> plan = ReadLine(ctx, line);
  return Write(DescribeFrom(ctx, *plan));
}

std::vector<std::string> WrapWords(std::string_view text, int width) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && text[at] == ' ') ++at;
    std::size_t end = at;
    while (end < text.size() && text[end] != ' ') ++end;
    if (end == at) break;
    const std::string_view word = text.substr(at, end - at);
    if (!line.empty() && width > 0 && line.size() + 1 + word.size() > static_cast<std::size_t>(width)) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
    at = end;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string DescribeLineText(StrategyContext& ctx, const Strategy& line, int width) {
  std::string joined;
  for (const TrickSentence& sentence : DescribeLine(ctx, line)) {
    if (!joined.empty()) joined += ' ';
    joined += sentence.text;
  }
  std::string text;
  for (const std::string& row : WrapWords(joined, width)) {
    if (!text.empty()) text += '\n';
    text += row;
  }
  return text;
}

const TrickSentence* SentenceInPlay(const DealContext& ctx,
                                    const std::vector<TrickSentence>& sentences) {
  const std::string played = PlayedSoFar(ctx);
  const TrickSentence* found = nullptr;
  std::size_t longest = 0;
  for (const TrickSentence& sentence : sentences) {
    for (const std::string& position : sentence.positions) {
      if (position.size() <= longest && found != nullptr) continue;
      if (!PositionReached(ctx, position, played)) continue;
      found = &sentence;
      longest = position.size();
    }
  }
  return found;
}

std::string CardsPlayedSoFar(const DealContext& ctx) { return PlayedSoFar(ctx); }

std::string LinesPart(StrategyContext& ctx, const Strategy& a, char letterA, const Strategy& b,
                      char letterB) {
  if (!AtStartOfPlay(ctx) || !HasLead(ctx, a) || !HasLead(ctx, b)) return "";
  const std::unique_ptr<TrickPlan> planA = ReadLine(ctx, a);
  const std::unique_ptr<TrickPlan> planB = ReadLine(ctx, b);
  Parting parting;
  FindParting(ctx, *planA, *planB, "", parting);
  if (parting.trick == 0) return "";
  std::string text = std::string(1, letterA) + " and " + letterB + " differ at trick " +
                     std::to_string(parting.trick) + ": ";
  if (!parting.condition.empty()) text += "if " + parting.condition + ", ";
  const auto render = [](const Phrase& phrase) {
    return phrase.Empty() ? std::string("plays low") : phrase.Render(true);
  };
  text += std::string(1, letterA) + " " + render(parting.a) + ", " + letterB + " " + render(parting.b) + ".";
  return text;
}

PlayTreeView ViewPlayTree(StrategyContext& ctx, const Strategy& line) {
  if (!AtStartOfPlay(ctx) || !HasLead(ctx, line)) return {};
  const std::unique_ptr<TrickPlan> plan = ReadLine(ctx, line, false);
  return PlayTreeView{LeadStep(*plan)};
}
