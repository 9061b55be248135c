/*
 * Works out the value of each card that could be played next in a partly played suit, by repeating
 * the analysis from the first card with the play so far forced. A play is parsed from text,
 * replayed on a scratch context that drops layouts as the defenders' cards rule them out, and then
 * extended by one candidate card per class of equivalents. Each extended path gets its own child
 * context, and these searches may run side by side. While one runs, the search asks the hooks here
 * which card is forced; they answer by comparing the hands with the path hung on the context. The
 * deal must be set up on the context before a play is checked or analysed.
 */
#include "search/choices.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <memory>
#include <new>

#include "cards/deal.h"
#include "cards/play.h"
#include "layouts/masks.h"
#include "platform/workers.h"
#include "search/end_position.h"
#include "search/search.h"
#include "strategy/evaluate.h"

namespace {

bool IsDefender(Seat seat) { return seat == kEast || seat == kWest; }

// How many cards have been played when every one of them is the path's and
// the path goes on beyond them; -1 otherwise. Read from the hands alone, so
// that it holds in the contexts of a shared-out search too.
int PathDepth(const DealContext& ctx, std::string_view path) {
  // trickCount includes the trick on the table, so it is reduced by one while a trick is in
  // progress. With trickCount 2 and two cards on the table, one trick is complete and the depth is
  // 4 + 2 = 6, which is also the index in the path of the card to play next.
  const bool inTrick = ctx.play.toPlay != kNone;
  const int completed = ctx.play.trickCount - (inTrick ? 1 : 0);
  const int depth = 4 * completed + (inTrick ? TrickPosition(ctx) : 0);
  // This test also keeps the reads below in range: the loops take exactly depth characters of the
  // path, fewer than it holds.
  if (depth >= static_cast<int>(path.size())) return -1;
  std::size_t at = 0;
  for (int k = 1; k <= completed; ++k) {
    Seat seat = ctx.play.trickLeader[k];
    for (int n = 0; n < 4; ++n, seat = NextSeat[seat]) {
      const std::string& played = ctx.hands[seat].played;
      // The played strings are read with the latest trick first: after three complete tricks, a
      // hand's card to trick 1 is at index 2 and its card to trick 3 at index 0.
      const auto index = static_cast<std::size_t>(completed - k);
      if (index >= played.size() || played[index] != path[at++]) return -1;
    }
  }
  if (inTrick) {
    // Cards of the unfinished trick are still in trickCard, so they are compared there, from the
    // leader up to the hand to play.
    Seat seat = ctx.play.trickLeader[ctx.play.trickCount];
    for (; seat != ctx.play.toPlay; seat = NextSeat[seat])
      if (ctx.hands[seat].trickCard != path[at++]) return -1;
  }
  return depth;
}

// The search's rule for a defender's card that takes the results of the one
// before it (search.cpp, EquivalentToPrevious).
bool SameChoice(DealContext& ctx, char card, char previous) {
  // Both the step in rank (or being a small card) and exchangeability are required. The '-' test
  // makes the first candidate start a run, having no predecessor.
  return previous != '-' && (card == NextHigherOf(previous) || !IsHigher(card, SmallCardLimit(ctx))) &&
         CardsExchangeable(static_cast<LayoutContext&>(ctx), card, previous);
}

// The defender's cards that are one choice with `card`: the run of his
// candidates, lowest first, that the search would take as equivalent.
std::string ClassOf(LayoutContext& ctx, char card) {
  // Each candidate is compared with the one just before it, so a run is a chain. If 3, 4 and 5
  // chain and the jack does not, asking for the 4 collects "345" and returns it when the jack
  // breaks the run. The lowest card is therefore at the front, which Options relies on.
  std::string run;
  char previous = '-';
  char c = '-';
  while (NextDefenderCandidate(ctx, c)) {
    if (!SameChoice(ctx, c, previous)) {
      if (CardIn(card, run)) return run;
      run.clear();
    }
    run += c;
    previous = c;
  }
  // The last run has no break after it and is tested here. A card that is not among the candidates
  // forms a class of its own.
  return CardIn(card, run) ? run : std::string(1, card);
}

// A context for one restricted analysis: the deal and the layouts of `ctx`
// at the start of the play.
std::unique_ptr<AnalysisContext> ChildContext(const AnalysisContext& ctx, const PlayStart& start,
                                              std::vector<std::string>& messages) {
  auto child = std::make_unique<AnalysisContext>();
  child->memory.SetStopFlag(ctx.memory.StopFlag());
  // The hook holds a reference to the caller's vector, so that vector must outlive the child;
  // callers declare it first.
  child->reports.SetHook([&messages](std::string_view message) { messages.emplace_back(message); });
  child->parallelFrom = ctx.parallelFrom;
  child->markWords = ctx.markWords;
  child->keptScratch = ctx.keptScratch;
  child->smallCardLimit = ctx.smallCardLimit;
  child->entries = ctx.entries;
  child->masks = ctx.masks;
  child->weights = ctx.weights;
  child->conditions = ctx.conditions;
  child->searchImpossibleLayouts = ctx.searchImpossibleLayouts;
  child->special = ctx.special;
  child->plainForcedSearch = ctx.plainForcedSearch;
  // The hands come from the start position and the play record is blank, so the cards already
  // played on ctx do not carry over. The forced path, thread count and memory limit are not
  // copied; callers set those they need.
  for (int seat = 0; seat < 5; ++seat) child->hands[seat] = start.hands[seat];
  child->play = PlayStateRecord{};
  return child;
}

// Where a replayed play stands.
struct Position {
  bool over = false;
  int tricks = 0;  // declarer's, once over
};

// Whether the play has ended after the defender's card just played, as the
// search ends it there (DefenderPlays).
Position AfterDefence(AnalysisContext& ctx, char card) {
  const int tricks = EndPositionTricks(ctx);
  // 255 means that the suit is still undecided; any other value is taken as the final count.
  if (tricks != 255) return {true, tricks};
  // A show-out makes the remaining cards known, so the tricks still to come are counted and added
  // to those already taken.
  if (card == '-') return {true, TricksAfterShowOut(ctx) + TricksTakenNS(ctx)};
  return {};
}

std::string Quote(char card) { return card == 'T' ? "'10'" : std::string("'") + card + "'"; }

std::string Bad(char card, std::size_t index, const std::string& why) {
  return "card " + std::to_string(index + 1) + " of the play, " + Quote(card) + ": " + why;
}

// Plays `cards` on `ctx` (at the start of the play), keeping in `layouts`
// those still possible; puts in the '-' of declarer's hand to play where it
// has no card (at the end too). Gives the message of the first bad card, or
// "" with the position reached. Every card played stays on the table.
std::string Replay(AnalysisContext& ctx, std::string& cards, LayoutList& layouts, Position& position) {
  position = {};
  if (NoLeadLeft(ctx)) position = {true, 0};
  std::size_t given = 0;  // the user's cards, for the message
  for (std::size_t i = 0;; ++i) {
    const Seat seat = SeatToPlay(ctx);
    const bool declarerVoid = !position.over && (seat == kNorth || seat == kSouth) && VoidPossible(ctx);
    // With "453" and declarer's hand void at the third turn, the play becomes "45-3". At the end
    // of the list at most one '-' is added, because the next turn is a defender's or a new lead.
    if (declarerVoid && (i >= cards.size() || cards[i] != '-')) cards.insert(i, 1, '-');
    if (i >= cards.size()) return "";
    const char card = cards[i];
    // A '-' put in for declarer is not counted, so in the example above the 3 is still reported as
    // card 3 although it now sits at index 3.
    if (!declarerVoid) ++given;
    const std::size_t index = given - 1;
    // The end is only an error when another card follows it; a play that stops there has already
    // returned "" with the position filled in.
    if (position.over) return Bad(card, index, "the play of the suit has ended before it");
    if (seat == kNone) {
      if (card == '-') return Bad(card, index, "a trick is led from North or South, with a card");
      if (!CardIn(card, ctx.hands[kNorth].holding) && !CardIn(card, ctx.hands[kSouth].holding))
        return Bad(card, index, "neither North nor South holds it");
      if (!possible(ctx, card))
        return Bad(card, index,
                   std::string(CardIn(card, ctx.hands[kNorth].holding) ? "North" : "South") +
                       " has no entry left to lead it");
      PlayCard(ctx, card);
      continue;
    }
    if (!IsDefender(seat)) {
      if (card == '-' && !declarerVoid) return Bad(card, index, std::string(SeatName(seat)) + " has cards left");
      if (card != '-' && !CardIn(card, ctx.hands[seat].holding))
        return Bad(card, index, std::string(SeatName(seat)) + " is to play, and does not hold it");
      PlayCard(ctx, card);
      continue;
    }
    // A defender's card must be possible in at least one remaining layout. The filtered list is
    // built before the card is played, while he is still the hand to play.
    LayoutList allowing = nullptr;
    if (card == '-') {
      if (VoidPossible(ctx)) allowing = LayoutsWithFewer(ctx, layouts, seat, TrickCount(ctx));
    } else if (CardIn(card, ctx.hands[seat].holding)) {
      allowing = LayoutsWithCard(ctx, layouts, seat, card);
    } else {
      const char* where = CardIn(card, ctx.hands[kNorth].holding)   ? "North holds it"
                          : CardIn(card, ctx.hands[kSouth].holding) ? "South holds it"
                                                                    : "it has been played";
      return Bad(card, index, std::string(SeatName(seat)) + " is to play, and " + where);
    }
    // An empty result can mean that no layout fits or that memory ran out, so the memory state is
    // asked before the card is blamed.
    if (!allowing) {
      if (!ctx.memory.Ok()) return "not enough memory";
      return Bad(card, index,
                 std::string("no layout still possible lets ") + SeatName(seat) +
                     (card == '-' ? " show out here" : " play it here"));
    }
    // The old list is released only once its replacement exists. On every return, including the
    // errors above, layouts is thus a list the caller still has to release.
    ReleaseLayoutList(ctx, layouts);
    layouts = allowing;
    PlayCard(ctx, card);
    position = AfterDefence(ctx, card);
  }
}

// The choices at the position reached, each with the card whose analysis
// stands for it (one of its equivalents).
struct Option {
  char card;
  Seat seat;
  // The highest equivalent for declarer's cards, the lowest of the class for a defender's, and '-'
  // for itself. Options with the same value here share one analysis.
  char stands;
};

std::vector<Option> Options(AnalysisContext& ctx, LayoutList layouts) {
  std::vector<Option> options;
  const Seat seat = SeatToPlay(ctx);
  // At the start of a trick the lead may come from either declarer's hand, so both are offered,
  // less the cards for which no lead is possible.
  if (seat == kNone) {
    for (Seat hand : {kNorth, kSouth})
      for (char card : ctx.hands[hand].holding)
        if (possible(ctx, card)) options.push_back({card, hand, HighestEquivalent(ctx, card)});
    return options;
  }
  if (!IsDefender(seat)) {
    if (ctx.hands[seat].holding.empty()) options.push_back({'-', seat, '-'});
    for (char card : ctx.hands[seat].holding) options.push_back({card, seat, HighestEquivalent(ctx, card)});
    return options;
  }
  // A defender's holding lists the cards he might have, not those he has. The filtered list is
  // built only to see whether some layout gives him the card, and is released at once.
  for (char card : ctx.hands[seat].holding) {
    LayoutList allowing = LayoutsWithCard(ctx, layouts, seat, card);
    if (!allowing) continue;
    ReleaseLayoutList(ctx, allowing);
    options.push_back({card, seat, ClassOf(ctx, card).front()});
  }
  if (VoidPossible(ctx)) {
    LayoutList out = LayoutsWithFewer(ctx, layouts, seat, TrickCount(ctx));
    if (out) options.push_back({'-', seat, '-'});
    ReleaseLayoutList(ctx, out);
  }
  return options;
}

void TakeLarger(GoalTotals& best, const GoalTotals& totals) {
  // The maxima are taken separately, so the result may belong to no single line: 40 and 10 in two
  // elements from one line, 35 and 20 from another, give 40 and 20.
  for (int e = 0; e <= 10; ++e) best.element[e] = std::max(best.element[e], totals.element[e]);
}

// One restricted analysis: the largest goal totals of the lines that follow
// the path; false when it could not be completed.
bool RestrictedBest(AnalysisContext& child, const ForcedPath& path, GoalTotals& best) {
  // The context keeps only a pointer, so the path must live until the search is done. It is
  // cleared before returning because the caller's path is destroyed before the child context.
  child.forcedPath = &path;
  best = GoalTotals{};
  LayoutList layouts = AllLayouts(child);
  StrategyList lines = layouts ? DeclarerNode(child, layouts) : nullptr;
  ReleaseLayoutList(child, layouts);
  // A search that ran out of memory may still leave some lines; their totals are not used, but the
  // list is released below all the same.
  bool ok = child.memory.Ok() && lines != nullptr;
  for (const Strategy* s = lines; s && ok; s = s->next) {
    GoalTotals totals{};
    ComputeGoalTotals(child, *s, totals);
    TakeLarger(best, totals);
  }
  ReleaseStrategyList(child, lines);
  child.combine.ReleaseCapacity();
  DisposeSpareNodes(child);
  child.forcedPath = nullptr;
  return ok;
}

}  // namespace

bool ForcedDeclarerCard(const AnalysisContext& ctx, char& card) {
  if (!ctx.forcedPath) return false;
  const int depth = PathDepth(ctx, ctx.forcedPath->cards);
  if (depth < 0) return false;
  // The depth counts the cards already played, so as an index it names the next one.
  card = ctx.forcedPath->cards[static_cast<std::size_t>(depth)];
  return true;
}

ForcedDefence ForcedDefenceAt(AnalysisContext& ctx) {
  ForcedDefence forced;
  if (!ctx.forcedPath) return forced;
  const int depth = PathDepth(ctx, ctx.forcedPath->cards);
  if (depth < 0) return forced;
  const char card = ctx.forcedPath->cards[static_cast<std::size_t>(depth)];
  forced.active = true;
  // A show-out has no layout bit, so bits stays 0 and Split recognises the "-" and counts cards
  // instead.
  if (card == '-') {
    forced.cards = "-";
    return forced;
  }
  forced.cards = ClassOf(ctx, card);
  for (char c : forced.cards) forced.bits = static_cast<std::uint16_t>(forced.bits | CardBit(ctx, c));
  const auto at = static_cast<std::size_t>(depth);
  forced.bestTotalsOnly = at < ctx.forcedPath->alone.size() && ctx.forcedPath->alone[at];
  forced.last = at + 1 == ctx.forcedPath->cards.size();
  forced.card = card;
  if (at < ctx.forcedPath->later.size()) forced.later = ctx.forcedPath->later[at];
  forced.plain = ctx.plainForcedSearch;
  // The plain search gives up this shortcut, as MayShare gives up sharing results, so every line
  // off the path is kept.
  if (forced.plain) forced.bestTotalsOnly = false;
  return forced;
}

void ForcedDefence::Split(AnalysisContext& ctx, LayoutList layouts, LayoutList& forcedOnes,
                          LayoutList& others) const {
  const Seat defender = SeatToPlay(ctx);
  const bool west = defender != kEast;
  // Turns the number of layouts into a mask for the card bits: 32 layouts give 31, the low five
  // bits.
  const auto cardBits = static_cast<std::uint16_t>(LayoutCount(ctx) - 1u);
  const int unknown = static_cast<int>(UnknownCards(ctx).size());
  // Each entry points at the link to be filled next, so both lists keep the order of the source
  // without being searched for their ends.
  LayoutList* tails[2] = {&forcedOnes, &others};
  forcedOnes = others = nullptr;
  for (const LayoutNode* node = layouts; node; node = node->next) {
    bool forced = false;
    if (cards == "-") {
      const int westCards = std::popcount(static_cast<std::uint16_t>(node->mask & cardBits));
      // To show out in trick 3 a defender must have started with fewer than three cards. With five
      // unknown cards of which West has three, East has two, so this layout is forced for East and
      // not for West.
      forced = (west ? westCards : unknown - westCards) < TrickCount(ctx);
    } else {
      // A set bit gives the card to West, a clear one to East. West holds a forced card if any of
      // the bits is set, East if any is clear. With bits 0110 and mask 0100 each defender holds
      // one; with mask 0110 East has none.
      forced = west ? (node->mask & bits) != 0 : (node->mask & bits) != bits;
    }
    LayoutNode* kept = NewLayoutNode(ctx, node->mask, node->value, nullptr);
    // Both lists may then be incomplete, so the caller must check the memory state before using
    // them, and still owns the nodes made so far.
    if (!kept) return;  // the guard is down
    LayoutList*& tail = tails[forced ? 0 : 1];
    *tail = kept;
    tail = &kept->next;
  }
}

StrategyList KeepBestTotals(AnalysisContext& ctx, StrategyList list) {
  std::vector<GoalTotals> totals;
  for (const Strategy* s = list; s; s = s->next) {
    GoalTotals t{};
    ComputeGoalTotals(ctx, *s, t);
    totals.push_back(t);
  }
  std::vector<char> keep(totals.size(), 0);
  // One line is marked for each of the eleven elements, and one line may serve several, so at most
  // eleven survive. The strict comparison keeps the earliest line on a tie.
  for (int e = 0; e <= 10; ++e) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < totals.size(); ++i)
      if (totals[i].element[e] > totals[best].element[e]) best = i;
    if (!totals.empty()) keep[best] = 1;
  }
  std::size_t at = 0;
  Strategy* before = nullptr;
  for (Strategy* current = list; current; ++at) {
    if (keep[at]) {
      before = current;
      current = current->next;
    } else {
      // The loop does not advance current itself on this branch; it counts on the removal to move
      // it on, and to move the head of the list when before is null. at still steps once per
      // original line, matching keep.
      RemoveStrategyAt(ctx, current, before, list);
    }
  }
  return list;
}

ForcedPath MakeForcedPath(const AnalysisContext& ctx, const std::string& cards) {
  ForcedPath path{cards, std::vector<char>(cards.size(), 0), std::vector<std::string>(cards.size())};
  std::vector<std::string> ignored;
  auto scratch = ChildContext(ctx, StartOfPlay(ctx), ignored);
  std::vector<std::string> classes(cards.size());
  bool alone = true;
  for (std::size_t i = 0; i < cards.size(); ++i) {
    // Recorded before this card's own class is looked at, since it concerns only the cards before
    // it. If the second card is the first with an equivalent, the flags of a four-card path are 1,
    // 1, 0, 0.
    path.alone[i] = alone ? 1 : 0;
    // The class depends on the position in which the card is played, so it is taken before
    // PlayCard moves on.
    if (IsDefender(SeatToPlay(*scratch)) && cards[i] != '-') classes[i] = ClassOf(*scratch, cards[i]);
    if (classes[i].size() > 1) alone = false;
    PlayCard(*scratch, cards[i]);
  }
  std::string later;
  // Going backwards, each card is given what has been gathered behind it before its own class is
  // added. With classes "5" at index 1 and "23" at index 3, later is "235", "23", "23" and "" from
  // first to last.
  for (std::size_t i = cards.size(); i-- > 0;) {
    path.later[i] = later;
    later += classes[i];
  }
  return path;
}

PlayStart StartOfPlay(const DealContext& ctx) {
  PlayStart start;
  Holding declarers;
  for (Seat seat : {kNorth, kSouth}) {
    const HandRecord& hand = ctx.hands[seat];
    Holding cards = hand.holding;
    // Declarer's cards are rebuilt from three places: those still held, those of finished tricks
    // and the one on the table. '-' marks a void and '?' no card played yet, so neither is
    // inserted.
    for (char c : hand.played)
      if (c != '-') InsertCard(c, cards);
    if (hand.trickCard != '?' && hand.trickCard != '-') InsertCard(hand.trickCard, cards);
    start.hands[seat].holding = cards;
    declarers += cards;
  }
  for (char c : kRanks)
    if (!CardIn(c, declarers)) {
      // Every card outside declarer's hands goes to both defenders, because either might hold it;
      // the layouts decide who does.
      InsertCard(c, start.hands[kEast].holding);
      InsertCard(c, start.hands[kWest].holding);
    }
  return start;
}

std::string ParsePlay(std::string_view text, std::string& cards) {
  cards.clear();
  std::size_t i = 0;
  int number = 0;
  // The cast matters because isspace is undefined for negative char values, which bytes outside
  // ASCII can produce.
  const auto separator = [](char c) { return std::isspace(static_cast<unsigned char>(c)) || c == ',' || c == ';'; };
  while (i < text.size()) {
    if (separator(text[i])) {
      ++i;
      continue;
    }
    const std::size_t begin = i;
    while (i < text.size() && !separator(text[i])) ++i;
    std::string word(text.substr(begin, i - begin));
    // Counts words, so the message names the card as the user would count it. On an error, cards
    // keeps the ones read before the bad word.
    ++number;
    for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (word == "10") word = "T";
    if (word.size() != 1 || (word[0] != '-' && kRanks.find(word[0]) == std::string_view::npos))
      return "card " + std::to_string(number) + " of the play, '" + std::string(text.substr(begin, i - begin)) +
             "': not a card (AKQJT98765432, 10 for the ten, - for a show-out)";
    cards += word[0];
  }
  return "";
}

std::string CheckPlay(AnalysisContext& ctx, std::string& cards) {
  std::vector<std::string> messages;
  // The replay runs on a scratch context, so ctx keeps its own point in the play; only the text of
  // cards may gain a '-'.
  auto scratch = ChildContext(ctx, StartOfPlay(ctx), messages);
  LayoutList layouts = AllLayouts(*scratch);
  Position position;
  std::string problem = layouts ? Replay(*scratch, cards, layouts, position) : "not enough memory";
  ReleaseLayoutList(*scratch, layouts);
  for (const std::string& message : messages) ctx.reports.Report(message);
  return problem;
}

ChoiceTable AnalyseChoices(AnalysisContext& ctx, const std::string& cards) {
  ChoiceTable table;
  // Also used by every child below, so that each search begins from the same hands wherever ctx
  // stands.
  const PlayStart start = StartOfPlay(ctx);
  // The '-' that Replay puts in belongs to the path too.
  std::string played = cards;
  std::vector<Option> options;
  {
    std::vector<std::string> messages;
    auto scratch = ChildContext(ctx, start, messages);
    LayoutList layouts = AllLayouts(*scratch);
    Position position;
    const std::string problem = layouts ? Replay(*scratch, played, layouts, position) : "";
    if (!problem.empty()) {
      scratch->reports.Report("AnalyseChoices: " + problem);
    } else if (layouts && position.over) {
      // A finished play is a complete answer with no choices, so the function returns below
      // without starting a search.
      table.over = true;
      table.tricks = position.tricks;
    } else if (layouts) {
      table.declarer = !IsDefender(SeatToPlay(*scratch));
      options = Options(*scratch, layouts);
    }
    ReleaseLayoutList(*scratch, layouts);
    const bool ok = scratch->memory.Ok() && problem.empty();
    for (const std::string& message : messages) ctx.reports.Report(message);
    if (!ok) return table;
    if (table.over) {
      table.complete = true;
      return table;
    }
  }
  std::string stands;
  // Reduces the options to one entry per analysis, whose index serves as the item number. Options
  // 9, 8 and 5 standing for 9, 9 and 5 give "95" and two searches.
  for (const Option& option : options)
    if (!CardIn(option.stands, stands)) stands += option.stands;
  const int items = static_cast<int>(stands.size());
  std::vector<GoalTotals> best(stands.size());
  // Each item writes its own element, possibly from different threads. A vector of bool could pack
  // neighbouring flags into one byte and make those writes collide.
  std::vector<char> done(stands.size(), 0);
  std::vector<std::vector<std::string>> messages(stands.size());
  WorkerPool* pool = items > 1 ? ctx.combine.Pool(ctx.threads) : nullptr;
  // The analyses side by side share out the threads and the memory. (Every
  // thread for each would help a card whose analysis takes far longer than
  // the others', but starting them all costs the many short tables more.)
  const int together = pool ? std::min(items, pool->Threads()) : 1;
  // Three items on eight threads run three together, each with a third of the free memory and 8 /
  // 3 = 2 threads.
  const std::size_t limit = ctx.memory.FreeMemory() / static_cast<std::size_t>(together);
  const auto analyse = [&](int item, std::size_t memory, int threads) {
    const auto at = static_cast<std::size_t>(item);
    // An item may be run a second time; clearing drops the messages of the failed attempt so that
    // they are not reported as well.
    messages[at].clear();
    auto child = ChildContext(ctx, start, messages[at]);
    child->memory.SetLimit(memory);
    child->threads = threads;
    // The candidate becomes the last card of the path, so the search is free from the next card
    // on.
    const ForcedPath path = MakeForcedPath(ctx, played + stands[at]);
    done[at] = RestrictedBest(*child, path, best[at]) ? 1 : 0;
  };
  bool refused = false;
  try {
    const int threads = std::max(1, ctx.threads / together);
    RunItems(pool, items, &ctx.memory, [&](int, int item) { analyse(item, limit, threads); });
    // What did not fit beside the others is tried again alone, with all the
    // memory and all the threads.
    for (int item = 0; together > 1 && item < items && !ctx.memory.Stopped(); ++item)
      if (!done[static_cast<std::size_t>(item)]) analyse(item, ctx.memory.FreeMemory(), ctx.threads);
  } catch (const std::bad_alloc&) {
    refused = true;
  }
  // Reported after the searches have ended, in item order, so the output does not depend on which
  // thread finished first.
  for (const auto& list : messages)
    for (const std::string& message : list) ctx.reports.Report(message);
  // One missing result withholds the whole table, since the best figure can only be found by
  // comparing all the choices.
  table.complete = !refused && std::all_of(done.begin(), done.end(), [](char d) { return d != 0; });
  if (!table.complete) return table;
  for (const Option& option : options) {
    // Equivalent cards come back as separate choices with the same totals, in the order in which
    // Options listed them.
    const std::size_t at = stands.find(option.stands);
    table.choices.push_back({option.card, option.seat, best[at]});
  }
  return table;
}

std::int32_t BestFigure(const ChoiceTable& table, int element) {
  std::int32_t best = 0;
  bool first = true;
  for (const Choice& choice : table.choices) {
    const std::int32_t value = choice.best.element[element];
    // The first choice is taken unconditionally, as otherwise the starting 0 would beat any
    // positive figure at a defender's turn. Figures 40 and 25 give 40 for declarer and 25 for the
    // defenders; a table without choices gives 0.
    if (first || (table.declarer ? value > best : value < best)) best = value;
    first = false;
  }
  return best;
}

std::string PlayText(std::string_view cards) {
  std::string text;
  for (char c : cards) {
    if (!text.empty()) text += ' ';
    // Writes "45T3" as "4 5 10 3", which ParsePlay turns back into the same cards.
    if (c == 'T')
      text += "10";
    else
      text += c;
  }
  return text;
}

void SetUpPlay(AnalysisContext& ctx, const Problem& problem) {
  // ChildContext later copies the conditions and entries stored here, so a change made to them on
  // ctx afterwards reaches only children created after it.
  SetUpDeal(ctx, problem.north, problem.south, problem.knownWest, problem.knownEast);
  SetLayoutConditions(ctx, problem.conditions);
  ctx.entries = problem.entries;
}
