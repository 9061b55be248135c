// The figure of every card that may be played at a point of the play: for
// each, the best goal totals of the complete lines from the start that play
// declarer's cards so far as they were played, this card now, and every
// other card (other branches, later tricks) as well as possible. It is an
// analysis from the start restricted to the path, not an analysis of the
// cards left: a defender who played one of two equal cards could have
// played the other, and the lines are judged on every layout of the whole
// problem, so restricted choice comes out right.
//
// A defender's card on the path is forced too: where he holds it, or a card
// equivalent to it, he plays one of them there (which one still his choice,
// layout by layout). So the figure of a defender's card is what declarer
// makes, continuing as well as he can, when the defender plays that card;
// his best card has the smallest figure, and the largest figure of
// declarer's next cards is the figure of the card just played.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cards/deal_context.h"
#include "layouts/layout_list.h"
#include "search/analysis.h"
#include "strategy/strategy.h"

// The cards that a restricted analysis plays, from the first card of the
// play, in the order played; '-' where a hand shows out (or declarer's hand
// to play has no card).
struct ForcedPath {
  std::string cards;
  // By card of the path: whether every defender's card before it is one
  // that no other card of his is equivalent to. Below such cards alone the
  // lines are joined to the others by adding their totals, layouts apart,
  // never by the defender's choice between two cards layout by layout.
  std::vector<char> alone;
  // By card of the path: the defenders' cards that the rest of the path
  // singles out (its later defenders' cards and those equivalent to them).
  std::vector<std::string> later;
};

// The path of `cards` (a play checked by CheckPlay) on the deal of `ctx`.
ForcedPath MakeForcedPath(const AnalysisContext& ctx, const std::string& cards);

// The search's hooks (null ctx.forcedPath: never forced). Declarer's card at
// this point when the cards so far are the path's and the path goes on.
bool ForcedDeclarerCard(const AnalysisContext& ctx, char& card);

// At a defender's turn on the path: the cards that count as the path's card
// (it and the cards equivalent to it), which he plays wherever he holds one.
struct ForcedDefence {
  bool active = false;
  std::string cards;       // the path's card and its equivalents; "-" for a show-out
  std::uint16_t bits = 0;  // their layout bits
  // The lines off the path here count by their best totals alone (see
  // ForcedPath::alone, and KeepBestTotals).
  bool bestTotalsOnly = false;
  char card = '-';       // the path's own card
  std::string later;     // what the rest of the path singles out (ForcedPath::later)
  bool last = false;     // the last card of the path
  bool plain = false;    // AnalysisContext::plainForcedSearch
  bool Holds(char c) const { return active && CardIn(c, cards); }
  // Whether a forced card may take the results of the one before it, as
  // equivalent cards do off the path: below the last card of the path
  // nothing is forced; elsewhere neither may be the path's card, and the
  // rest of the path must treat the two alike.
  bool MayShare(char c, char previous) const {
    if (plain || !Holds(c) || !Holds(previous)) return false;
    if (last) return true;
    return c != card && previous != card && !CardIn(c, later) && !CardIn(previous, later);
  }
  // The layouts where the defender (to play) holds a forced card, or shows
  // out when the forced card is '-', and the others; the list stays the
  // caller's.
  void Split(AnalysisContext& ctx, LayoutList layouts, LayoutList& forcedOnes, LayoutList& others) const;
};
ForcedDefence ForcedDefenceAt(AnalysisContext& ctx);
// The lines of the layouts where the defender plays no forced card are off
// the path and join every line of the others. Where everything above joins
// lines by adding their totals (bestTotalsOnly), the line best at each goal
// total and at the expected tricks is all they need keep for the best
// totals of the whole: without it the lines kept would be the product of
// those on and off the path. Gives the list that is left.
StrategyList KeepBestTotals(AnalysisContext& ctx, StrategyList list);

// The hands at the start of the play, made from a deal at any point of it.
struct PlayStart {
  HandRecord hands[5];
};
PlayStart StartOfPlay(const DealContext& ctx);

// The cards of a play in the walk's notation: blank-separated cards (T or
// 10 for the ten, either case), '-' for a show-out; commas and semicolons
// separate too. Gives the message, or "".
std::string ParsePlay(std::string_view text, std::string& cards);

// Checks the play on the deal of `ctx` (set up by an analysis): each card
// must be one the hand to play holds and may play, and for a defender one
// that some layout still possible lets him hold; '-' where the hand to play
// has no card may be left out and is put in. Gives the message naming the
// first bad card, or "".
std::string CheckPlay(AnalysisContext& ctx, std::string& cards);

struct Choice {
  char card = '?';
  Seat seat = kNone;
  // Element by element the largest goal totals of the lines that play the
  // card here: 0 the weighted tricks, g the weight of reaching g tricks.
  GoalTotals best{};
};

struct ChoiceTable {
  // The play of the suit has ended: no choice is left, and `tricks` holds
  // declarer's tricks.
  bool over = false;
  int tricks = 0;
  bool declarer = false;  // declarer's turn (North or South; each choice says which)
  std::vector<Choice> choices;  // in the order of the hands' cards, highest first
  // False when the memory ran out or the analysis was stopped: no figure
  // is filled.
  bool complete = false;
};

// The deal and the layouts of the problem on `ctx`, at the start of the
// play, as an analysis sets them up: enough for CheckPlay and
// AnalyseChoices before (or without) the analysis itself.
void SetUpPlay(AnalysisContext& ctx, const Problem& problem);

// The choices after the play `cards` (checked by CheckPlay) on the deal of
// `ctx`, one restricted analysis per card that differs (equivalent cards
// share one), side by side on the context's threads.
ChoiceTable AnalyseChoices(AnalysisContext& ctx, const std::string& cards);

// The best figure of element e (0 expected tricks, g a goal) among the
// choices: declarer's largest, or the defenders' smallest.
std::int32_t BestFigure(const ChoiceTable& table, int element);
// The play in the walk's notation: "4 5 9 10 3", the ten as 10.
std::string PlayText(std::string_view cards);
