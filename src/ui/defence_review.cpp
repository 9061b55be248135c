#include "ui/defence_review.h"

#include <vector>

#include "cards/deal.h"
#include "cards/play.h"
#include "layouts/layout_list.h"
#include "layouts/layout_table.h"
#include "layouts/masks.h"
#include "search/end_position.h"
#include "strategy/describe.h"
#include "ui/walk.h"

namespace {

// Beyond this many layouts that fit the cards shown the card that gave the
// trick is not looked for (each layout is one replay of the line).
constexpr std::size_t kMostLayoutsReplayed = 64;

bool IsDefender(Seat seat) { return seat == kEast || seat == kWest; }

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

const PlayTreeNode* NodeFor(AnalysisContext& ctx, const PlayTreeNode* nodes, char card) {
  return AnswerTo(ctx, nodes, card);
}

int BestDefence(AnalysisContext& ctx, const PlayTreeNode* nodes, LayoutMask layout);

// The tricks the line takes on the layout once the defender to play has
// played `card`, the defence playing its best afterwards; counted as the
// search counts them where the line's tree ends. -1 where the tree has no
// answer.
int AfterDefence(AnalysisContext& ctx, const PlayTreeNode* nodes, LayoutMask layout, char card) {
  const PlayTreeNode* node = card == '-' ? nullptr : NodeFor(ctx, nodes, card);
  PlayCard(ctx, card);
  int tricks = EndPositionTricks(ctx);
  if (tricks == 255 && card == '-') {
    tricks = TricksAfterShowOut(ctx) + TricksTakenNS(ctx);
  } else if (tricks == 255 && node == nullptr) {
    tricks = -1;
  } else if (tricks == 255) {
    PlayCard(ctx, node->reply);
    tricks = BestDefence(ctx, node->continuation, layout);
    PlayBackCard(ctx);
  }
  PlayBackCard(ctx);
  return tricks;
}

// The fewest tricks the defender to play can hold the line to on the layout.
int BestDefence(AnalysisContext& ctx, const PlayTreeNode* nodes, LayoutMask layout) {
  const Seat seat = SeatToPlay(ctx);
  std::string cards;
  for (char c : HandText(ctx, seat))
    if (CardIsWith(ctx, c, seat, layout)) cards += c;
  if (cards.empty()) cards = "-";
  int best = -1;
  for (char c : cards) {
    const int tricks = AfterDefence(ctx, nodes, layout, c);
    if (tricks < 0) return -1;
    if (best < 0 || tricks < best) best = tricks;
  }
  return best;
}

// The first defence of the walk, on one layout, that left declarer more
// than the best card would have.
struct Gift {
  bool known = false;  // the replay found its way through the tree
  std::size_t at = 0;  // position in the cards played; 0: none
  Seat seat = kNone;
  char card = '-';
  int tricks = 0;
};

// From the start of play: replays the walk's cards on the layout, asking at
// each defence what the best card would have left, and takes them back.
Gift FindGift(AnalysisContext& ctx, const Strategy& line, const std::string& played,
              LayoutMask layout) {
  Gift gift;
  gift.known = true;
  const PlayTreeNode* nodes = line.tree;
  const PlayTreeNode* answered = nullptr;
  std::size_t done = 0;
  for (; done < played.size(); ++done) {
    const char card = played[done];
    const Seat seat = SeatToPlay(ctx);
    if (done > 0 && IsDefender(seat)) {
      const int best = BestDefence(ctx, nodes, layout);
      const int chosen = AfterDefence(ctx, nodes, layout, card);
      if (best < 0 || chosen < 0) {
        gift.known = false;
        break;
      }
      if (chosen > best && gift.at == 0) {
        gift.at = done;
        gift.seat = seat;
        gift.card = card;
        gift.tricks = chosen - best;
      }
      answered = card == '-' ? nullptr : NodeFor(ctx, nodes, card);
      PlayCard(ctx, card);
    } else {
      PlayCard(ctx, card);
      if (done > 0) nodes = answered ? answered->continuation : nullptr;
    }
  }
  for (std::size_t i = 0; i < done; ++i) PlayBackCard(ctx);
  return gift;
}

// Takes every card of the walk back and puts them on the table again as
// they were, the tricks that were complete completed; no echo and automatic
// completion while it lasts.
class WalkSetAside {
 public:
  explicit WalkSetAside(AnalysisContext& ctx)
      : ctx_(ctx),
        played_(CardsPlayedSoFar(ctx)),
        echo_(ctx.echo),
        autoComplete_(ctx.play.autoComplete) {
    ctx.echo = nullptr;
    ctx.play.autoComplete = true;
    for (std::size_t i = 0; i < played_.size(); ++i) PlayBackCard(ctx);
  }
  ~WalkSetAside() {
    for (const char card : played_) PlayCard(ctx_, card);
    ctx_.play.autoComplete = autoComplete_;
    ctx_.echo = echo_;
  }
  WalkSetAside(const WalkSetAside&) = delete;
  WalkSetAside& operator=(const WalkSetAside&) = delete;

  const std::string& played() const { return played_; }

 private:
  AnalysisContext& ctx_;
  std::string played_;
  PlayEcho* echo_;
  bool autoComplete_;
};

std::string TricksText(int n) { return n == 1 ? "a trick" : std::to_string(n) + " tricks"; }

}  // namespace

std::string DefenceNote(AnalysisContext& ctx, const Strategy& line, int achieved) {
  std::vector<LayoutMask> fitting;
  int most = -1;
  for (const LayoutNode* node = LayoutsOf(ctx, line); node; node = node->next) {
    if (node->value > 13 || !ConsistentWithShown(ctx, node->mask)) continue;
    fitting.push_back(node->mask);
    if (node->value > most) most = node->value;
  }
  if (most < 0 || achieved <= most) return "";

  // The card is named only when every layout that fits names the same one.
  Gift named;
  bool agreed = fitting.size() <= kMostLayoutsReplayed;
  if (agreed) {
    const WalkSetAside aside(ctx);
    for (std::size_t i = 0; i < fitting.size() && agreed; ++i) {
      const Gift gift = FindGift(ctx, line, aside.played(), fitting[i]);
      agreed = gift.known && gift.at > 0 &&
               (i == 0 || (gift.at == named.at && gift.tricks == named.tricks));
      named = gift;
    }
  }
  const std::string who =
      agreed ? std::string(SeatName(named.seat)) + "'s " + CardWord(named.card) : "The defence";
  const int gave = agreed ? named.tricks : achieved - most;
  return who + " gave " + TricksText(gave) + ": best defence holds you to " + std::to_string(most);
}
