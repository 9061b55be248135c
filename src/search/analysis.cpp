#include "search/analysis.h"

#include <new>
#include <string>
#include <utility>

#include "layouts/layout_list.h"
#include "layouts/masks.h"
#include "search/search.h"
#include "strategy/combine.h"
#include "strategy/known_lines.h"
#include "cards/play.h"
#include "strategy/evaluate.h"
#include "strategy/payoff.h"

namespace {

void SetScoring(AnalysisContext& ctx, const Problem& problem) {
  switch (problem.scoring) {
    case Scoring::kStandard: SetStandardMode(ctx); break;
    case Scoring::kMatchpoint: SetMatchpointMode(ctx); break;
    case Scoring::kImp: SetImpMode(ctx, problem.contract, problem.tricksNeeded); break;
  }
}

// What the analysis held goes back; the guard stays as it is.
void ReleaseWorkingState(AnalysisContext& ctx, AnalysisResult& result) {
  ReleaseStrategyList(ctx, result.lines);
  ctx.combine.ReleaseCapacity();
  DisposeSpareNodes(ctx);  // and the slabs left empty
}

// The best-lines search: a quick first pass whose lists keep only their
// leaders finds real lines, the floor's beaters; the search then drops what
// one of them beats whatever it becomes, and where belowFloorGoes what
// cannot reach the floor, which each lead's lines raise as it goes
// (search.cpp).
constexpr int kLeadersPerGoal = 4;

void SearchBestLines(AnalysisContext& ctx, LayoutList layouts, AnalysisResult& result) {
  BestFloor floor;
  struct Restore {
    AnalysisContext& ctx;
    ~Restore() {
      ctx.leadersPerGoal = 0;
      ctx.bestFloor = nullptr;
    }
  } restore{ctx};
  ctx.leadersPerGoal = kLeadersPerGoal;
  StrategyList first = DeclarerNode(ctx, layouts);
  ctx.leadersPerGoal = 0;
  if (ctx.memory.Ok()) SetBeaters(ctx, first, floor);
  ReleaseStrategyList(ctx, first);
  if (!ctx.memory.Ok()) return;
  ctx.bestFloor = &floor;
  result.lines = DeclarerNode(ctx, layouts);
  result.bestLinesOnly = true;
  if (!ctx.memory.Ok()) return;
  // A line kept beside one that went below the floor may be unbeaten here,
  // though the plain search's lines beat it; it falls short of the floor
  // (the line beating it would have reached it), so it goes now: the
  // unbeaten lines left are the plain search's that reach the floor
  // somewhere.
  if (!ctx.belowFloorGoes) return;
  const FloorTest test(ctx);
  RemoveStrategiesIf(ctx, result.lines,
                     [&](const Strategy& s) { return s.packedClean && !test.Reaches(s.values, floor); });
}

void Evaluate(AnalysisContext& ctx, AnalysisResult& result) {
  EvaluateStrategies(ctx, result.lines, result.best, result.lineTable, result.goalLines,
                     result.specialBest);
  result.stopped = ctx.memory.Stopped();
  result.complete = ctx.memory.Ok() && result.lines != nullptr;
}

// `layouts` is the caller's, so that it goes back whatever happens.
void Analyse(AnalysisContext& ctx, const Problem& problem, AnalysisObserver* observer,
             LayoutList& layouts, AnalysisResult& result) {
  ctx.memory.Check();
  SetUpDeal(ctx, problem.north, problem.south, problem.knownWest, problem.knownEast);
  SetLayoutConditions(ctx, problem.conditions);
  ctx.entries = problem.entries;
  layouts = AllLayouts(ctx);
  if (observer) observer->DealReady(ctx);
  // Only the first trick is echoed (where the context has an echo at all):
  // the cards flicker by while the search runs.
  SetEchoDepth(ctx, 1);
  const std::uint64_t joinsBefore = ctx.combine.joins;
  const bool standard = problem.scoring == Scoring::kStandard;
  if (!standard || ctx.bestLines != BestLines::kAlways) {
    result.lines = DeclarerNode(ctx, layouts);
    ReleaseLayoutList(ctx, layouts);
    result.strategiesFound = CountStrategies(result.lines);
    result.joins = ctx.combine.joins - joinsBefore;
    SetScoring(ctx, problem);
    Evaluate(ctx, result);
    if (result.complete || result.stopped || ctx.bestLines == BestLines::kNever) return;
    // Every line did not fit: all of it goes back, and the best lines are
    // searched for in the room it held.
    ReleaseWorkingState(ctx, result);
    ctx.memory.Check();
    result.best.fill(0);
    result.lineTable.fill(nullptr);
    for (std::string& text : result.goalLines) text.clear();
    result.specialBest.clear();
    layouts = AllLayouts(ctx);
  }
  SearchBestLines(ctx, layouts, result);
  ReleaseLayoutList(ctx, layouts);
  result.strategiesFound = CountStrategies(result.lines);
  result.joins = ctx.combine.joins - joinsBefore;
  // The matchpoint and IMP comparisons need every line.
  SetStandardMode(ctx);
  result.comparisonLeftOut = !standard;
  Evaluate(ctx, result);
}

}  // namespace

AnalysisResult::AnalysisResult(AnalysisResult&& other) noexcept { *this = std::move(other); }

AnalysisResult& AnalysisResult::operator=(AnalysisResult&& other) noexcept {
  if (this == &other) return *this;
  if (owner) ReleaseStrategyList(*owner, lines);
  lines = std::exchange(other.lines, nullptr);
  owner = std::exchange(other.owner, nullptr);
  best = other.best;
  lineTable = other.lineTable;
  goalLines = std::move(other.goalLines);
  specialBest = std::move(other.specialBest);
  complete = other.complete;
  stopped = other.stopped;
  bestLinesOnly = other.bestLinesOnly;
  comparisonLeftOut = other.comparisonLeftOut;
  strategiesFound = other.strategiesFound;
  joins = other.joins;
  return *this;
}

AnalysisResult::~AnalysisResult() {
  if (owner) ReleaseStrategyList(*owner, lines);
}

AnalysisResult RunAnalysis(AnalysisContext& ctx, const Problem& problem,
                           AnalysisObserver* observer) {
  AnalysisResult result;
  result.owner = &ctx;
  LayoutList layouts = nullptr;
  try {
    Analyse(ctx, problem, observer, layouts, result);
  } catch (const std::bad_alloc&) {
    // The system refused memory the budget would have granted (a limit of
    // the process below the budget): the combination is too large all the
    // same. The combinations catch their own, so this comes from elsewhere
    // (the evaluation, say); the budget gives its slabs back when the
    // context ends, should a block have been in other hands.
    ctx.memory.SetOk(false);
    ctx.memory.MarkHeldOutOfReach();
    ReleaseLayoutList(ctx, layouts);
    ReleaseWorkingState(ctx, result);
    AnalysisResult incomplete;
    incomplete.owner = &ctx;
    return incomplete;
  }
  return result;
}

std::string ComparisonLeftOutNote(const Problem& problem, const AnalysisResult& result) {
  if (!result.comparisonLeftOut) return "";
  return std::string("The ") + (problem.scoring == Scoring::kImp ? "IMP" : "matchpoint") +
         " comparison needs every line: left out for lack of memory.";
}

std::string ConditionsProblem(const Problem& problem) {
  return LayoutConditionsProblem(problem.north, problem.south, problem.knownWest, problem.knownEast,
                                 problem.conditions);
}

void ReleaseResult(AnalysisContext& ctx, AnalysisResult& result) {
  ReleaseWorkingState(ctx, result);
  ctx.memory.Check();
  result = AnalysisResult{};
}
