// A lettered line told in the words players use ("lead low from South and
// finesse the queen"), read off its play tree and the cards; where two lines
// part; and the play tree as plain records for a structured writer.
//
// Every function here takes the deal as the analysis left it: no card
// played. It plays the line's cards to read them and takes every card back,
// so the play state is the same afterwards; nothing is echoed meanwhile.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cards/cards.h"
#include "cards/deal_context.h"
#include "strategy/strategy.h"

// One sentence of a line's description, about one trick of it or, going on
// with "then", the tricks after it too.
struct TrickSentence {
  int trick = 0;  // 1-based, the first trick told
  std::string text;
  // Where the sentence applies: the cards played from the first lead up to
  // and including the lead of `trick`, in the order of play, one text per
  // branch of the tree it speaks for (branches that go on alike share it).
  std::vector<std::string> positions;
};

// The whole plan, first trick first, branches told where they part. Empty
// when cards have been played already. `all`, where given: every line of
// the analysis (this one among them), for what the words say of it among
// them: a line that takes by cashing, on every layout, the most tricks any
// line takes says that no line does better; one that ducks the first trick
// where another line does not says on which layouts the duck gains.
std::vector<TrickSentence> DescribeLine(StrategyContext& ctx, const Strategy& line,
                                        const std::vector<const Strategy*>* all = nullptr);
// The sentences joined, broken into lines of at most `width` columns (one
// line when width is 0 or less), the lines separated by '\n'.
std::string DescribeLineText(StrategyContext& ctx, const Strategy& line, int width,
                             const std::vector<const Strategy*>* all = nullptr);
// Breaks a text at blanks into lines of at most `width` columns; a word
// longer than that stands on a line of its own.
std::vector<std::string> WrapWords(std::string_view text, int width);

// The sentence about the trick in play, for a walk of the line the sentences
// describe: the one whose position matches the most of the cards played so far
// (defenders' cards that the line treats alike count as the same). Null when
// none does, e.g. after a defender has shown out, which the tree leaves to
// the count of the known cards. Reads the play state only.
const TrickSentence* SentenceInPlay(const DealContext& ctx,
                                    const std::vector<TrickSentence>& sentences);
// The cards played so far, in the order of play, '-' for a show-out: the
// text the sentences' positions are made of.
std::string CardsPlayedSoFar(const DealContext& ctx);

// The play the words tell, followed on every layout of the line's list
// against the best defence: the layouts where it takes other tricks than the
// layout table says the line takes. Where the words stop, the reader cashes
// the winners; where a defender has shown out, he plays on with the cards
// known once the trick told is done. Empty when the words take the table's
// tricks throughout.
struct WordsMiss {
  std::string west, east;  // the layout's cards
  int words = 0;           // the tricks following the words, -1 where they give no card to play
  int table = 0;           // the layout table's
};
std::vector<WordsMiss> WordsMisses(StrategyContext& ctx, const Strategy& line);

// Where two lines part, e.g. "B and C differ at trick 2: B runs the jack, C
// finesses the 9." Empty when they play alike throughout.
std::string LinesPart(StrategyContext& ctx, const Strategy& a, char letterA, const Strategy& b,
                      char letterB);
// The same for one line and each of others, in their order, the line read
// once.
std::vector<std::string> LinesPartFrom(StrategyContext& ctx, const Strategy& a, char letterA,
                                       const std::vector<std::pair<const Strategy*, char>>& others);

// The play tree as records: declarer's card at each point and, for each card
// of the defender to play next, what follows.
struct DefenceBranch;

struct PlayStep {
  int trick = 0;         // 1-based
  Seat seat = kNone;     // kNorth or kSouth: the hand that plays `card`
  char card = '-';       // '-' when that hand is empty
  Seat defender = kNone;  // the defender to play next
  // The defender's cards the line answers, one branch per answer.
  std::vector<DefenceBranch> branches;
  // The defender's cards (and '-' for showing out) after which the line has
  // no more to say: the rest is decided by the cards then known.
  std::string decided;
};

struct DefenceBranch {
  // The defender's cards that lead here, highest first: the cards he may
  // hold at that point that the line treats alike.
  std::string cards;
  PlayStep reply;
};

struct PlayTreeView {
  PlayStep first;  // the first lead
};

PlayTreeView ViewPlayTree(StrategyContext& ctx, const Strategy& line);
