#include "strategy/describe.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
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
    for (std::size_t i = 0; i < clauses.size(); ++i) {
      const Clause& clause = clauses[i];
      if (i > 0) text += i + 1 == clauses.size() ? " and " : ", ";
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
// kAppears: a defender's honour played, whoever wins the trick.
// kLoses: declarer's highest card of the trick, beaten by either defender.
enum class FactKind { kWeWin, kTheyWin, kPlays, kDrops, kFalls, kPlaysLow, kShowsOut, kEitherWins, kAppears, kLoses };

struct Fact {
  FactKind kind;
  Seat seat;
  std::string cards;  // empty for a small card
  bool operator==(const Fact&) const = default;
};

struct TrickPlan;

struct FourthHand {
  const PlayTreeNode* node = nullptr;  // the line's node for these cards
  char win = '-';  // declarer's sure winner over the second seat's honour, if he played one
  std::string cards;
  std::vector<Fact> facts;  // the winner first, spot cards low
  std::vector<Fact> exactFacts;  // spot cards named
  std::unique_ptr<TrickPlan> next;
};

struct ThirdHand {
  const PlayTreeNode* node = nullptr;  // the line's node for these cards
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
  // What the line takes from here on each layout still in play, in the
  // order of LayoutsInPlay.
  std::vector<int> lineTricks;
  const PlayTreeNode* chain = nullptr;  // the line's answers to the second seat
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
  // A sure winner over the defender's honour wins because of his card: that
  // card tells the way, and the win is said as declarer's play.
  if (ours && !(winner == &cards[2] && third.answer.kind == Answer::kWin)) {
    facts.push_back({FactKind::kWeWin, kNone, std::string(1, winner->card)});
  } else if (!ours) {
    facts.push_back({FactKind::kTheyWin, winner->seat, winner->group});
    const char top = IsHigher(cards[2].card, cards[0].card) ? cards[2].card : cards[0].card;
    if (!IsLowWord(ctx, plan, top)) facts.push_back({FactKind::kLoses, kNone, std::string(1, top)});
  }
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
  // The same cards told whoever holds them: "the king falls" under a winner
  // of ours, "the queen appears" whether it wins or not.
  // Not the honour that made declarer win: who played it is what counts.
  const Played* decisive = third.answer.kind == Answer::kWin ? &cards[1] : nullptr;
  for (const Played* p : {&cards[1], &cards[3]})
    if (p != winner && p != decisive && p->card != '-' && !p->group.empty())
      facts.push_back({FactKind::kFalls, kNone, p->group});
  for (const Played* p : {&cards[1], &cards[3]})
    if (p != decisive && p->card != '-' && !p->group.empty()) facts.push_back({FactKind::kAppears, kNone, p->group});
  return facts;
}

// What the reading of a line shares: the line, whether the play after a
// show-out is read from the cards then known (the tree ends there), and the
// nodes made for it, kept until the reading is done.
struct LineReader {
  const Strategy& line;
  bool knownPlay = true;
  bool weigh = true;  // what cashing and the line take from each lead, for the words
  int lastTrick = 13;  // the tricks after it are read as their lead only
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

// The first of the candidates that takes the most tricks; `prefer` first,
// where declarer holds it.
char KnownBest(StrategyContext& ctx, char prefer = '-') {
  char best = '-';
  int most = -1;
  std::string candidates = KnownCandidates(ctx);
  const std::size_t at = candidates.find(prefer);
  if (prefer != '-' && at != std::string::npos) candidates.insert(0, 1, candidates[at]).erase(at + 1, 1);
  for (char c : candidates) {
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
PlayTreeNode* KnownNode(StrategyContext& ctx, LineReader& reader, char card, char prefer = '-') {
  PlayCard(ctx, card);
  PlayTreeNode* node = nullptr;
  if (EndPositionTricks(ctx) == 255) {
    const char reply = KnownBest(ctx, prefer);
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
  // Declarer plays as he would to the defender's usual card where that
  // costs nothing: the show-out then goes on as the other ways do.
  PlayTreeNode* showOut = KnownNode(ctx, reader, '-', chain ? chain->reply : '-');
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
  third.node = node;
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
    hand.node = f;
    if (third.answer.kind == Answer::kWin) hand.win = third.reply;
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

// What the line takes from this lead on against the layout: once every card
// is known, the best play of the known cards, which the lead (chosen for it)
// keeps.
int LineTricks(StrategyContext& ctx, char lead, const PlayTreeNode* chain, const LayoutHands& layout) {
  if (!EveryCardKnown(ctx)) return TreeTricks(ctx, lead, chain, layout);
  PlayCard(ctx, lead);
  const int tricks = KnownPositionTricks(ctx) + TricksTakenNS(ctx);
  PlayBackCard(ctx);
  return tricks;
}

// From this lead on, the line's tricks on each layout still in play; whether
// cashing the winners takes them as the layout table has them (`enough`:
// no fewer than the table, against the best defence, and no more than the
// line here, where a defender may have gone wrong); and whether cashing takes
// more than is won already on some layout (`more`).
void WeighCashing(StrategyContext& ctx, LineReader& reader, char lead, const PlayTreeNode* chain, TrickPlan& plan,
                  bool& enough) {
  enough = true;
  const int won = TricksTakenNS(ctx);
  for (const LayoutHands& layout : LayoutsInPlay(ctx, reader.line)) {
    const int cashing = CashingTricks(ctx, layout);
    const int line = LineTricks(ctx, lead, chain, layout);
    plan.lineTricks.push_back(line);
    enough = enough && layout.tricks <= cashing && cashing <= line;
    plan.winnersLeft = plan.winnersLeft || cashing > won;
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
  plan->chain = chain;
  if (trick > reader.lastTrick) return plan;
  plan->known = EveryCardKnown(ctx);
  bool enough = true;
  if (reader.weigh) WeighCashing(ctx, reader, lead, chain, *plan, enough);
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


// A card named needs no hand: only one holds it. "Lead low" says from where.
Phrase LeadPhrase(const TrickPlan& plan) {
  const ThirdCard none{Answer::kFollow, {}};
  const ThirdCard& main = plan.answers.empty() ? none : plan.answers.front().answer;
  // Entered, the hand leads: "enter South, lead low and finesse the queen".
  const std::string from = plan.entry ? std::string() : std::string(" from ") + SeatName(plan.leader);
  Phrase phrase;
  if (plan.entry) phrase = Say("enter", SeatName(plan.leader));
  const auto add = [&phrase](const Phrase& more) {
    for (const Clause& clause : more.clauses) phrase.clauses.push_back(clause);
  };
  if (plan.leadMaster && main.kind == Answer::kOvertake) {
    add(Say("lead", The(plan.lead)));
  } else if (plan.leadMaster) {
    add(Say("cash", The(plan.lead)));
  } else if (plan.leadLow && (main.kind == Answer::kCash ||
                               (main.kind == Answer::kRise && IsHigher(plan.answers.front().reply, '9')))) {
    // Toward an honour the lead comes from the other hand: no need to say so.
    add(Say("lead", "low toward " + The(plan.answers.front().reply)));
    return phrase;
  } else if (main.kind == Answer::kDrive && !plan.higher.empty()) {
    add(Say("lead", The(plan.lead) + " to drive out " + CardGroupName(plan.higher)));
    return phrase;
  } else if (plan.leadLow) {
    add(Say("lead", "low" + from));
  } else if (main.kind == Answer::kRun) {
    add(Say("run", The(plan.lead)));
    return phrase;
  } else {
    add(Say("lead", The(plan.lead)));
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
  // Said instead of the body and the answers where every card is known,
  // unless the sentence speaks for other ways too.
  std::string brief;
  // The body where the line is under way and the lead's hand goes without
  // saying: "finesse the ten", "lead low toward the king"; empty if none.
  std::string later;
  int depth = 0;  // how many ways, one inside another, the sentence tells
  // A plain lead, for telling several in a row as one: "cash", "lead" or
  // "low" for a lead with nothing more to say of the trick; empty otherwise.
  std::string plain;
  Seat leader = kNone;
  char lead = '-';
};

Said SayTrick(const DealContext& ctx, const TrickPlan& plan) {
  Said said;
  said.trick = plan.trick;
  said.body = LeadPhrase(plan).Render(false);
  said.leader = plan.leader;
  said.lead = plan.lead;
  const Answer kind = plan.answers.empty() ? Answer::kFollow : plan.answers.front().answer.kind;
  const bool nothingMore = kind == Answer::kFollow || kind == Answer::kLow || kind == Answer::kDrive;
  if (!plan.entry) {
    if (plan.leadLow && kind == Answer::kFinesse) {
      said.later = plan.answers.front().answer.phrase.Render(false);
    } else if (said.body.rfind("lead low toward ", 0) == 0) {
      said.later = said.body;
    } else if (nothingMore && plan.leadMaster) {
      said.plain = "cash";
    } else if (nothingMore && (kind != Answer::kDrive || plan.higher.empty())) {
      said.plain = plan.leadLow ? "low" : "lead";
    }
  }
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
  if (other.brief.empty()) into.brief.clear();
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

// The defender's cards that the sentence answers besides the usual one:
// "; if West plays the queen, cover with the king".
std::string ExceptionsText(const Said& said) {
  std::string text;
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
  return text;
}

// The sentence as written; `first` for the line's first, where a finesse is
// told with its lead.
std::string SaidText(const Said& said, bool first = false) {
  std::string text = said.prefix;
  if (!said.brief.empty())
    text += said.brief;
  else
    text += (first || said.later.empty() ? said.body : said.later) + ExceptionsText(said);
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
    case FactKind::kShowsOut:
      return fact.seat == kNone ? std::string("either defender shows out") : std::string(SeatName(fact.seat)) + " shows out";
    case FactKind::kEitherWins:
      return fact.cards.empty() ? "a defender wins the trick" : "either defender takes " + CardGroupName(fact.cards);
    case FactKind::kAppears: return CardGroupName(fact.cards) + " appears";
    case FactKind::kLoses: return CardGroupName(fact.cards) + " loses";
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
  if (into.kind == FactKind::kTheyWin && other.kind == FactKind::kTheyWin && into.cards == other.cards &&
      into.seat != other.seat) {
    into = Fact{FactKind::kEitherWins, kNone, into.cards};
    return true;
  }
  if (into.kind == FactKind::kShowsOut && other.kind == FactKind::kShowsOut && into.seat != other.seat) {
    into = Fact{FactKind::kShowsOut, kNone, ""};
    return true;
  }
  if (into.cards.empty() || other.cards.empty()) return false;
  if (into.kind == other.kind && (into.seat == other.seat || into.kind == FactKind::kWeWin)) {
    into.cards = UniteCards(into.cards, other.cards);
    return true;
  }
  if (IsHonourShown(into.kind) && IsHonourShown(other.kind) && into.cards == other.cards) {
    into = Fact{FactKind::kFalls, kNone, into.cards};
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

std::size_t LabelWords(const Conjunction& label) {
  std::size_t words = 0;
  for (const Fact& fact : label) {
    const std::string text = FactText(fact);
    words += 1 + static_cast<std::size_t>(std::count(text.begin(), text.end(), ' '));
  }
  return words;
}

// The facts that tell the members' ways from the others: as few
// conjunctions as will do, each of one or two facts that hold for none of
// the others, the one that holds for the most members first ("the queen
// appears" for the queen winning and the queen falling alike). Where calling
// the spot cards low leaves a member's way like another's, the spot cards
// are named.
std::vector<Conjunction> BranchLabel(const std::vector<const FourthHand*>& members,
                                     const std::vector<const FourthHand*>& others) {
  std::vector<const std::vector<Fact>*> loose, exact;
  for (const FourthHand* other : others) {
    loose.push_back(&other->facts);
    exact.push_back(&other->exactFacts);
  }
  std::vector<Conjunction> candidates;
  for (const FourthHand* member : members) {
    const std::vector<Fact>& facts = member->facts;
    for (std::size_t i = 0; i < facts.size(); ++i) {
      if (Tells({facts[i]}, loose)) candidates.push_back({facts[i]});
      for (std::size_t j = i + 1; j < facts.size(); ++j)
        if (Tells({facts[i], facts[j]}, loose)) candidates.push_back({facts[i], facts[j]});
    }
  }
  std::vector<Conjunction> labels;
  std::vector<bool> covered(members.size(), false);
  for (;;) {
    const Conjunction* best = nullptr;
    std::size_t bestCount = 0;
    for (const Conjunction& candidate : candidates) {
      std::size_t count = 0;
      for (std::size_t m = 0; m < members.size(); ++m)
        if (!covered[m] && HoldsFor(candidate, members[m]->facts)) ++count;
      if (count > bestCount ||
          (count == bestCount && count > 0 &&
           (candidate.size() < best->size() ||
            (candidate.size() == best->size() && LabelWords(candidate) < LabelWords(*best))))) {
        best = &candidate;
        bestCount = count;
      }
    }
    if (best == nullptr) break;
    for (std::size_t m = 0; m < members.size(); ++m)
      if (HoldsFor(*best, members[m]->facts)) covered[m] = true;
    labels.push_back(*best);
  }
  for (std::size_t m = 0; m < members.size(); ++m) {
    if (covered[m]) continue;
    Conjunction label = Distinguishing(members[m]->facts, loose);
    if (!Tells(label, loose)) label = Distinguishing(members[m]->exactFacts, exact);
    labels.push_back(std::move(label));
  }
  return MergeConjunctions(std::move(labels));
}

// ---------------------------------------------------------------- another way's play

// What the telling of a line shares: the deal, to weigh one way's play on
// another way's cards; the line, for its layouts; and the play the words
// tell, as chains of nodes like the tree's: for each lead told, declarer's
// answers to the second seat and on, where the words have some ways play on
// as others do. The node `cash` ends a chain where the winners are cashed.
struct Teller {
  StrategyContext& ctx;
  const Strategy& line;
  std::deque<PlayTreeNode> made{};
  PlayTreeNode cash{0, '-', '-', nullptr, nullptr};
  std::unordered_map<const TrickPlan*, const PlayTreeNode*> chains{};
  // For a chain, the node whose play goes for a card the words do not name.
  std::unordered_map<const PlayTreeNode*, const PlayTreeNode*> unnamed{};

  // The words' nodes are only ever read, the tree's among them.
  PlayTreeNode* Make(char defence, char reply, const PlayTreeNode* continuation) {
    return &made.emplace_back(
        PlayTreeNode{0, defence, reply, const_cast<PlayTreeNode*>(continuation), nullptr});
  }
  const PlayTreeNode* ChainOf(const TrickPlan& plan) const {
    const auto found = chains.find(&plan);
    return found == chains.end() ? nullptr : found->second;
  }

  // The labels of ways among others, kept: the shortest telling weighs the
  // same ways again and again.
  std::map<std::vector<const FourthHand*>, std::vector<Conjunction>> labels{};
  const std::vector<Conjunction>& Label(const std::vector<const FourthHand*>& members,
                                        const std::vector<const FourthHand*>& others) {
    std::vector<const FourthHand*> key = members;
    std::sort(key.begin(), key.end());
    key.push_back(nullptr);
    const std::size_t split = key.size();
    key.insert(key.end(), others.begin(), others.end());
    std::sort(key.begin() + static_cast<std::ptrdiff_t>(split), key.end());
    const auto found = labels.find(key);
    if (found != labels.end()) return found->second;
    return labels.emplace(std::move(key), BranchLabel(members, others)).first->second;
  }
};

int FollowDefender(Teller& teller, const PlayTreeNode* chain, LayoutHands& layout, int trick);

// Declarer's card the node gives may be played here (a lead from a hand he
// may lead from).
bool MayPlay(const DealContext& ctx, char card) {
  const Seat seat = SeatToPlay(ctx);
  if (seat == kNone) {
    for (Seat hand : {kNorth, kSouth})
      if (CardIn(card, ctx.hands[hand].holding) && MayLead(ctx, hand)) return true;
    return false;
  }
  return card == '-' ? ctx.hands[seat].holding.empty() : CardIn(card, ctx.hands[seat].holding);
}

// After a defender's card: the end, or the node's card and on. Once every
// card is known and the first trick is done the best play of the known
// cards is taken: the reader plays on as they tell him. -1 where the play
// given does not fit the cards.
int FollowAfter(Teller& teller, const PlayTreeNode* node, LayoutHands& layout, int trick) {
  StrategyContext& ctx = teller.ctx;
  const int end = EndPositionTricks(ctx);
  if (end != 255) return end;
  if (node != nullptr && node->continuation == &teller.cash) return CashingTricks(ctx, layout);
  if (EveryCardKnown(ctx) && (node == nullptr || (ctx.play.toPlay == kNone && ctx.play.trickCount > trick)))
    return KnownPositionTricks(ctx) + TricksTakenNS(ctx);
  if (node == nullptr || !MayPlay(ctx, node->reply)) return -1;
  PlayCard(ctx, node->reply);
  const int tricks = FollowDefender(teller, node->continuation, layout, trick);
  PlayBackCard(ctx);
  return tricks;
}

// The defender to play chooses among the cards the layout gives him.
int FollowDefender(Teller& teller, const PlayTreeNode* chain, LayoutHands& layout, int trick) {
  StrategyContext& ctx = teller.ctx;
  Holding& own = SeatToPlay(ctx) == kWest ? layout.west : layout.east;
  // A card the words do not name, a show-out too, is played as they tell.
  const auto answer = [&](char card) {
    const PlayTreeNode* node = NodeFor(ctx, chain, card);
    if (node != nullptr) return node;
    const auto unnamed = teller.unnamed.find(chain);
    return unnamed == teller.unnamed.end() ? nullptr : unnamed->second;
  };
  if (own.empty()) {
    const PlayTreeNode* node = answer('-');
    PlayCard(ctx, '-');
    const int tricks = FollowAfter(teller, node, layout, trick);
    PlayBackCard(ctx);
    return tricks;
  }
  int worst = 99;
  std::vector<const PlayTreeNode*> tried;
  const Holding cards = own;
  for (std::size_t i = 0; i < cards.size(); ++i) {
    // Cards one node answers are alike here; a card the words do not name
    // is unlike the others played as it is.
    const PlayTreeNode* node = NodeFor(ctx, chain, cards[i]);
    if (node != nullptr) {
      if (std::find(tried.begin(), tried.end(), node) != tried.end()) continue;
      tried.push_back(node);
    } else {
      node = answer(cards[i]);
    }
    own.erase(i, 1);
    PlayCard(ctx, cards[i]);
    const int tricks = FollowAfter(teller, node, layout, trick);
    PlayBackCard(ctx);
    own = cards;
    if (tricks < 0) return -1;
    worst = std::min(worst, tricks);
  }
  return worst;
}

// The cards of a position played but its lead, and taken back.
class AtPosition {
 public:
  AtPosition(StrategyContext& ctx, std::string_view position) : ctx_(ctx) {
    for (std::size_t i = 0; i + 1 < position.size(); ++i, ++played_) PlayCard(ctx, position[i]);
  }
  ~AtPosition() {
    for (int i = 0; i < played_; ++i) PlayBackCard(ctx_);
  }
  AtPosition(const AtPosition&) = delete;
  AtPosition& operator=(const AtPosition&) = delete;

 private:
  StrategyContext& ctx_;
  int played_ = 0;
};

// The tricks of the words' play from the lead of `plan` on, here, against
// the layout (its cards not played yet); -1 where it does not fit the cards.
int WordsTricksFrom(Teller& teller, const TrickPlan& plan, const LayoutHands& layout) {
  StrategyContext& ctx = teller.ctx;
  const PlayTreeNode* chain = teller.ChainOf(plan);
  if (chain == &teller.cash) return CashingTricks(ctx, layout);
  if (!MayPlay(ctx, plan.lead)) return -1;
  LayoutHands hands = layout;
  const int trick = ctx.play.trickCount;
  PlayCard(ctx, plan.lead);
  const int tricks = FollowDefender(teller, chain, hands, trick);
  PlayBackCard(ctx);
  return tricks;
}

// What the words' play of `other` takes where the trick went `way`, on each
// layout still in play there (the order of LayoutsInPlay); cashing the
// winners where `other` is null.
std::vector<int> TricksAlong(Teller& teller, const TrickPlan& way, const TrickPlan* other) {
  StrategyContext& ctx = teller.ctx;
  AtPosition at(ctx, way.position);
  std::vector<int> tricks;
  for (const LayoutHands& layout : LayoutsInPlay(ctx, teller.line))
    tricks.push_back(other ? WordsTricksFrom(teller, *other, layout) : CashingTricks(ctx, layout));
  return tricks;
}

// Declarer, where the trick went `way`, may play on as the words tell where
// it went `other` (or cash the winners): on every layout still in play that
// takes no fewer tricks than the layout table says the line takes, against
// the best defence. `along` gets the tricks.
bool PlaysOnAlike(Teller& teller, const TrickPlan& way, const TrickPlan* other, std::vector<int>& along) {
  along = TricksAlong(teller, way, other);
  StrategyContext& ctx = teller.ctx;
  AtPosition at(ctx, way.position);
  const std::vector<LayoutHands> layouts = LayoutsInPlay(ctx, teller.line);
  for (std::size_t i = 0; i < layouts.size(); ++i)
    if (along[i] < layouts[i].tricks) return false;
  return true;
}

// ---------------------------------------------------------------- the telling

// How the words go on after one way the trick can go: with the play of
// `play` (the winners cashed where there is none), and whether the way is
// among those told "otherwise".
struct Going {
  const FourthHand* member;
  const TrickPlan* play;
  bool otherwise;
};

std::vector<Said> Describe(Teller& teller, const TrickPlan& plan);

// The trick's play cut to what decides it, for the play after a show-out,
// where the reader knows every card: "finesse the 9" says from where the
// lead comes; the defender's other cards need no answer.
std::string BriefPhrase(const TrickPlan& plan) {
  if (!plan.answers.empty() && !plan.leadMaster && plan.answers.front().answer.kind == Answer::kFinesse)
    return plan.answers.front().answer.phrase.Render(false);
  return LeadPhrase(plan).Render(false);
}

Said SayBriefly(const DealContext& ctx, const TrickPlan& plan) {
  Said said = SayTrick(ctx, plan);
  said.brief = BriefPhrase(plan);
  return said;
}

// What is left to say from the lead of a trick on, once every card is
// known: what declarer does at each trick that needs more than cashing,
// along the defender's usual cards, briefly.
std::vector<Said> SayKnownPlay(Teller& teller, const TrickPlan& plan) {
  std::vector<Said> said{SayBriefly(teller.ctx, plan)};
  for (const TrickPlan* at = &plan;;) {
    const TrickPlan* next = at->answers.empty() || at->answers.front().fourths.empty()
                                ? nullptr
                                : at->answers.front().fourths.front().next.get();
    if (next == nullptr || next->trivial) break;
    Said then = SayBriefly(teller.ctx, *next);
    then.answers.clear();
    then.prefix = "then ";
    said.push_back(std::move(then));
    at = next;
  }
  return said;
}

// The chain of the words' play for the plan's lead: declarer's answers to
// the second seat as the line gives them, and after each way the trick goes,
// the play it goes on with. A card the words do not name is played as their
// usual one, the first, in the second seat; in the fourth as the ways told
// "otherwise".
void TellChain(Teller& teller, const TrickPlan& plan, const std::vector<Going>& goings) {
  PlayTreeNode* seconds = nullptr;
  PlayTreeNode** second = &seconds;
  for (const ThirdHand& third : plan.answers) {
    PlayTreeNode* fourths = nullptr;
    PlayTreeNode** fourth = &fourths;
    const PlayTreeNode* otherwise = nullptr;
    for (const FourthHand& hand : third.fourths) {
      const Going* going = nullptr;
      for (const Going& g : goings)
        if (g.member == &hand) going = &g;
      const PlayTreeNode* chain = going && going->play ? teller.ChainOf(*going->play) : nullptr;
      if (chain == nullptr) chain = &teller.cash;
      *fourth = teller.Make(hand.node->defence, chain == &teller.cash ? '-' : going->play->lead, chain);
      if (otherwise == nullptr && going && going->otherwise) otherwise = *fourth;
      fourth = &(*fourth)->sibling;
    }
    if (otherwise) teller.unnamed[fourths] = otherwise;
    *second = teller.Make(third.node->defence, third.reply, fourths);
    second = &(*second)->sibling;
  }
  if (seconds) teller.unnamed[seconds] = seconds;
  teller.chains[&plan] = seconds;
}

// Nothing is said where cashing the winners takes what the line takes: the
// reader cashes them where the words stop.
std::vector<Said> DescribeFrom(Teller& teller, const TrickPlan& plan) {
  if (plan.trivial) {
    teller.chains[&plan] = &teller.cash;
    return {};
  }
  if (plan.known) {
    teller.chains[&plan] = plan.chain;
    if (plan.chain) teller.unnamed[plan.chain] = plan.chain;
    return SayKnownPlay(teller, plan);
  }
  return Describe(teller, plan);
}

bool AllAgree(const std::vector<Said>& a, const std::vector<Said>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!Agree(a[i], b[i])) return false;
  return true;
}

struct BranchGroup {
  std::vector<Said> sentences;  // empty: the winners are cashed
  std::vector<const FourthHand*> members;
  std::vector<const TrickPlan*> follows;  // the play each member goes on with
  bool main = false;
};

// The sentences tell one of the ways the trick before can go.
void Deepen(std::vector<Said>& sentences) {
  for (Said& said : sentences) ++said.depth;
}

void Prefix(std::vector<Said>& sentences, const std::string& prefix) {
  if (!sentences.empty()) sentences.front().prefix = prefix + sentences.front().prefix;
}

// The sentences branch again after their first: told after others, their
// "if" and "otherwise" would read as the others' alternatives.
bool Branches(const std::vector<Said>& sentences) {
  for (std::size_t i = 1; i < sentences.size(); ++i)
    if (sentences[i].prefix.rfind("if ", 0) == 0 || sentences[i].prefix.rfind("otherwise ", 0) == 0) return true;
  return false;
}

std::size_t WordCount(std::string_view text) {
  std::size_t words = 0;
  bool in = false;
  for (char c : text) {
    if (c != ' ' && !in) ++words;
    in = c != ' ';
  }
  return words;
}

std::size_t WordCount(const std::vector<Said>& sentences) {
  std::size_t words = 0;
  for (const Said& said : sentences) words += WordCount(SaidText(said));
  return words;
}

// The sentences' positions in the way `from` goes on, as the way `to` goes on
// where it plays alike: for the walk.
void AddPositionsAlong(std::vector<Said>& sentences, const TrickPlan& from, const TrickPlan& to) {
  const std::string& fromPosition = from.position;
  const std::string before = to.position.substr(0, to.position.size() - 1);
  for (Said& said : sentences) {
    std::vector<std::string> more;
    for (const std::string& position : said.positions)
      if (position.compare(0, fromPosition.size(), fromPosition) == 0)
        more.push_back(before + position.substr(fromPosition.size() - 1));
    for (std::string& position : more) said.positions.push_back(std::move(position));
  }
}

void TellChain(Teller& teller, const TrickPlan& plan, const std::vector<Going>& goings);

// With the ways of `moved` going on with `play` (cashing the winners where
// null), the words take no more from
// this lead than the line does, on every layout still in play: where a
// defender has gone wrong, playing on alike may take more than the line
// there, which counts only where it is the best defence.
bool KeepsTheLine(Teller& teller, const TrickPlan& plan, const std::vector<BranchGroup>& groups,
                  const std::vector<const FourthHand*>& moved, const TrickPlan* play) {
  std::vector<Going> goings;
  for (const BranchGroup& group : groups)
    for (std::size_t i = 0; i < group.members.size(); ++i) {
      const bool moves = std::find(moved.begin(), moved.end(), group.members[i]) != moved.end();
      goings.push_back({group.members[i], moves ? play : group.follows[i], false});
    }
  TellChain(teller, plan, goings);
  StrategyContext& ctx = teller.ctx;
  AtPosition at(ctx, plan.position);
  const std::vector<LayoutHands> layouts = LayoutsInPlay(ctx, teller.line);
  for (std::size_t i = 0; i < layouts.size(); ++i)
    if (WordsTricksFrom(teller, plan, layouts[i]) > plan.lineTricks[i]) return false;
  return true;
}

// Where declarer may play on in one way as the line does in another, the
// ways are one: a group goes in with another whose play takes, in each of
// its ways, what the table says. The usual way's group takes others first,
// then the larger ones.
std::vector<BranchGroup> JoinGroups(Teller& teller, const TrickPlan& plan, std::vector<BranchGroup> groups) {
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < groups.size(); ++i) order.push_back(i);
  std::stable_sort(order.begin(), order.end(), [&groups](std::size_t a, std::size_t b) {
    if (groups[a].main != groups[b].main) return groups[a].main;
    return groups[a].members.size() > groups[b].members.size();
  });
  std::vector<bool> gone(groups.size(), false);
  for (std::size_t x = 0; x < order.size(); ++x) {
    BranchGroup& into = groups[order[x]];
    if (gone[order[x]] || into.sentences.empty()) continue;
    const TrickPlan& play = *into.members.front()->next;
    for (std::size_t y = 0; y < order.size(); ++y) {
      BranchGroup& other = groups[order[y]];
      if (y == x || gone[order[y]]) continue;
      bool alike = true;
      std::vector<int> along;
      for (const FourthHand* member : other.members) alike = alike && PlaysOnAlike(teller, *member->next, &play, along);
      if (!alike || !KeepsTheLine(teller, plan, groups, other.members, &play)) continue;
      gone[order[y]] = true;
      for (const FourthHand* member : other.members) {
        AddPositionsAlong(into.sentences, play, *member->next);
        into.members.push_back(member);
        into.follows.push_back(&play);
      }
      into.main = into.main || other.main;
    }
  }
  std::vector<BranchGroup> joined;
  for (std::size_t i = 0; i < groups.size(); ++i)
    if (!gone[i]) joined.push_back(std::move(groups[i]));
  return joined;
}

// Groups the ways the trick can go by what follows them: ways that go on
// alike are told once, and so are those after which the winners are cashed.
std::vector<BranchGroup> GroupBranches(Teller& teller, const TrickPlan& plan) {
  std::vector<BranchGroup> groups;
  for (std::size_t i = 0; i < plan.answers.size(); ++i) {
    for (std::size_t j = 0; j < plan.answers[i].fourths.size(); ++j) {
      const FourthHand& hand = plan.answers[i].fourths[j];
      std::vector<Said> next = DescribeFrom(teller, *hand.next);
      BranchGroup* group = nullptr;
      for (BranchGroup& g : groups)
        if (group == nullptr && AllAgree(g.sentences, next)) group = &g;
      if (group == nullptr) {
        groups.push_back(BranchGroup{std::move(next), {}, {}, false});
        group = &groups.back();
      } else {
        for (std::size_t k = 0; k < next.size(); ++k) Absorb(group->sentences[k], next[k]);
      }
      group->members.push_back(&hand);
      group->follows.push_back(hand.next.get());
      group->main = group->main || (i == 0 && j == 0);
    }
  }
  return JoinGroups(teller, plan, std::move(groups));
}

// The groups told with "if", in order, each label telling its ways only
// from those told after it, the plainest first; the rest go "otherwise".
struct Telling {
  std::vector<std::pair<BranchGroup*, std::vector<Conjunction>>> told;
  BranchGroup* otherwise = nullptr;
  std::size_t words = 0;
};

Telling TellGroups(Teller& teller, std::vector<BranchGroup>& groups, BranchGroup* otherwise) {
  Telling telling;
  telling.otherwise = otherwise;
  std::vector<BranchGroup*> pending;
  for (BranchGroup& group : groups)
    if (&group != otherwise) pending.push_back(&group);
  while (!pending.empty()) {
    std::size_t best = 0;
    std::vector<Conjunction> bestLabel;
    for (std::size_t i = 0; i < pending.size(); ++i) {
      std::vector<const FourthHand*> others;
      for (const BranchGroup* g : pending)
        if (g != pending[i]) others.insert(others.end(), g->members.begin(), g->members.end());
      others.insert(others.end(), otherwise->members.begin(), otherwise->members.end());
      std::vector<Conjunction> label = teller.Label(pending[i]->members, others);
      if (i == 0 || LabelCost(label) < LabelCost(bestLabel)) {
        best = i;
        bestLabel = std::move(label);
      }
    }
    BranchGroup* group = pending[best];
    pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(best));
    telling.words += 1 + WordCount(LabelText(bestLabel)) +
                     (group->sentences.empty() ? 3 : WordCount(group->sentences));
    telling.told.emplace_back(group, std::move(bestLabel));
  }
  telling.words += WordCount(otherwise->sentences);
  return telling;
}

// The telling in the fewest words, the usual way's group going "otherwise"
// where that costs no more. Where some group branches again, one of those
// goes "otherwise".
Telling BestTelling(Teller& teller, std::vector<BranchGroup>& groups) {
  bool anyBranching = false;
  for (const BranchGroup& group : groups) anyBranching = anyBranching || Branches(group.sentences);
  Telling best;
  bool found = false;
  for (BranchGroup& group : groups) {
    if (anyBranching && !Branches(group.sentences)) continue;
    Telling telling = TellGroups(teller, groups, &group);
    if (!found || telling.words < best.words || (telling.words == best.words && group.main)) {
      best = std::move(telling);
      found = true;
    }
  }
  return best;
}

// A way goes with another group, or with the ways after which the winners
// are cashed, where declarer may play on so there, and the words are the
// shorter for it: the way need not be told apart from that group any more.
// A way where a defender has gone wrong often needs no play of its own.
void MoveWays(Teller& teller, const TrickPlan& plan, std::vector<BranchGroup>& groups) {
  bool hasCashing = false;
  for (const BranchGroup& group : groups) hasCashing = hasCashing || group.sentences.empty();
  std::size_t words = BestTelling(teller, groups).words;
  if (!hasCashing) groups.push_back(BranchGroup{});
  for (std::size_t c = 0; c < groups.size(); ++c) {
    for (std::size_t m = 0; m < groups[c].members.size();) {
      const FourthHand* member = groups[c].members[m];
      bool moved = false;
      for (std::size_t t = 0; t < groups.size() && !moved; ++t) {
        if (t == c) continue;
        const bool cashing = groups[t].sentences.empty();
        if (!cashing && groups[t].members.empty()) continue;
        const TrickPlan* play = cashing ? nullptr : groups[t].members.front()->next.get();
        std::vector<int> along;
        if (!PlaysOnAlike(teller, *member->next, play, along)) continue;
        // Taking no more than the words take there now keeps the line; else
        // the words from this lead are weighed.
        const std::vector<int> now = TricksAlong(teller, *member->next, groups[c].follows[m]);
        bool noMore = true;
        for (std::size_t i = 0; i < along.size(); ++i) noMore = noMore && along[i] <= now[i];
        if (!noMore && !KeepsTheLine(teller, plan, groups, {member}, play)) continue;
        std::vector<BranchGroup> trial = groups;
        trial[t].members.push_back(member);
        trial[t].follows.push_back(play);
        trial[c].members.erase(trial[c].members.begin() + static_cast<std::ptrdiff_t>(m));
        trial[c].follows.erase(trial[c].follows.begin() + static_cast<std::ptrdiff_t>(m));
        std::erase_if(trial, [](const BranchGroup& group) { return group.members.empty(); });
        const std::size_t trialWords = BestTelling(teller, trial).words;
        if (trialWords >= words) continue;
        words = trialWords;
        if (play) AddPositionsAlong(groups[t].sentences, *play, *member->next);
        groups[t].members.push_back(member);
        groups[t].follows.push_back(play);
        groups[t].main = groups[t].main || (groups[c].main && m == 0);
        groups[c].members.erase(groups[c].members.begin() + static_cast<std::ptrdiff_t>(m));
        groups[c].follows.erase(groups[c].follows.begin() + static_cast<std::ptrdiff_t>(m));
        moved = true;
      }
      if (!moved) ++m;
    }
  }
  std::erase_if(groups, [](const BranchGroup& group) { return group.members.empty(); });
}

// The trick's sentence, then what follows each way the trick can go. The
// ways told "otherwise", last, are those that make the shortest words:
// often the ways after which the winners are cashed, which then need no
// words at all. Only the last ways may branch again, so that each
// "otherwise" has one "if" to answer.
std::vector<Said> Describe(Teller& teller, const TrickPlan& plan) {
  std::vector<Said> sentences{SayTrick(teller.ctx, plan)};
  std::vector<BranchGroup> groups = GroupBranches(teller, plan);
  const auto tellChain = [&](const BranchGroup* otherwise) {
    std::vector<Going> goings;
    for (const BranchGroup& group : groups)
      for (std::size_t i = 0; i < group.members.size(); ++i)
        goings.push_back({group.members[i], group.follows[i], &group == otherwise});
    TellChain(teller, plan, goings);
  };
  const auto append = [&sentences](std::vector<Said>& more) {
    for (Said& said : more) sentences.push_back(std::move(said));
  };
  if (groups.empty()) {
    tellChain(nullptr);
    return sentences;
  }
  if (groups.size() == 1) {
    tellChain(&groups.front());
    Prefix(groups.front().sentences, "then ");
    append(groups.front().sentences);
    return sentences;
  }
  MoveWays(teller, plan, groups);
  Telling best = BestTelling(teller, groups);
  tellChain(best.otherwise);
  for (auto& [group, label] : best.told) {
    if (group->sentences.empty()) {
      Said cash;
      cash.trick = plan.trick + 1;
      cash.body = "cash the winners";
      for (const FourthHand* member : group->members) cash.positions.push_back(member->next->position);
      group->sentences.push_back(std::move(cash));
    }
    // Where the defender's card told made declarer win with a sure winner,
    // the win is said: "if West plays the queen, win with the ace, then ...".
    char win = group->members.front()->win;
    for (const FourthHand* member : group->members) win = member->win == win ? win : '-';
    if (win != '-') {
      Said said;
      said.trick = plan.trick;
      said.body = "win with " + The(win);
      said.leader = SeatOfCard(teller.ctx, win);
      Prefix(group->sentences, "then ");
      group->sentences.insert(group->sentences.begin(), std::move(said));
    }
    Prefix(group->sentences, "if " + LabelText(label) + ", ");
    Deepen(group->sentences);
    append(group->sentences);
  }
  Prefix(best.otherwise->sentences, "otherwise ");
  Deepen(best.otherwise->sentences);
  append(best.otherwise->sentences);
  return sentences;
}

// The exceptions the sentence shows: none where it is told briefly.
std::string ShownExceptions(const Said& said) { return said.brief.empty() ? ExceptionsText(said) : std::string(); }

bool IsPlain(const Said& said) {
  return !said.plain.empty() && (said.brief.empty() || said.brief == said.body) && ExceptionsText(said).empty();
}

// A lead toward an honour of the other hand, which says from where it comes.
bool IsToward(const Said& said) {
  return said.brief.empty() && said.later.rfind("lead low toward ", 0) == 0 && ExceptionsText(said).empty();
}

// The sentences of a run told as one, each after the first going on
// ("then"): "cash North's ace and king, then lead the jack", "lead low from
// South toward the king, then toward the queen", "run the ten from North,
// then finesse the 9". The hand is named once.
std::string RunText(const std::vector<const Said*>& run, bool first) {
  std::vector<std::string> parts;
  bool afterLead = false, afterToward = false, afterFinesse = false;
  Seat hand = kNone;  // the hand last named
  for (std::size_t k = 0; k < run.size();) {
    const Said& said = *run[k];
    std::size_t end = k + 1;
    std::string part;
    if (IsPlain(said)) {
      while (end < run.size() && IsPlain(*run[end]) && run[end]->plain == said.plain &&
             (said.plain != "low" || run[end]->leader == said.leader))
        ++end;
      std::string named;
      for (std::size_t i = k; i < end; ++i)
        named += (i == k ? "" : i + 1 == end ? " and " : ", ") + CardWord(run[i]->lead);
      const std::string times = end - k == 1 ? "" : end - k == 2 ? " twice" : " " + std::to_string(end - k) + " times";
      if (said.plain == "cash") {
        part = "cash the " + named;
      } else if (said.plain == "low") {
        part = said.leader == hand ? (afterLead ? "low" : "lead low") : std::string("lead low from ") + SeatName(said.leader);
        part += times;
        hand = said.leader;
      } else {
        part = (afterLead ? "the " : "lead the ") + named;
      }
      afterLead = said.plain != "cash";
      afterToward = afterFinesse = false;
    } else if (IsToward(said) && k > 0) {
      part = afterToward ? said.later.substr(9) : said.later;
      afterLead = afterFinesse = false;
      afterToward = true;
    } else {
      if (!said.brief.empty()) {
        part = said.brief;
      } else if (k == 0) {
        part = first || said.later.empty() ? said.body : said.later;
      } else {
        part = said.later.empty() ? said.body : said.later;
      }
      if (k > 0 && afterFinesse && part.rfind("finesse ", 0) == 0) part = part.substr(8);
      // The hand that leads low is named where it changes.
      const std::string from = std::string(" from ") + SeatName(said.leader);
      const std::size_t at = part.find(from);
      if (at != std::string::npos) {
        if (said.leader == hand) part.erase(at, from.size());
        hand = said.leader;
      }
      afterFinesse = part.find("finesse ") != std::string::npos && ShownExceptions(said).empty();
      afterToward = part.find(" toward ") != std::string::npos && ShownExceptions(said).empty();
      part += ShownExceptions(said);
      afterLead = false;
    }
    parts.push_back(std::move(part));
    k = end;
  }
  std::string text = run.front()->prefix;
  for (std::size_t i = 0; i < parts.size(); ++i) text += (i == 0 ? "" : ", then ") + parts[i];
  Capitalize(text);
  return text + ".";
}

// The next sentence goes on the run: it follows the last ("then"), which
// has no other cards of the defender to answer.
bool GoesOn(const Said& last, const Said& next) {
  return next.prefix == "then " && next.depth == last.depth && ShownExceptions(last).empty();
}

// Where one way of a trick ("if ...") is told with what follows it and other
// ways come after, it is told in one sentence, so that the "if" and
// "otherwise" of the next trick stand inside it and the ways after it
// answer the first "if": "If East wins with the ace, finesse the 9; then, if
// the queen wins, lead the 9; otherwise lead low. Otherwise ...". The end of
// the block that starts at `at`, the ways told.
std::size_t BlockEnd(const std::vector<Said>& said, std::size_t at) {
  const int depth = said[at].depth;
  std::size_t end = at + 1;
  while (end < said.size() &&
         (said[end].depth > depth || (said[end].depth == depth && said[end].prefix.rfind("then ", 0) == 0)))
    ++end;
  return end;
}

// The sentences from `at` to `end`, runs told as one; `lineStart` where the
// first is the line's first.
struct Piece {
  std::string text;
  int depth = 0;
  std::vector<std::string> positions;
};

std::vector<Piece> Runs(const std::vector<Said>& said, std::size_t at, std::size_t end, bool lineStart) {
  std::vector<Piece> pieces;
  for (std::size_t i = at; i < end;) {
    std::vector<const Said*> run{&said[i]};
    while (i + run.size() < end && GoesOn(*run.back(), said[i + run.size()]))
      run.push_back(&said[i + run.size()]);
    const bool first = lineStart && i == at;
    Piece piece{run.size() > 1 ? RunText(run, first) : SaidText(said[i], first), said[i].depth, {}};
    for (const Said* s : run) piece.positions.insert(piece.positions.end(), s->positions.begin(), s->positions.end());
    pieces.push_back(std::move(piece));
    i += run.size();
  }
  return pieces;
}

// A sentence as part of a longer one: no capital, no full stop.
std::string Inner(std::string text) {
  text.pop_back();
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

std::vector<TrickSentence> Write(const std::vector<Said>& said) {
  std::vector<TrickSentence> sentences;
  for (std::size_t i = 0; i < said.size();) {
    std::size_t end = i + 1;
    if (said[i].prefix.rfind("if ", 0) == 0) {
      const std::size_t block = BlockEnd(said, i);
      if (block > i + 1 && block < said.size() && said[block].depth == said[i].depth) end = block;
    }
    if (end == i + 1)
      while (end < said.size() && GoesOn(said[end - 1], said[end])) ++end;
    const std::vector<Piece> pieces = Runs(said, i, end, i == 0);
    TrickSentence sentence{said[i].trick, pieces.front().text, {}};
    sentence.text.pop_back();
    bool nested = false;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      if (k > 0) {
        const bool deeper = pieces[k].depth > pieces.front().depth;
        sentence.text += (!deeper ? ", " : nested ? "; " : "; then, ") + Inner(pieces[k].text);
        nested = nested || deeper;
      }
      sentence.positions.insert(sentence.positions.end(), pieces[k].positions.begin(), pieces[k].positions.end());
    }
    sentence.text += ".";
    sentences.push_back(std::move(sentence));
    i = end;
  }
  return sentences;
}

// The line read, and what the reading made for it.
struct Reading {
  std::unique_ptr<LineReader> reader;
  std::unique_ptr<TrickPlan> plan;
};

// `knownPlay`: the play after a show-out read off the known cards; `weigh`:
// what cashing and the line take weighed, which only the words need.
Reading ReadLine(StrategyContext& ctx, const Strategy& line, bool knownPlay = true, bool weigh = true,
                 int lastTrick = 13) {
  QuietReplay quiet(ctx);
  Reading reading;
  reading.reader = std::make_unique<LineReader>(LineReader{line, knownPlay, weigh, lastTrick, {}});
  reading.plan = ReadTrick(ctx, *reading.reader, 1, line.card, line.tree, "");
  return reading;
}

// ---------------------------------------------------------------- where lines part

struct Parting {
  int trick = 0;
  std::string condition;
  Phrase a, b;
  // One line cashes a winner where the other does not yet: it does so
  // "first", the other plays "at once". 'a' or 'b', or 0.
  char first = 0;
};

// Declarer's card in the third seat as one line's play where another's
// parts from it: an honour risen with over a low lead is a lead toward it.
Phrase ThirdPhrase(const TrickPlan& plan, const ThirdHand& third) {
  if (third.answer.kind == Answer::kRise && plan.leadLow && IsHigher(third.reply, '9'))
    return Say("lead", "toward " + The(third.reply));
  return third.answer.phrase;
}

// A lead as one line's play where another's parts from it: a finesse from
// the other hand is a finesse.
Phrase PartingPhrase(const TrickPlan& plan) {
  if (plan.leadLow && !plan.entry && !plan.answers.empty() && plan.answers.front().answer.kind == Answer::kFinesse)
    return plan.answers.front().answer.phrase;
  return LeadPhrase(plan);
}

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
    best = Parting{a.trick, condition, PartingPhrase(a), PartingPhrase(b)};
    if (a.leadMaster != b.leadMaster) best.first = a.leadMaster ? 'a' : 'b';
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
      best = Parting{a.trick, when, ThirdPhrase(a, x), ThirdPhrase(b, y)};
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

// The most tricks any of the lines takes on a layout of its list.
int MostTricks(StrategyContext& ctx, const std::vector<const Strategy*>& lines) {
  int most = 0;
  for (const Strategy* line : lines)
    for (LayoutList node = LayoutsOf(ctx, *line); node; node = node->next)
      if (node->value <= 13) most = std::max(most, static_cast<int>(node->value));
  return most;
}

// The tricks the line takes on each layout of its list.
std::map<LayoutMask, int> TricksByLayout(StrategyContext& ctx, const Strategy& line) {
  std::map<LayoutMask, int> tricks;
  for (LayoutList node = LayoutsOf(ctx, line); node; node = node->next) tricks[node->mask] = node->value;
  return tricks;
}

// A defender's honour, alone (`alone`) or doubleton (`doubleton`), as a
// player names it: "a singleton king", "the king doubleton", "the king alone
// or doubleton".
std::string HoldingWords(char honour, bool alone, bool doubleton) {
  if (alone && doubleton) return "the " + CardWord(honour) + " alone or doubleton";
  if (alone) return "a singleton " + CardWord(honour);
  return "the " + CardWord(honour) + " doubleton";
}

// Where the line ducks the first trick and another line plays it otherwise,
// the layouts on which the duck takes more, told where one defender holds
// the same honour, alone or doubleton, on each of them: " (it gains when
// East holds a singleton king)".
std::string DuckGain(StrategyContext& ctx, const Strategy& line, const TrickPlan& plan,
                     const std::vector<const Strategy*>& all) {
  if (plan.answers.empty() || plan.answers.front().answer.kind != Answer::kDuck) return "";
  const Strategy* other = nullptr;
  for (const Strategy* candidate : all) {
    if (candidate == &line || other || candidate->card != line.card || !candidate->tree || !line.tree) continue;
    if (candidate->tree->reply != line.tree->reply) other = candidate;
  }
  if (other == nullptr) return "";
  const std::map<LayoutMask, int> theirs = TricksByLayout(ctx, *other);
  std::vector<LayoutHands> gains;
  for (const LayoutHands& layout : LayoutsInPlay(ctx, line)) {
    const auto found = theirs.find(layout.mask);
    if (found != theirs.end() && layout.tricks > found->second) gains.push_back(layout);
  }
  if (gains.empty()) return "";
  for (Seat seat : {kWest, kEast}) {
    const Holding& first = seat == kWest ? gains.front().west : gains.front().east;
    if (first.empty() || first.size() > 2 || IsSmall(ctx, first.front())) continue;
    bool alike = true, alone = false, doubleton = false;
    for (const LayoutHands& layout : gains) {
      const Holding& holding = seat == kWest ? layout.west : layout.east;
      alike = alike && !holding.empty() && holding.size() <= 2 && holding.front() == first.front();
      alone = alone || holding.size() == 1;
      doubleton = doubleton || holding.size() == 2;
    }
    if (alike)
      return " (it gains when " + std::string(SeatName(seat)) + " holds " +
             HoldingWords(first.front(), alone, doubleton) + ")";
  }
  return "";
}

// The line takes `tricks` on every layout of its list.
bool TakesEverywhere(StrategyContext& ctx, const Strategy& line, int tricks) {
  for (LayoutList node = LayoutsOf(ctx, line); node; node = node->next)
    if (node->value != tricks) return false;
  return true;
}


// North-South hold a card above the small ones that is no winner: a
// finesse or a duck might seem to make something of it.
bool HoldsSpareHonour(const DealContext& ctx) {
  for (Seat seat : {kNorth, kSouth})
    for (char c : ctx.hands[seat].holding)
      if (!IsSmall(ctx, c) && !IsMaster(ctx, c)) return true;
  return false;
}

// Where no line takes more than `most` tricks and this one takes them on
// every layout by cashing: "Cash the ace; no line does better against good
// defence."
std::string NoLineDoesBetter(const DealContext& ctx, int most) {
  if (most == 0) return "No line makes a trick against good defence.";
  std::string winners;
  for (char c : kRanks) {
    if (!BelongsToDeclarer(ctx, c)) {
      if (CardIn(c, Outstanding(ctx))) break;
      continue;
    }
    winners += c;
  }
  std::string cash = "Cash the winners";
  if (static_cast<int>(winners.size()) == most) {
    cash = "Cash the ";
    for (std::size_t i = 0; i < winners.size(); ++i)
      cash += (i == 0 ? "" : i + 1 == winners.size() ? " and " : ", ") + CardWord(winners[i]);
  }
  return cash + "; no line does better against good defence.";
}

}  // namespace

std::vector<WordsMiss> WordsMisses(StrategyContext& ctx, const Strategy& line) {
  if (!AtStartOfPlay(ctx) || !HasLead(ctx, line)) return {};
  const Reading reading = ReadLine(ctx, line);
  QuietReplay quiet(ctx);
  Teller teller{ctx, line};
  DescribeFrom(teller, *reading.plan);
  std::vector<WordsMiss> misses;
  for (const LayoutHands& layout : LayoutsInPlay(ctx, line)) {
    const int tricks = WordsTricksFrom(teller, *reading.plan, layout);
    if (tricks != layout.tricks) misses.push_back({layout.west, layout.east, tricks, layout.tricks});
  }
  return misses;
}

std::vector<TrickSentence> DescribeLine(StrategyContext& ctx, const Strategy& line,
                                        const std::vector<const Strategy*>* all) {
  if (!AtStartOfPlay(ctx)) return {};
  if (!HasLead(ctx, line))
    return {TrickSentence{1, "No lead: declarer cannot reach a hand that holds the suit.", {""}}};
  const Reading reading = ReadLine(ctx, line);
  const TrickPlan& plan = *reading.plan;
  const int most = all ? MostTricks(ctx, *all) : -1;
  if (plan.trivial && most >= 0 && most < std::max(Length(ctx, kNorth), Length(ctx, kSouth)) &&
      HoldsSpareHonour(ctx) && TakesEverywhere(ctx, line, most))
    return {TrickSentence{1, NoLineDoesBetter(ctx, most), {plan.position}}};
  if (plan.trivial && plan.winnersLeft) return {TrickSentence{1, "Cash the winners.", {plan.position}}};
  QuietReplay quiet(ctx);
  Teller teller{ctx, line};
  std::vector<Said> said = DescribeFrom(teller, plan);
  if (all && !said.empty()) said.front().body += DuckGain(ctx, line, plan, *all);
  return Write(said);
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

std::string DescribeLineText(StrategyContext& ctx, const Strategy& line, int width,
                             const std::vector<const Strategy*>* all) {
  std::string joined;
  for (const TrickSentence& sentence : DescribeLine(ctx, line, all)) {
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

std::vector<std::string> LinesPartFrom(StrategyContext& ctx, const Strategy& a, char letterA,
                                       const std::vector<std::pair<const Strategy*, char>>& others) {
  std::vector<std::string> texts(others.size());
  if (!AtStartOfPlay(ctx) || !HasLead(ctx, a)) return texts;
  // Where lines play alike up to a show-out they play alike after it: the
  // known cards decide for both. Most lines that part do so in the second
  // trick: the first two are read, and the rest only for lines that play
  // them alike.
  std::vector<Parting> partings(others.size());
  for (int lastTrick : {2, 13}) {
    const Reading readingA = ReadLine(ctx, a, false, false, lastTrick);
    for (std::size_t i = 0; i < others.size(); ++i) {
      if (partings[i].trick != 0 || !HasLead(ctx, *others[i].first)) continue;
      const Reading readingB = ReadLine(ctx, *others[i].first, false, false, lastTrick);
      Parting parting;
      FindParting(ctx, *readingA.plan, *readingB.plan, "", parting);
      if (parting.trick != 0 && (parting.trick <= lastTrick || lastTrick == 13)) partings[i] = parting;
    }
  }
  const auto render = [](const Phrase& phrase) {
    return phrase.Empty() ? std::string("plays low") : phrase.Render(true);
  };
  for (std::size_t i = 0; i < others.size(); ++i) {
    const Parting& parting = partings[i];
    if (parting.trick == 0) continue;
    const char letterB = others[i].second;
    std::string& text = texts[i];
    text = std::string(1, letterA) + " and " + letterB + " differ at trick " + std::to_string(parting.trick) + ": ";
    if (!parting.condition.empty()) text += "if " + parting.condition + ", ";
    const char* const afterA = parting.first == 'a' ? " first" : parting.first == 'b' ? " at once" : "";
    const char* const afterB = parting.first == 'b' ? " first" : parting.first == 'a' ? " at once" : "";
    text += std::string(1, letterA) + " " + render(parting.a) + afterA + ", " + letterB + " " + render(parting.b) +
            afterB + ".";
  }
  return texts;
}

std::string LinesPart(StrategyContext& ctx, const Strategy& a, char letterA, const Strategy& b,
                      char letterB) {
  return LinesPartFrom(ctx, a, letterA, {{&b, letterB}}).front();
}

PlayTreeView ViewPlayTree(StrategyContext& ctx, const Strategy& line) {
  if (!AtStartOfPlay(ctx) || !HasLead(ctx, line)) return {};
  const Reading reading = ReadLine(ctx, line, false, false);
  return PlayTreeView{LeadStep(*reading.plan)};
}
