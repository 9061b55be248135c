// A lettered line's play tree followed on one layout at a time, and what
// plain cashing takes there: the measure of whether "cash the winners" says
// enough from some point of the line on.
//
// Every function takes the deal at a lead of the line (the cards played so
// far on the table of the context) and leaves it as it found it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "layouts/masks.h"
#include "strategy/strategy.h"

// One layout of the defenders' cards, as far as they are not played yet.
struct LayoutHands {
  LayoutMask mask = 0;
  Holding west, east;  // highest first
  int tricks = 0;      // what the layout table says the line takes on it
};

// The layouts of the line's list that fit the cards played so far, each
// with the defenders' cards still in hand.
std::vector<LayoutHands> LayoutsInPlay(StrategyContext& ctx, const Strategy& line);

// North-South's tricks, those won already included, when the tree plays on
// from this lead (`lead`, then `chain` for the defender after it) against
// the layout, the defenders playing for the fewest; after a show-out, or
// where the tree ends, the best play of the cards then known. -1 where the
// tree has no answer to a card of the layout.
int TreeTricks(StrategyContext& ctx, char lead, const PlayTreeNode* chain, const LayoutHands& layout);

// The same when declarer, from this lead on, only cashes sure winners: he
// leads a card no defender's card beats, from a hand he may lead from, and
// the other hand follows with its lowest card (never overtakes nor unblocks).
int CashingTricks(StrategyContext& ctx, const LayoutHands& layout);

// At the lead reached by the cards of `position` (as the sentences'
// positions give them, the lead of the trick included), cashing the winners
// from there takes what the layout table says the line takes, on every
// layout still in play. Where a defender has gone wrong on the way, the line
// may take more there; the table, against the best defence, is what counts.
bool CashingIsEnough(StrategyContext& ctx, const Strategy& line, std::string_view position);

// The node of the chain that answers the defender's card: cards with only
// defenders' cards between them, or small ones, are one choice, unless the
// layout conditions tell them apart.
const PlayTreeNode* AnswerNode(const LayoutContext& ctx, const PlayTreeNode* chain, char card);
