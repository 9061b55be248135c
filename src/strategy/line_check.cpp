#include "strategy/line_check.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "cards/deal.h"
#include "cards/known_play.h"
#include "cards/play.h"
#include "layouts/layout_table.h"

namespace {

void RemoveCard(Holding& holding, char card) {
  const std::size_t at = holding.find(card);
  if (at != Holding::npos) holding.erase(at, 1);
}

Holding& DefenderCards(LayoutHands& layout, Seat seat) { return seat == kWest ? layout.west : layout.east; }

int DefenderTurn(StrategyContext& ctx, const PlayTreeNode* chain, LayoutHands& layout);

// A defender has shown out: the tree goes no further, the cards being known.
bool EveryCardKnown(const DealContext& ctx) {
  return ctx.hands[kEast].holding.empty() || ctx.hands[kWest].holding.empty();
}

// The defender has played `card`: the trick ends, the position is known, or
// the tree answers.
int AfterDefender(StrategyContext& ctx, const PlayTreeNode* node, char card, LayoutHands& layout) {
  const int end = EndPositionTricks(ctx);
  if (end != 255) return end;
  if (card == '-' || (node == nullptr && EveryCardKnown(ctx))) return KnownPositionTricks(ctx) + TricksTakenNS(ctx);
  if (node == nullptr) return -1;
  PlayCard(ctx, node->reply);
  const int tricks = DefenderTurn(ctx, node->continuation, layout);
  PlayBackCard(ctx);
  return tricks;
}

// The defender to play chooses among the cards the layout gives him; cards
// the tree treats alike are one choice.
int DefenderTurn(StrategyContext& ctx, const PlayTreeNode* chain, LayoutHands& layout) {
  const Seat seat = SeatToPlay(ctx);
  Holding& own = DefenderCards(layout, seat);
  if (own.empty()) {
    const PlayTreeNode* node = AnswerNode(ctx, chain, '-');
    PlayCard(ctx, '-');
    const int tricks = AfterDefender(ctx, node, '-', layout);
    PlayBackCard(ctx);
    return tricks;
  }
  int worst = 99;
  std::vector<const PlayTreeNode*> tried;
  const Holding cards = own;
  for (char c : cards) {
    const PlayTreeNode* node = AnswerNode(ctx, chain, c);
    if (node != nullptr && std::find(tried.begin(), tried.end(), node) != tried.end()) continue;
    tried.push_back(node);
    RemoveCard(own, c);
    PlayCard(ctx, c);
    const int tricks = AfterDefender(ctx, node, c, layout);
    PlayBackCard(ctx);
    own = cards;
    if (tricks < 0) return -1;
    worst = std::min(worst, tricks);
  }
  return worst;
}

// ---------------------------------------------------------------- cashing

using Cards = std::uint16_t;  // bit 12 the ace, bit 0 the two

int Bit(char c) {
  const std::size_t at = kRanks.find(c);
  return at == std::string_view::npos ? -1 : static_cast<int>(12 - at);
}

Cards CardsOf(std::string_view holding) {
  Cards cards = 0;
  for (char c : holding) {
    const int bit = Bit(c);
    if (bit >= 0) cards = static_cast<Cards>(cards | (1u << bit));
  }
  return cards;
}

int Highest(Cards cards) { return cards ? 31 - __builtin_clz(cards) : -1; }
int Lowest(Cards cards) { return cards ? __builtin_ctz(cards) : -1; }

class Cashing {
 public:
  Cashing(StrategyContext& ctx, const LayoutHands& layout) {
    hand_[0] = CardsOf(ctx.hands[kNorth].holding);
    hand_[1] = CardsOf(ctx.hands[kSouth].holding);
    defenders_[0] = CardsOf(layout.east);  // after North
    defenders_[1] = CardsOf(layout.west);  // after South
    for (int h = 0; h < 2; ++h) {
      const Seat seat = h == 0 ? kNorth : kSouth;
      const int left = EntriesLeft(ctx, seat);
      left_[h] = static_cast<std::uint8_t>(left == kUnlimitedEntries ? 15 : std::min(left, 15));
      if (!EntriesLimited(ctx) || LeadIsFree(ctx, seat)) free_ = static_cast<std::uint8_t>(free_ | 1u << h);
    }
  }

  int Run() { return Lead(); }

 private:
  Cards Outstanding() const { return static_cast<Cards>(defenders_[0] | defenders_[1]); }

  std::uint64_t Key() const {
    std::uint64_t key = hand_[0];
    key = key << 13 | hand_[1];
    key = key << 13 | defenders_[0];
    key = key << 13 | defenders_[1];
    key = key << 2 | free_;
    key = key << 4 | left_[0];
    return key << 4 | left_[1];
  }

  // The defender after hand h follows: any card he holds, those next to
  // each other among the cards in play being one choice; visit(bit), -1 for
  // a show-out.
  template <typename Visit>
  void Follow(int d, Visit visit) {
    Cards& own = defenders_[d];
    if (!own) {
      visit(-1);
      return;
    }
    const Cards live = static_cast<Cards>(hand_[0] | hand_[1] | defenders_[0] | defenders_[1]);
    bool previousOwn = false;
    const Cards saved = own;
    for (int bit = 12; bit >= 0; --bit) {
      const Cards card = static_cast<Cards>(1u << bit);
      if (!(live & card)) continue;
      const bool mine = (saved & card) != 0;
      if (mine && !previousOwn) {
        own = static_cast<Cards>(saved & ~card);
        visit(bit);
        own = saved;
      }
      previousOwn = mine;
    }
  }

  // Hand h leads the card of `bit`, the partner follows low, the defenders
  // as they choose: the fewest tricks from here.
  int Trick(int h, int bit) {
    const Cards savedOwn = hand_[h], savedPartner = hand_[1 - h];
    const std::uint8_t savedFree = free_, savedLeft = left_[h];
    if (!((free_ >> h) & 1u)) --left_[h];
    hand_[h] = static_cast<Cards>(hand_[h] & ~(1u << bit));
    const int low = Lowest(hand_[1 - h]);
    if (low >= 0) hand_[1 - h] = static_cast<Cards>(hand_[1 - h] & ~(1u << low));
    const int ours = std::max(bit, low);
    int worst = 99;
    Follow(h, [&](int second) {
      Follow(1 - h, [&](int fourth) {
        const bool won = ours > second && ours > fourth;
        free_ = won ? static_cast<std::uint8_t>(1u << (ours == bit ? h : 1 - h)) : std::uint8_t{0};
        worst = std::min(worst, (won ? 1 : 0) + Lead());
      });
    });
    hand_[h] = savedOwn;
    hand_[1 - h] = savedPartner;
    free_ = savedFree;
    left_[h] = savedLeft;
    return worst;
  }

  // The winners first, in the best order; with none left, the lowest card
  // of a hand, giving the trick up so that the long cards become winners.
  int Lead() {
    if (!hand_[0] && !hand_[1]) return 0;
    const std::uint64_t key = Key();
    const auto found = memo_.find(key);
    if (found != memo_.end()) return found->second;
    const int top = Highest(Outstanding());
    int best = 0;
    bool cashed = false;
    for (int h = 0; h < 2; ++h) {
      if (!MayLead(h)) continue;
      // The highest card of each run of winners stands for it.
      for (int bit = Highest(hand_[h]); bit > top; --bit) {
        if (!(hand_[h] & (1u << bit))) continue;
        cashed = true;
        best = std::max(best, Trick(h, bit));
      }
    }
    for (int h = 0; h < 2 && !cashed; ++h)
      if (MayLead(h)) best = std::max(best, Trick(h, Lowest(hand_[h])));
    memo_.emplace(key, best);
    return best;
  }

  bool MayLead(int h) const { return hand_[h] && (((free_ >> h) & 1u) || left_[h] > 0); }

  Cards hand_[2] = {};       // North, South
  Cards defenders_[2] = {};  // East (after North), West (after South)
  std::uint8_t free_ = 0;
  std::uint8_t left_[2] = {};
  std::unordered_map<std::uint64_t, int> memo_;
};

// Plays the cards of a position along the tree but its last, a lead, and
// gives the chain for the defender after that lead; false where the tree
// does not hold the cards. Past a show-out, where the tree ends, any cards
// that may be played are followed, the chain being null.
bool Reach(StrategyContext& ctx, const Strategy& line, std::string_view position, int& played,
           const PlayTreeNode*& chain) {
  played = 0;
  chain = line.tree;
  if (position.empty() || position.size() % 2 == 0 || position[0] != line.card) return false;
  for (std::size_t i = 0; i + 1 < position.size(); ++i) {
    const char card = position[i];
    // The defenders' cards stand at odd places, each followed by the tree's
    // reply.
    if (i % 2 == 1 && !EveryCardKnown(ctx)) {
      const PlayTreeNode* node = AnswerNode(ctx, chain, card);
      if (node == nullptr && card == '-') {
        chain = nullptr;
      } else {
        if (node == nullptr || node->reply != position[i + 1]) return false;
        chain = node->continuation;
      }
    }
    const Seat seat = SeatToPlay(ctx);
    if (card != '-' && seat != kNone && !CardIn(card, HandText(ctx, seat))) return false;
    PlayCard(ctx, card);
    ++played;
  }
  return true;
}

}  // namespace

const PlayTreeNode* AnswerNode(const LayoutContext& ctx, const PlayTreeNode* chain, char card) {
  for (const PlayTreeNode* node = chain; node; node = node->sibling)
    if (SameDefence(ctx, node->defence, card) &&
        (card == '-' || node->defence == '-' || CardsExchangeable(ctx, node->defence, card)))
      return node;
  return nullptr;
}

std::vector<LayoutHands> LayoutsInPlay(StrategyContext& ctx, const Strategy& line) {
  std::vector<LayoutHands> layouts;
  for (LayoutList node = LayoutsOf(ctx, line); node; node = node->next) {
    if (!ConsistentWithShown(ctx, node->mask) || LayoutWeight(ctx, node->mask) == 0) continue;
    LayoutHands layout;
    layout.mask = node->mask;
    layout.tricks = node->value;
    SplitLayout(ctx, node->mask, layout.east, layout.west);
    bool fits = true;
    for (Seat seat : {kEast, kWest}) {
      Holding& own = DefenderCards(layout, seat);
      for (char c : ctx.hands[seat].played) RemoveCard(own, c);
      RemoveCard(own, ctx.hands[seat].trickCard);
      // The cards shown are checked against the layout, a show-out only here.
      const bool shownOut = CardIn('-', ctx.hands[seat].played) || ctx.hands[seat].trickCard == '-';
      fits = fits && !(shownOut && !own.empty());
    }
    if (fits) layouts.push_back(std::move(layout));
  }
  return layouts;
}

int TreeTricks(StrategyContext& ctx, char lead, const PlayTreeNode* chain, const LayoutHands& layout) {
  LayoutHands hands = layout;
  const bool autoComplete = ctx.play.autoComplete;
  ctx.play.autoComplete = true;
  PlayCard(ctx, lead);
  const int tricks = DefenderTurn(ctx, chain, hands);
  PlayBackCard(ctx);
  ctx.play.autoComplete = autoComplete;
  return tricks;
}

int CashingTricks(StrategyContext& ctx, const LayoutHands& layout) {
  return TricksTakenNS(ctx) + Cashing(ctx, layout).Run();
}

bool CashingIsEnough(StrategyContext& ctx, const Strategy& line, std::string_view position) {
  PlayEcho* const echo = ctx.echo;
  const bool autoComplete = ctx.play.autoComplete;
  ctx.echo = nullptr;
  ctx.play.autoComplete = true;
  int played = 0;
  const PlayTreeNode* chain = nullptr;
  bool enough = false;
  if (Reach(ctx, line, position, played, chain)) {
    enough = true;
    for (const LayoutHands& layout : LayoutsInPlay(ctx, line))
      if (layout.tricks > CashingTricks(ctx, layout)) enough = false;
  }
  for (int i = 0; i < played; ++i) PlayBackCard(ctx);
  ctx.echo = echo;
  ctx.play.autoComplete = autoComplete;
  return enough;
}

