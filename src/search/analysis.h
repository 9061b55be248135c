// One analysis as a value: the problem that goes in, the result that comes
// out, and the working state in between. The working state lives in a
// context that the caller owns and passes down, so that several analyses can
// run side by side, each in its own context.
#pragma once

#include <cstdint>
#include <string>

#include "cards/cards.h"
#include "scoring/contract.h"
#include "search/end_position.h"
#include "strategy/best_lines.h"
#include "strategy/combine.h"
#include "strategy/results.h"
#include "strategy/strategy_context.h"

struct SubtreeFork;
struct ForcedPath;

// Where the standard analysis builds only the lines that can still be best
// (the best-lines search, search.cpp) instead of every undominated line. Its
// results are the same, but its quick first pass and its bounds cost more
// than they save on most combinations, so by default it answers only where
// every line does not fit in the budget.
enum class BestLines { kNever, kWhereAllDoNotFit, kAlways };

struct AnalysisContext : StrategyContext {
  BestLines bestLines = BestLines::kWhereAllDoNotFit;
  CombineScratch combine;
  // Set while the search shares the subtrees of its first trick out over
  // the threads (search.cpp); null otherwise.
  SubtreeFork* fork = nullptr;
  // Set for an analysis restricted to a path of the play (search/choices.h):
  // the cards the search plays there; null for the whole analysis.
  const ForcedPath* forcedPath = nullptr;
  // Searches a restricted path without its shortcuts (ForcedDefence's
  // sharing of results and best totals): only to test them against.
  bool plainForcedSearch = false;
  // Told of the progress of every cross product; none for a silent search.
  CrossProgress* progress = nullptr;
  // The end-position count's working hands: a count that finds neither
  // defender void reports it and goes on with the hands of the count before.
  EndPositionHands endPosition;
  // Below declarer's later first-trick cards the strategies are bounded
  // against the lines of the cards before (search.cpp) where those hold at
  // most this many lines (0: never); beyond it the test costs more than it
  // saves. The result does not depend on it.
  std::uint64_t boundAgainstAtMost = 16384;
  // ... and where the lists of the defender's cards hold at least this many
  // strategies together: the crosses of shorter ones cost less than the test.
  std::uint64_t boundListsFrom = 512;
  // What the bounds dropped: strategies, and lists of a card left with none.
  std::uint64_t boundedStrategies = 0;
  std::uint64_t boundedLists = 0;
  // The best-lines search (search.cpp): while set, the first trick's
  // defender choices drop the strategies that cannot reach this floor, and
  // the lines of each lead raise it.
  BestFloor* bestFloor = nullptr;
  // Whether it also drops what can reach no element of the floor, and not
  // only what a line of the floor's beats whatever it becomes: the lines
  // left then keep every letter, but the sure count rests on lines best
  // nowhere, which may be gone (on the scans it never was; the benchmark's
  // --best-lines always measures it). Without it every maximal line is
  // kept, and every result is the plain search's.
  bool belowFloorGoes = false;
  // Its quick first pass: while above 0, every list is cut down to the
  // strategies that lead at some goal, this many a goal (KeepLeaders).
  int leadersPerGoal = 0;
  LeaderScratch leaders;
};

enum class Scoring { kStandard, kMatchpoint, kImp };

struct Problem {
  Holding north, south;
  int knownWest = 0, knownEast = 0;
  LayoutConditions conditions;  // none: every layout possible
  EntryLimits entries;          // unlimited: every lead possible
  Scoring scoring = Scoring::kStandard;
  Contract contract;     // the IMP analysis only
  int tricksNeeded = 1;  // the IMP analysis only
};

struct AnalysisResult {
  AnalysisResult() = default;
  AnalysisResult(AnalysisResult&& other) noexcept;
  AnalysisResult& operator=(AnalysisResult&& other) noexcept;
  AnalysisResult(const AnalysisResult&) = delete;
  AnalysisResult& operator=(const AnalysisResult&) = delete;
  // Gives the lines back if ReleaseResult did not (a dialog left by an
  // exception, say).
  ~AnalysisResult();

  // The evaluated lines, from the memory of `owner`, until ReleaseResult.
  StrategyList lines = nullptr;
  AnalysisContext* owner = nullptr;
  BestTotalsArray best{};
  LineTableArray lineTable{};
  GoalLinesArray goalLines{};
  std::string specialBest;
  // False when the memory ran out (the combination is too large) or the
  // context's stop flag was raised (`stopped`): nothing but `lines` (to be
  // released) is filled.
  bool complete = false;
  bool stopped = false;
  // The lines are the best-lines search's: every line did not fit.
  bool bestLinesOnly = false;
  // A matchpoint or IMP analysis whose lines did not all fit: the results
  // are the standard analysis's best lines, without the comparison.
  bool comparisonLeftOut = false;
  int strategiesFound = 0;  // by the search, before the evaluation
  std::uint64_t joins = 0;  // made by the cross products of the search
};

// Told where an analysis stands; the interactive program draws it.
class AnalysisObserver {
 public:
  virtual ~AnalysisObserver() = default;
  // The deal is set up and the search is about to start.
  virtual void DealReady(const AnalysisContext& ctx) = 0;
};

// The line the results and the record give where the matchpoint or IMP
// comparison was left out (comparisonLeftOut); empty otherwise.
std::string ComparisonLeftOutNote(const Problem& problem, const AnalysisResult& result);

// Why the problem's layout conditions cannot be met, or empty.
std::string ConditionsProblem(const Problem& problem);

// Sets up the deal and the layouts, searches every line of play and
// evaluates the lines for the problem's scoring. The conditions must be
// possible (ConditionsProblem).
AnalysisResult RunAnalysis(AnalysisContext& ctx, const Problem& problem,
                           AnalysisObserver* observer = nullptr);
// Everything the result holds goes back; the memory guard is re-armed.
void ReleaseResult(AnalysisContext& ctx, AnalysisResult& result);
