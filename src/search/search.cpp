#include "search/search.h"

#include "cards/deal.h"
#include "cards/play.h"
#include "search/end_position.h"
#include "strategy/combine.h"

namespace {

// A node's strategies, and whether it is known that none of them covers
// another. A leaf's single strategy, a cross product and a union of two such
// lists are; the exchange of equivalent cards can lower values where a
// layout meets its image, so after it nothing is known.
struct Found {
  StrategyList list = nullptr;
  bool antichain = true;
};

Found DeclarerChoices(AnalysisContext& ctx, LayoutList layouts);
Found DeclarerPlays(AnalysisContext& ctx, char card, LayoutList layouts);
Found DefenderChoices(AnalysisContext& ctx, LayoutList layouts);
Found DefenderPlays(AnalysisContext& ctx, char card, LayoutList& layouts);

// Every layout of the list takes `tricks`: a line that ends here.
StrategyList LeafStrategy(AnalysisContext& ctx, LayoutList& layouts, int tricks) {
  SetLayoutValues(static_cast<std::uint8_t>(tricks), layouts);
  return MakeLeafStrategy(ctx, layouts, SuitCrossings(ctx), HandSwitches(ctx));
}

Found DeclarerChoices(AnalysisContext& ctx, LayoutList layouts) {
  if (VoidPossible(ctx)) return DeclarerPlays(ctx, '-', layouts);
  // Later leads are checked as the trick before them ends (EndPositionTricks);
  // the first may already be out of reach when the hand declarer starts in
  // holds no card of the suit and the other has no entry.
  if (ctx.play.trickCount == 0 && NoLeadLeft(ctx)) {
    LayoutList copy = CopyLayoutList(ctx, layouts);
    return {copy ? LeafStrategy(ctx, copy, 0) : nullptr, true};
  }
  Found acc;
  char card = '-';
  // Once memory has run out the analysis is abandoned: stop trying cards.
  while (ctx.memory.Ok() && NextDeclarerCandidate(ctx, card)) {
    Found next = DeclarerPlays(ctx, card, layouts);
    acc.list = UniteStrategyLists(ctx, ctx.combine, acc.list, next.list);
    acc.antichain = acc.antichain && next.antichain;
  }
  return acc;
}

Found DeclarerPlays(AnalysisContext& ctx, char card, LayoutList layouts) {
  PlayCard(ctx, card);
  Found result = DefenderChoices(ctx, layouts);
  result.list = TagStrategies(ctx, result.list, card);
  PlayBackCard(ctx);
  return result;
}

Found DefenderChoices(AnalysisContext& ctx, LayoutList layouts) {
  const Seat defender = SeatToPlay(ctx);
  Found acc;
  auto cross = [&](Found next) {
    // A cross product never keeps a join covered by another; with one side
    // empty the other is the result, as it was.
    const bool antichain = acc.list && next.list ? true : acc.list ? acc.antichain : next.antichain;
    acc.list = CrossStrategyLists(ctx, ctx.combine, acc.list, next.list, ctx.progress,
                                  acc.antichain && next.antichain);
    acc.antichain = antichain;
  };
  char previous = '-';
  char card = '-';
  while (ctx.memory.Ok() && NextDefenderCandidate(ctx, card)) {
    const bool equivalent =
        previous != '-' && (card == NextHigherOf(previous) || !IsHigher(card, SmallCardLimit(ctx))) &&
        CardsExchangeable(ctx, card, previous);
    if (equivalent) {
      // The results found for the previous card serve for this one, with the
      // two cards exchanged in every layout.
      PlayCard(ctx, card);
      AddEquivalentLayouts(ctx, acc.list, card, previous);
      acc.antichain = acc.list == nullptr;
      PlayBackCard(ctx);
    } else {
      LayoutList holding = LayoutsWithCard(ctx, layouts, defender, card);
      if (holding) cross(DefenderPlays(ctx, card, holding));
    }
    previous = card;
  }
  if (VoidPossible(ctx)) {
    LayoutList out = LayoutsWithFewer(ctx, layouts, defender, TrickCount(ctx));
    if (out) cross(DefenderPlays(ctx, '-', out));
  }
  return acc;
}

Found DefenderPlays(AnalysisContext& ctx, char card, LayoutList& layouts) {
  PlayCard(ctx, card);
  int tricks = EndPositionTricks(ctx);
  if (tricks == 255 && card != '-') {
    Found result = DeclarerChoices(ctx, layouts);
    result.list = ExtendPlayTrees(ctx, result.list, card);
    ReleaseLayoutList(ctx, layouts);
    PlayBackCard(ctx);
    return result;
  }
  if (tricks == 255) tricks = TricksAfterShowOut(ctx) + TricksTakenNS(ctx);
  Found result{LeafStrategy(ctx, layouts, tricks), true};
  PlayBackCard(ctx);
  return result;
}

}  // namespace

StrategyList DeclarerNode(AnalysisContext& ctx, LayoutList layouts) { return DeclarerChoices(ctx, layouts).list; }

StrategyList TryDeclarerCard(AnalysisContext& ctx, char card, LayoutList layouts) {
  return DeclarerPlays(ctx, card, layouts).list;
}

StrategyList DefenderNode(AnalysisContext& ctx, LayoutList layouts) { return DefenderChoices(ctx, layouts).list; }

StrategyList TryDefenderCard(AnalysisContext& ctx, char card, LayoutList& layouts) {
  return DefenderPlays(ctx, card, layouts).list;
}
