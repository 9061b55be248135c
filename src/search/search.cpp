#include "search/search.h"

#include "cards/deal.h"
#include "cards/play.h"
#include "search/end_position.h"
#include "strategy/combine.h"

namespace {

// Every layout of the list takes `tricks`: a line that ends here.
StrategyList LeafStrategy(AnalysisContext& ctx, LayoutList& layouts, int tricks) {
  SetLayoutValues(static_cast<std::uint8_t>(tricks), layouts);
  return MakeLeafStrategy(ctx, layouts, SuitCrossings(ctx), HandSwitches(ctx));
}

}  // namespace

StrategyList DeclarerNode(AnalysisContext& ctx, LayoutList layouts) {
  if (VoidPossible(ctx)) return TryDeclarerCard(ctx, '-', layouts);
  // Later leads are checked as the trick before them ends (EndPositionTricks);
  // the first may already be out of reach when the hand declarer starts in
  // holds no card of the suit and the other has no entry.
  if (ctx.play.trickCount == 0 && NoLeadLeft(ctx)) {
    LayoutList copy = CopyLayoutList(ctx, layouts);
    return copy ? LeafStrategy(ctx, copy, 0) : nullptr;
  }
  StrategyList acc = nullptr;
  char card = '-';
  // Once memory has run out the analysis is abandoned: stop trying cards.
  while (ctx.memory.Ok() && NextDeclarerCandidate(ctx, card)) {
    StrategyList next = TryDeclarerCard(ctx, card, layouts);
    acc = UniteStrategyLists(ctx, ctx.combine, acc, next);
  }
  return acc;
}

StrategyList TryDeclarerCard(AnalysisContext& ctx, char card, LayoutList layouts) {
  PlayCard(ctx, card);
  StrategyList result = DefenderNode(ctx, layouts);
  result = TagStrategies(ctx, result, card);
  PlayBackCard(ctx);
  return result;
}

StrategyList DefenderNode(AnalysisContext& ctx, LayoutList layouts) {
  const Seat defender = SeatToPlay(ctx);
  StrategyList acc = nullptr;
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
      AddEquivalentLayouts(ctx, acc, card, previous);
      PlayBackCard(ctx);
    } else {
      LayoutList holding = LayoutsWithCard(ctx, layouts, defender, card);
      if (holding) {
        StrategyList next = TryDefenderCard(ctx, card, holding);
        acc = CrossStrategyLists(ctx, ctx.combine, acc, next, ctx.progress);
      }
    }
    previous = card;
  }
  if (VoidPossible(ctx)) {
    LayoutList out = LayoutsWithFewer(ctx, layouts, defender, TrickCount(ctx));
    if (out) {
      StrategyList next = TryDefenderCard(ctx, '-', out);
      acc = CrossStrategyLists(ctx, ctx.combine, acc, next, ctx.progress);
    }
  }
  return acc;
}

StrategyList TryDefenderCard(AnalysisContext& ctx, char card, LayoutList& layouts) {
  PlayCard(ctx, card);
  int tricks = EndPositionTricks(ctx);
  if (tricks == 255 && card != '-') {
    StrategyList result = DeclarerNode(ctx, layouts);
    result = ExtendPlayTrees(ctx, result, card);
    ReleaseLayoutList(ctx, layouts);
    PlayBackCard(ctx);
    return result;
  }
  if (tricks == 255) tricks = TricksAfterShowOut(ctx) + TricksTakenNS(ctx);
  StrategyList result = LeafStrategy(ctx, layouts, tricks);
  PlayBackCard(ctx);
  return result;
}
