#include "search/search.h"

#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cards/deal.h"
#include "cards/play.h"
#include "search/choices.h"
#include "search/end_position.h"
#include "strategy/combine.h"
#include "strategy/known_lines.h"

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
Found DeclarerPlays(AnalysisContext& ctx, char card, LayoutList layouts, const Found* known = nullptr);
Found DefenderChoices(AnalysisContext& ctx, LayoutList layouts, const Found* known = nullptr);
Found DefenderPlays(AnalysisContext& ctx, char card, LayoutList& layouts);

// The first pass of the best-lines search keeps only the leaders of each
// list it makes.
void KeepLeadersOf(AnalysisContext& ctx, Found& found) {
  if (ctx.leadersPerGoal > 0 && found.list) KeepLeaders(ctx, found.list, ctx.leadersPerGoal, ctx.leaders);
}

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
  char forced = '-';
  if (ForcedDeclarerCard(ctx, forced)) return DeclarerPlays(ctx, forced, layouts);
  Found acc;
  char card = '-';
  // Once memory has run out the analysis is abandoned: stop trying cards.
  while (ctx.memory.Ok() && NextDeclarerCandidate(ctx, card)) {
    Found next = DeclarerPlays(ctx, card, layouts, &acc);
    // The lines of a lead are lines of the analysis: the floor is at most
    // each best.
    if (ctx.bestFloor && ctx.belowFloorGoes && ctx.play.trickCount == 0 && ctx.memory.Ok())
      RaiseFloor(ctx, next.list, *ctx.bestFloor);
    acc.list = UniteStrategyLists(ctx, ctx.combine, acc.list, next.list);
    acc.antichain = acc.antichain && next.antichain;
    KeepLeadersOf(ctx, acc);
  }
  return acc;
}

Found DeclarerPlays(AnalysisContext& ctx, char card, LayoutList layouts, const Found* known) {
  PlayCard(ctx, card);
  Found result = DefenderChoices(ctx, layouts, known);
  result.list = TagStrategies(ctx, result.list, card);
  PlayBackCard(ctx);
  return result;
}

// A defender's card equivalent to the one before it is not searched.
bool EquivalentToPrevious(AnalysisContext& ctx, char card, char previous) {
  return previous != '-' && (card == NextHigherOf(previous) || !IsHigher(card, SmallCardLimit(ctx))) &&
         CardsExchangeable(ctx, card, previous);
}

// The steps of a defender's choice on the list gathered so far.
inline void CrossStep(AnalysisContext& ctx, Found& acc, Found next) {
  // A cross product never keeps a join covered by another; with one side
  // empty the other is the result, as it was.
  const bool antichain = acc.list && next.list ? true : acc.list ? acc.antichain : next.antichain;
  acc.list = CrossStrategyLists(ctx, ctx.combine, acc.list, next.list, ctx.progress,
                                acc.antichain && next.antichain);
  acc.antichain = antichain;
  KeepLeadersOf(ctx, acc);
}

// The results found for the previous card serve for this one, with the two
// cards exchanged in every layout.
void ExchangeStep(AnalysisContext& ctx, Found& acc, char card, char previous) {
  PlayCard(ctx, card);
  AddEquivalentLayouts(ctx, acc.list, card, previous, ctx.combine.Pool(ctx.threads));
  acc.antichain = acc.list == nullptr;
  PlayBackCard(ctx);
  KeepLeadersOf(ctx, acc);
}

bool BoundsPay(const AnalysisContext& ctx, const Found* known);
bool AtFloor(const AnalysisContext& ctx);
Found BoundedDefenderChoices(AnalysisContext& ctx, LayoutList layouts, StrategyList known);

// `known`: the lines of declarer's cards tried before this one, at the
// choice just made.
Found ForcedDefenderChoices(AnalysisContext& ctx, LayoutList layouts, const ForcedDefence& forced);

Found DefenderChoices(AnalysisContext& ctx, LayoutList layouts, const Found* known) {
  if (const ForcedDefence forced = ForcedDefenceAt(ctx); forced.active)
    return ForcedDefenderChoices(ctx, layouts, forced);
  const bool knownBounds = known && known->list && BoundsPay(ctx, known);
  if (knownBounds || AtFloor(ctx)) return BoundedDefenderChoices(ctx, layouts, knownBounds ? known->list : nullptr);
  const Seat defender = SeatToPlay(ctx);
  Found acc;
  char previous = '-';
  char card = '-';
  while (ctx.memory.Ok() && NextDefenderCandidate(ctx, card)) {
    if (EquivalentToPrevious(ctx, card, previous)) {
      ExchangeStep(ctx, acc, card, previous);
    } else {
      LayoutList holding = LayoutsWithCard(ctx, layouts, defender, card);
      if (holding) CrossStep(ctx, acc, DefenderPlays(ctx, card, holding));
    }
    previous = card;
  }
  if (VoidPossible(ctx)) {
    LayoutList out = LayoutsWithFewer(ctx, layouts, defender, TrickCount(ctx));
    if (out) CrossStep(ctx, acc, DefenderPlays(ctx, '-', out));
  }
  return acc;
}

// A defender's turn on a restricted path (search/choices.h): where he holds
// the path's card or one equivalent to it he plays one of them, searched on
// its own where the path goes on below it (MayShare); on the other
// layouts he chooses as usual, off the path, and those lines join every
// line of the first.
Found ForcedDefenderChoices(AnalysisContext& ctx, LayoutList layouts, const ForcedDefence& forced) {
  const Seat defender = SeatToPlay(ctx);
  LayoutList holding = nullptr, others = nullptr;
  forced.Split(ctx, layouts, holding, others);
  Found path, rest;
  char previous = '-';
  char card = '-';
  while (ctx.memory.Ok() && NextDefenderCandidate(ctx, card)) {
    if (forced.MayShare(card, previous) && EquivalentToPrevious(ctx, card, previous)) {
      ExchangeStep(ctx, path, card, previous);
    } else if (forced.Holds(card)) {
      LayoutList with = LayoutsWithCard(ctx, holding, defender, card);
      if (with) CrossStep(ctx, path, DefenderPlays(ctx, card, with));
    } else if (!forced.Holds(previous) && EquivalentToPrevious(ctx, card, previous)) {
      ExchangeStep(ctx, rest, card, previous);
    } else {
      LayoutList with = LayoutsWithCard(ctx, others, defender, card);
      if (with) CrossStep(ctx, rest, DefenderPlays(ctx, card, with));
    }
    previous = card;
  }
  if (VoidPossible(ctx)) {
    const bool forcedOut = forced.Holds('-');
    LayoutList out = LayoutsWithFewer(ctx, forcedOut ? holding : others, defender, TrickCount(ctx));
    if (out) CrossStep(ctx, forcedOut ? path : rest, DefenderPlays(ctx, '-', out));
  }
  ReleaseLayoutList(ctx, holding);
  ReleaseLayoutList(ctx, others);
  if (forced.bestTotalsOnly) rest.list = KeepBestTotals(ctx, rest.list);
  CrossStep(ctx, path, rest);
  return path;
}

Found SubtreeAtFork(AnalysisContext& ctx, char card, LayoutList& layouts);

// The second card of the first trick is where a shared-out search splits.
bool AtFork(const AnalysisContext& ctx) {
  return ctx.fork && ctx.play.trickCount == 1 && TrickPosition(ctx) == 1;
}

Found DefenderPlays(AnalysisContext& ctx, char card, LayoutList& layouts) {
  if (AtFork(ctx)) return SubtreeAtFork(ctx, card, layouts);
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

// Sharing the search out over the threads. Below the second card of the
// first trick every subtree depends on its position and layouts alone, and
// the walk down to those cards on nothing the subtrees find: which cards are
// tried, and in what order, follows from the cards alone. So the search walks
// the first trick twice. The first walk only notes each subtree (the cards on
// the table and the layouts) where it would have searched it; the threads
// then search them side by side, each in a context of its own; the second
// walk combines their results where the plain search would have searched
// them, in the same order. The lists, and everything made of them, are the
// plain search's.
struct SubtreeTask {
  HandRecord hands[5];  // before the defender's card
  PlayStateRecord play;
  char card;
  LayoutList layouts;  // the walk's own, read by the thread that searches it
  Found result;
  int worker = 0;  // whose context made the result
};

struct SubtreeFork {
  bool collecting = true;
  std::vector<SubtreeTask> tasks;
  std::size_t next = 0;  // the task the second walk takes next
};

namespace {

Found SubtreeAtFork(AnalysisContext& ctx, char card, LayoutList& layouts) {
  SubtreeFork& fork = *ctx.fork;
  if (fork.collecting) {
    SubtreeTask& task = fork.tasks.emplace_back();
    for (int seat = 0; seat < 5; ++seat) task.hands[seat] = ctx.hands[seat];
    task.play = ctx.play;
    task.card = card;
    task.layouts = std::exchange(layouts, nullptr);
    return {};
  }
  ReleaseLayoutList(ctx, layouts);
  // Once the analysis is abandoned (stopped, or out of memory) the walk
  // skips cards, and nothing it makes is used.
  if (!ctx.memory.Ok()) return {};
  if (fork.next >= fork.tasks.size() || fork.tasks[fork.next].card != card) {
    ctx.reports.Report("Subtree out of order");
    ctx.memory.SetOk(false);
    return {};
  }
  return std::exchange(fork.tasks[fork.next++].result, Found{});
}

// Bounds at a defender's choice. Below a declarer's card other than his
// first, the lines of the cards tried before are known (`known`, holding no
// line that covers another): a strategy of this card whose every completion
// is bettered by one of them (at least as many tricks on every layout, more
// on one) is dropped at the union above, and drops nothing there. Where the
// lists of all the defender's cards are at hand, a bound on those
// completions is cheap: a join takes the smaller value of its two parts, and
// an exchange of equivalent cards the smaller of a layout's and its image's,
// so no completion of a strategy exceeds what the same steps make of it
// with every other list replaced by its largest value on each layout. Such
// a strategy, and every join made of it, can go before the crosses; so can
// every strategy at most as good as one of them, which the crosses would
// drop for it or lose beside it. What is not so bounded meets the same
// strategies in the same order, so the crosses keep every other strategy
// where they kept it, and the union above finds the list it would have
// found. Where a card's list loses every strategy, no completion is left:
// the union above would have dropped the whole list.
// `known` holds a line.
bool BoundsPay(const AnalysisContext& ctx, const Found* known) {
  if (!known->antichain) return false;
  if (ctx.play.trickCount != 1 || TrickPosition(ctx) != 1) return false;
  std::uint64_t lines = 0;
  for (const Strategy* s = known->list; s && lines <= ctx.boundAgainstAtMost; s = s->next) ++lines;
  if (lines > ctx.boundAgainstAtMost) return false;
  // The first walk of a shared-out search only notes the subtrees.
  return !(ctx.fork && ctx.fork->collecting);
}

struct DefenceStep {
  char card;
  char previous;  // not '-': the card is equivalent to this one and takes its results
  Found found;    // otherwise the card's strategies
};

// The bounds of the strategies of every card's list.
class DefenceBounds {
 public:
  DefenceBounds(AnalysisContext& ctx, std::vector<DefenceStep>& steps)
      : ctx_(ctx), steps_(steps), bytes_(static_cast<std::size_t>(PackedValueBytes(ctx))), bounds_(ctx.combine.home) {}

  // False when the bounds cannot be had from packed values alone. May throw
  // std::bad_alloc (the guard down) when the scratch cannot grow.
  bool Make() {
    std::vector<std::vector<std::uint8_t>> reach(steps_.size());
    for (std::size_t j = 0; j < steps_.size(); ++j) {
      const DefenceStep& step = steps_[j];
      if (step.previous != '-') {
        std::vector<std::uint8_t> probe(bytes_, kAbsent);
        if (!ExchangeValueLanes(ctx_, probe.data(), step.card, step.previous)) return false;
      } else if (step.found.list) {
        reach[j].resize(bytes_);
        if (!ListMaxima(ctx_, step.found.list, reach[j].data())) return false;
        ExchangeAfter(j, reach[j].data());
      }
    }
    all_.assign(bytes_, kAbsent);
    for (const auto& r : reach)
      if (!r.empty()) LowerValues(all_.data(), r.data(), static_cast<int>(bytes_));
    for (std::size_t j = 0; j < steps_.size(); ++j) {
      if (reach[j].empty()) continue;
      std::vector<std::uint8_t> others(bytes_, kAbsent);
      for (std::size_t k = 0; k < steps_.size(); ++k)
        if (k != j && !reach[k].empty()) LowerValues(others.data(), reach[k].data(), static_cast<int>(bytes_));
      for (const Strategy* s = steps_[j].found.list; s; s = s->next) {
        const std::size_t at = bounds_.size();
        bounds_.resize(at + bytes_);
        std::uint8_t* bound = bounds_.data() + at;
        std::copy_n(s->values, bytes_, bound);
        ExchangeAfter(j, bound);
        LowerValues(bound, others.data(), static_cast<int>(bytes_));
        int sum = 0;
        for (std::size_t m = 0; m < bytes_; ++m) sum += bound[m] == kAbsent ? 0 : bound[m];
        least_ = std::min(least_, sum);
      }
    }
    return true;
  }

  // Every completion covers what the lists together cover; false when the
  // known lines cover other layouts, or cannot be asked.
  bool Ask(StrategyList known) {
    KnownLines& lines = ctx_.combine.knownLines;
    return lines.Index(ctx_, known, least_, ctx_.combine.Pool(ctx_.threads)) && lines.SameCover(all_.data());
  }

  // Drops the bounded strategies; false when some card's list has none
  // left.
  bool Drop() {
    const KnownLines& lines = ctx_.combine.knownLines;
    if (lines.Lines() == 0) return true;
    const std::uint8_t* bound = bounds_.data();
    for (DefenceStep& step : steps_) {
      if (step.previous != '-' || !step.found.list) continue;
      const int dropped = RemoveStrategiesIf(ctx_, step.found.list, [&](const Strategy&) {
        const bool bettered = lines.Betters(bound, ctx_.combine.knownQuery);
        bound += bytes_;
        return bettered;
      });
      ctx_.boundedStrategies += static_cast<std::uint64_t>(dropped);
      if (!step.found.list) {
        ++ctx_.boundedLists;
        return false;
      }
    }
    return true;
  }

 private:
  // The exchanges of the steps after step j, made on packed values.
  void ExchangeAfter(std::size_t j, std::uint8_t* values) const {
    for (std::size_t k = j + 1; k < steps_.size(); ++k)
      if (steps_[k].previous != '-') ExchangeValueLanes(ctx_, values, steps_[k].card, steps_[k].previous);
  }

  AnalysisContext& ctx_;
  std::vector<DefenceStep>& steps_;
  std::size_t bytes_;
  std::vector<std::uint8_t> all_;     // what the lists together cover
  // One per strategy of the lists, in their order (room charged to the
  // budget: the lists may be long).
  mem::ScratchVector<std::uint8_t> bounds_;
  int least_ = std::numeric_limits<int>::max();  // the smallest sum of a bound
};

// The best-lines search's bounds, at the first trick's defender choice (the
// second card). Below declarer's lead every line of the analysis is a join of
// one strategy of each of the defender's cards' lists, made in the steps'
// order with the exchanges of the equivalent cards between, and the union of
// the leads above changes no value. As with DefenceBounds, no line that a
// strategy of step j still becomes takes more on any layout than its values
// after the exchanges of the later steps, lowered to every other list's
// largest value on that layout; and no line that a join of the steps up to t
// becomes takes more than its values after the later exchanges, lowered to
// the largest values of the lists after t. A line at most the bound on every
// layout has at most the bound's weight at every goal and at most its
// expected tricks.
//
// The invariant: a strategy goes only when a line of the floor's beaters
// beats (by the goals) every line at most its bound (BeatsEveryLineBelow),
// or, where belowFloorGoes, when its bound reaches no element of the floor
// (BestFloor), which only lines of the analysis raise, so that the floor
// stays at most each best. A line that a beater beats is beaten by the
// plain search's line covering that beater too, so it is no maximal line of
// the plain search; one that reaches no element of the floor ties no best.
// What stays keeps its order: the crosses and unions keep a join in the
// place they kept it, since what was dropped beside it could only cover
// joins that go too (a join covered by another is at most its bound, and
// both rules drop whatever is at most a bound they drop), and those are
// dropped after each step in turn. So every maximal line of the plain
// search (with the first rule alone), or every one that ties a best, and
// every line that beats one of them, is found where the plain search found
// it; the lines kept that some line gone beats fall short of the floor.
class FloorBounds {
 public:
  FloorBounds(AnalysisContext& ctx, std::vector<DefenceStep>& steps)
      : ctx_(ctx), steps_(steps), bytes_(static_cast<std::size_t>(PackedValueBytes(ctx))), test_(ctx),
        bound_(bytes_) {}

  // The lists' largest values, and those of every step's later lists; false
  // when packed values cannot give them.
  bool Make() {
    const std::size_t n = steps_.size();
    reach_.assign(n, {});
    for (std::size_t j = 0; j < n; ++j) {
      const DefenceStep& step = steps_[j];
      if (step.previous != '-') {
        std::vector<std::uint8_t> probe(bytes_, kAbsent);
        if (!ExchangeValueLanes(ctx_, probe.data(), step.card, step.previous)) return false;
      } else if (step.found.list) {
        reach_[j].resize(bytes_);
        if (!ListMaxima(ctx_, step.found.list, reach_[j].data())) return false;
        ExchangeAfter(j, reach_[j].data());
      }
    }
    after_.assign(n, std::vector<std::uint8_t>(bytes_, kAbsent));
    for (std::size_t t = n; t-- > 1;) {
      after_[t - 1] = after_[t];
      if (!reach_[t].empty()) LowerValues(after_[t - 1].data(), reach_[t].data(), static_cast<int>(bytes_));
    }
    return true;
  }

  // Drops the strategies of every list that the rules drop; false when a
  // list is left with none, and so no line of this choice is wanted.
  bool Drop() {
    std::vector<std::uint8_t> before(bytes_, kAbsent);  // the lists before step j
    for (std::size_t j = 0; j < steps_.size(); ++j) {
      DefenceStep& step = steps_[j];
      if (step.previous != '-' || !step.found.list) continue;
      std::vector<std::uint8_t> others = before;
      LowerValues(others.data(), after_[j].data(), static_cast<int>(bytes_));
      if (!DropBelow(step.found.list, j, others.data())) return false;
      LowerValues(before.data(), reach_[j].data(), static_cast<int>(bytes_));
    }
    return true;
  }

  // Drops the joins of the steps up to t that the rules drop; false when
  // none is left.
  bool DropJoins(Found& acc, std::size_t t) {
    if (!acc.list) return true;
    return DropBelow(acc.list, t, after_[t].data());
  }

 private:
  void ExchangeAfter(std::size_t j, std::uint8_t* values) const {
    for (std::size_t k = j + 1; k < steps_.size(); ++k)
      if (steps_[k].previous != '-') ExchangeValueLanes(ctx_, values, steps_[k].card, steps_[k].previous);
  }

  // A strategy whose values are not all trick counts stays.
  bool DropBelow(StrategyList& list, std::size_t j, const std::uint8_t* others) {
    const BestFloor& floor = *ctx_.bestFloor;
    const bool belowGoes = ctx_.belowFloorGoes;
    const int dropped = RemoveStrategiesIf(ctx_, list, [&](const Strategy& s) {
      if (!s.packedClean) return false;
      std::copy_n(s.values, bytes_, bound_.data());
      ExchangeAfter(j, bound_.data());
      LowerValues(bound_.data(), others, static_cast<int>(bytes_));
      return (belowGoes && !test_.Reaches(bound_.data(), floor)) || test_.Beaten(bound_.data(), floor);
    });
    ctx_.boundedStrategies += static_cast<std::uint64_t>(dropped);
    if (list) return true;
    ++ctx_.boundedLists;
    return false;
  }

  AnalysisContext& ctx_;
  std::vector<DefenceStep>& steps_;
  std::size_t bytes_;
  FloorTest test_;
  std::vector<std::vector<std::uint8_t>> reach_;  // per step: its list's largest values, after the later exchanges
  std::vector<std::vector<std::uint8_t>> after_;  // per step: the lower of reach_ of the steps after it
  std::vector<std::uint8_t> bound_;
};

// The floor's bounds apply at the first trick's defender choice, in the
// best-lines search.
bool AtFloor(const AnalysisContext& ctx) {
  if (!ctx.bestFloor || ctx.play.trickCount != 1 || TrickPosition(ctx) != 1) return false;
  return !(ctx.fork && ctx.fork->collecting);
}

void ReleaseSteps(AnalysisContext& ctx, std::vector<DefenceStep>& steps) {
  for (DefenceStep& step : steps) ReleaseStrategyList(ctx, step.found.list);
}

// DefenderChoices with the lists of all the defender's cards found first,
// then bounded against the known lines (where given) and the best-lines
// search's floor (where set), then crossed in the same order.
Found BoundedDefenderChoices(AnalysisContext& ctx, LayoutList layouts, StrategyList known) {
  const Seat defender = SeatToPlay(ctx);
  std::vector<DefenceStep> steps;
  char previous = '-';
  char card = '-';
  while (ctx.memory.Ok() && NextDefenderCandidate(ctx, card)) {
    if (EquivalentToPrevious(ctx, card, previous)) {
      steps.push_back({card, previous, {}});
    } else {
      LayoutList holding = LayoutsWithCard(ctx, layouts, defender, card);
      if (holding) steps.push_back({card, '-', DefenderPlays(ctx, card, holding)});
    }
    previous = card;
  }
  if (VoidPossible(ctx)) {
    LayoutList out = LayoutsWithFewer(ctx, layouts, defender, TrickCount(ctx));
    if (out) steps.push_back({'-', '-', DefenderPlays(ctx, '-', out)});
  }
  std::uint64_t strategies = 0;
  for (const DefenceStep& step : steps) strategies += ListLength(step.found.list);
  try {
    DefenceBounds bounds(ctx, steps);
    if (known && ctx.memory.Ok() && strategies >= ctx.boundListsFrom && bounds.Make() && bounds.Ask(known) &&
        !bounds.Drop()) {
      ctx.combine.knownLines.Clear();
      ReleaseSteps(ctx, steps);
      return {};
    }
  } catch (const std::bad_alloc&) {
    // The scratch could not grow (the guard is down).
  }
  ctx.combine.knownLines.Clear();
  std::optional<FloorBounds> floor;
  if (AtFloor(ctx) && ctx.memory.Ok()) {
    try {
      floor.emplace(ctx, steps);
      if (!floor->Make()) {
        floor.reset();
      } else if (!floor->Drop()) {
        ReleaseSteps(ctx, steps);
        return {};
      } else {
        floor->Make();  // the maxima of what is left
      }
    } catch (const std::bad_alloc&) {
      floor.reset();  // the search goes on without them
    }
  }
  Found acc;
  for (std::size_t t = 0; t < steps.size(); ++t) {
    if (!ctx.memory.Ok()) break;
    DefenceStep& step = steps[t];
    if (step.previous != '-')
      ExchangeStep(ctx, acc, step.card, step.previous);
    else
      CrossStep(ctx, acc, std::exchange(step.found, Found{}));
    if (floor && ctx.memory.Ok() && !floor->DropJoins(acc, t)) break;
  }
  ReleaseSteps(ctx, steps);
  return acc;
}

// A context for one thread's subtrees: the deal and the layouts of the
// analysis, its own memory drawing on `shared` (and on the analysis's whole
// limit, if any), reports kept for the caller.
std::unique_ptr<AnalysisContext> SubtreeContext(const AnalysisContext& ctx, mem::SharedLimit& shared,
                                                std::vector<std::string>& messages) {
  auto child = std::make_unique<AnalysisContext>();
  child->memory.DrawOn(shared);
  child->memory.AlsoDrawOn(ctx.memory.AlsoDrawsOn());
  child->memory.SetStopFlag(ctx.memory.StopFlag());
  child->reports.SetHook([&messages](std::string_view message) { messages.emplace_back(message); });
  child->parallelFrom = ctx.parallelFrom;
  child->leadersPerGoal = ctx.leadersPerGoal;
  child->markWords = ctx.markWords;
  child->keptScratch = ctx.keptScratch;
  child->smallCardLimit = ctx.smallCardLimit;
  child->entries = ctx.entries;
  child->masks = ctx.masks;
  child->weights = ctx.weights;
  child->conditions = ctx.conditions;
  child->searchImpossibleLayouts = ctx.searchImpossibleLayouts;
  child->special = ctx.special;
  child->forcedPath = ctx.forcedPath;
  child->plainForcedSearch = ctx.plainForcedSearch;
  return child;
}

void SearchSubtree(AnalysisContext& child, SubtreeTask& task) {
  for (int seat = 0; seat < 5; ++seat) child.hands[seat] = task.hands[seat];
  child.play = task.play;
  LayoutList layouts = CopyLayoutList(child, task.layouts);
  if (!layouts) return;  // out of memory: the guard is down
  task.result = DefenderPlays(child, task.card, layouts);
}

enum class Searched { kAll, kShort, kRefused };

// Searches every task side by side; when all are found their results, and
// the memory holding them, become the caller's. When the budget fell short
// in any (or the analysis was stopped), or the system refused a request,
// every result goes back where it was made and nothing is the caller's.
Searched SearchSubtrees(AnalysisContext& ctx, SubtreeFork& fork) {
  WorkerPool* pool = ctx.combine.Pool(ctx.threads);
  const auto workers = static_cast<std::size_t>(pool ? pool->Threads() : 1);
  mem::SharedLimit shared(ctx.memory.FreeMemory());
  std::vector<std::unique_ptr<AnalysisContext>> children(workers);
  std::vector<std::vector<std::string>> messages(workers);
  bool refused = false;
  try {
    RunItems(pool, static_cast<int>(fork.tasks.size()), &ctx.memory, [&](int worker, int item) {
      // The subtrees' products are small beside those made of their results,
      // whose progress the analysis shows.
      auto& child = children[static_cast<std::size_t>(worker)];
      if (!child) child = SubtreeContext(ctx, shared, messages[static_cast<std::size_t>(worker)]);
      SubtreeTask& task = fork.tasks[static_cast<std::size_t>(item)];
      task.worker = worker;
      SearchSubtree(*child, task);
    });
  } catch (const std::bad_alloc&) {
    // The system refused a request; the frames it unwound held blocks out of
    // reach, which go back to the system with that thread's context.
    refused = true;
  }
  ctx.memory.NotePeak(ctx.memory.Used() + shared.Peak());
  bool failed = refused;
  for (const auto& child : children) {
    if (!child) continue;
    if (!child->memory.Ok()) failed = true;
    if (child->memory.SystemRefused()) refused = true;
  }
  for (std::size_t w = 0; w < workers; ++w)
    for (const std::string& message : messages[w]) ctx.reports.Report(message);
  if (failed) {
    for (SubtreeTask& task : fork.tasks)
      if (task.result.list) ReleaseStrategyList(*children[static_cast<std::size_t>(task.worker)], task.result.list);
    return refused ? Searched::kRefused : Searched::kShort;
  }
  for (const auto& child : children) {
    if (!child) continue;
    child->combine.ReleaseCapacity();
    DisposeSpareNodes(*child);
    ctx.combine.joins += child->combine.joins;
    ctx.memory.Adopt(child->memory);
  }
  return Searched::kAll;
}

void ReleaseSubtrees(AnalysisContext& ctx, SubtreeFork& fork) {
  for (SubtreeTask& task : fork.tasks) {
    ReleaseLayoutList(ctx, task.layouts);
    ReleaseStrategyList(ctx, task.result.list);
  }
}

// The shared-out search; false (with nothing left held) when it does not
// apply, or the budget fell short with the subtrees side by side, where the
// plain search, holding less at a time, may not.
bool SharedOutDeclarerChoices(AnalysisContext& ctx, LayoutList layouts, Found& found) {
  SubtreeFork fork;
  struct Detach {
    AnalysisContext& ctx;
    SubtreeFork& fork;
    ~Detach() {
      ReleaseSubtrees(ctx, fork);
      ctx.fork = nullptr;
    }
  } detach{ctx, fork};
  ctx.fork = &fork;
  Found walked = DeclarerChoices(ctx, layouts);
  ReleaseStrategyList(ctx, walked.list);
  if (fork.tasks.size() < 2 || !ctx.memory.Ok()) return false;
  const Searched searched = SearchSubtrees(ctx, fork);
  for (SubtreeTask& task : fork.tasks) ReleaseLayoutList(ctx, task.layouts);
  if (searched == Searched::kRefused) {
    // The plain search would meet the system's refusal too, and without the
    // reserve a refusal may have used up: the combination is too large.
    ctx.memory.SetOk(false);
    return true;
  }
  if (searched == Searched::kShort) return ctx.memory.Stopped();
  // From here on the search holds what the plain one holds, but for the
  // results not yet combined (the subtrees below the first trick, small
  // beside the lists made of them): where memory runs out now it would run
  // out for the plain search too, all but always, and searching again would
  // only put off the message.
  fork.collecting = false;
  found = DeclarerChoices(ctx, layouts);
  return true;
}

// Every thread's context maps room of its own (and every thread its stack):
// under a limit of the process's address space not far above the budget,
// that room would come out of what the search itself may map.
bool RoomToShareOut(const AnalysisContext& ctx) {
  constexpr std::size_t kRoomPerThread = std::size_t{64} << 20;
  const std::size_t limit = AddressSpaceLimit();
  const std::size_t beyond = limit > ctx.memory.Limit() ? limit - ctx.memory.Limit() : 0;
  return beyond / kRoomPerThread >= static_cast<std::size_t>(ctx.threads);
}

}  // namespace

StrategyList DeclarerNode(AnalysisContext& ctx, LayoutList layouts) {
  if (ctx.threads > 1 && !ctx.fork && RoomToShareOut(ctx)) {
    Found found;
    if (SharedOutDeclarerChoices(ctx, layouts, found)) return found.list;
    if (ctx.memory.Stopped()) return nullptr;
    // Whatever the shared-out search held is back: the guard goes up again.
    ctx.memory.Check();
  }
  return DeclarerChoices(ctx, layouts).list;
}

StrategyList TryDeclarerCard(AnalysisContext& ctx, char card, LayoutList layouts) {
  return DeclarerPlays(ctx, card, layouts).list;
}

StrategyList DefenderNode(AnalysisContext& ctx, LayoutList layouts) { return DefenderChoices(ctx, layouts).list; }

StrategyList TryDefenderCard(AnalysisContext& ctx, char card, LayoutList& layouts) {
  return DefenderPlays(ctx, card, layouts).list;
}
