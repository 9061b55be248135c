#include "search/search.h"

#include "app/errors.h"
#include "cards/deal.h"
#include "cards/play.h"
#include "layouts/end_position.h"
#include "strategy/combine.h"

StrategyList DeclarerNode(AnalysisContext& ctx, LayoutList layouts) {
  if (VoidPossible()) return TryDeclarerCard(ctx, '-', layouts);
  StrategyList acc = nullptr;
  char card = '-';
  // Once memory has run out the analysis is abandoned: stop trying cards.
  while (MemoryOk() && NextDeclarerCandidate(card)) {
    StrategyList next = TryDeclarerCard(ctx, card, layouts);
    acc = UniteStrategyLists(ctx.combine, acc, next);
  }
  return acc;
}

StrategyList TryDeclarerCard(AnalysisContext& ctx, char card, LayoutList layouts) {
  PlayCard(card);
  StrategyList result = DefenderNode(ctx, layouts);
  result = TagStrategies(result, card);
  PlayBackCard();
  return result;
}

StrategyList DefenderNode(AnalysisContext& ctx, LayoutList layouts) {
  const Seat defender = SeatToPlay();
  StrategyList acc = nullptr;
  char previous = '-';
  char card = '-';
  while (MemoryOk() && NextDefenderCandidate(card)) {
    const bool equivalent =
        previous != '-' && (card == NextHigherOf(previous) || !IsHigher(card, SmallCardLimit()));
    if (equivalent) {
      // The results found for the previous card serve for this one, with the
      // two cards exchanged in every layout.
      PlayCard(card);
      AddEquivalentLayouts(acc, card, previous);
      PlayBackCard();
    } else {
      LayoutList holding = LayoutsWithCard(layouts, defender, card);
      if (holding) {
        StrategyList next = TryDefenderCard(ctx, card, holding);
        acc = CrossStrategyLists(ctx.combine, acc, next, ctx.progress);
      }
    }
    previous = card;
  }
  if (VoidPossible()) {
    LayoutList out = LayoutsWithFewer(layouts, defender, TrickCount());
    if (out) {
      StrategyList next = TryDefenderCard(ctx, '-', out);
      acc = CrossStrategyLists(ctx.combine, acc, next, ctx.progress);
    }
  }
  return acc;
}

StrategyList TryDefenderCard(AnalysisContext& ctx, char card, LayoutList& layouts) {
  PlayCard(card);
  int tricks = EndPositionTricks();
  if (tricks == 255 && card != '-') {
    StrategyList result = DeclarerNode(ctx, layouts);
    result = ExtendPlayTrees(result, card);
    ReleaseLayoutList(layouts);
    PlayBackCard();
    return result;
  }
  if (tricks == 255) {
    const std::string north = HandText(kNorth), east = HandText(kEast), south = HandText(kSouth),
                      west = HandText(kWest);
    if (TrickPosition() == 0)
      tricks = TricksNS(north, east, south, west) + TricksTakenNS();
    else
      tricks = TricksNSLed(north, east, south, west, LedCard()) + TricksTakenNS();
  }
  SetLayoutValues(static_cast<std::uint8_t>(tricks), layouts);
  StrategyList result = MakeLeafStrategy(layouts, SuitCrossings(), HandSwitches());
  PlayBackCard();
  return result;
}
