/*
 * Runs the interactive analysis of suit combinations on the console. The loop fills one Entered
 * through the entry dialogs, and ProblemOf turns it into the Problem that the search, the
 * comparison note and the saved record all work from. Analyse then shows the results table, lets
 * the user walk through a line and may offer to save. Its result holds memory of the shared
 * context, so each way out of Analyse has to release it before the next combination is entered.
 */
#include "app/analysis_loop.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "cards/cards.h"
#include "cards/deal.h"
#include "cards/play.h"
#include "layouts/layout_list.h"
#include "platform/console.h"
#include "platform/text_output.h"
#include "scoring/contract.h"
#include "search/analysis.h"
#include "strategy/evaluate.h"
#include "strategy/results.h"
#include "strategy/payoff.h"
#include "strategy/strategy.h"
#include "strategy/tables.h"
#include "ui/analysis_file.h"
#include "ui/deal_diagram.h"
#include "ui/echo.h"
#include "ui/entry.h"
#include "ui/keys.h"
#include "ui/options.h"
#include "ui/progress.h"
#include "ui/walk.h"

namespace {

// What the user entered; carried from one combination to the next within one
// call of the loop.
struct Entered {
  Holding north, south;
  std::uint8_t knownWest = 0, knownEast = 0;
  LayoutConditions conditions;
  EntryLimits entries;
  Contract contract;
  std::uint8_t tricksNeeded = 1;
  Scoring scoring = Scoring::kStandard;
};

void WriteContractSummary(const Entered& e) {
  con::WriteLn("Contract: " + ContractText(e.contract));
  con::WriteLn("Tricks needed: " + IntToStr(e.tricksNeeded));
}

void WriteHands(const Entered& e) {
  con::WriteLn("North: " + e.north);
  con::WriteLn("South: " + e.south);
  WriteConditionsSummary(e.conditions, e.entries);
}

// The contract dialogs of the IMP analysis; false when one was left with Esc.
bool EnterContract(Entered& e) {
  if (ChooseContract(e.contract.level, e.contract.denomination) != kKeyEnter) return false;
  if (ChooseDoubled(e.contract.doubled, e.contract.redoubled) != kKeyEnter) return false;
  if (ChooseYesNo("Vulnerable: ", e.contract.vulnerable) != kKeyEnter) return false;
  const int longest = static_cast<int>(std::max(e.north.size(), e.south.size()));
  // The contract needs level + 6 tricks, and the 13 - longest cards outside the suit can win at
  // most one each; the rest must come from this suit. With level 4 and a longest holding of 5 that
  // gives 10 - 8 = 2 as low and 10 as high. The clamp to 0 comes before the cast, as a negative
  // value would wrap round in eight unsigned bits.
  const auto low = static_cast<std::uint8_t>(std::max(longest + e.contract.level - 7, 0));
  const auto high = static_cast<std::uint8_t>(e.contract.level + 6);
  if (ChooseTricksNeeded(e.tricksNeeded, low, high) != kKeyEnter) return false;
  con::ClrScr();
  WriteHands(e);
  WriteContractSummary(e);
  return true;
}

// A field added to Entered reaches the search and the saved record only when it is copied here
// too.
Problem ProblemOf(const Entered& e) {
  Problem problem;
  problem.north = e.north;
  problem.south = e.south;
  problem.knownWest = e.knownWest;
  problem.knownEast = e.knownEast;
  problem.conditions = e.conditions;
  problem.entries = e.entries;
  problem.scoring = e.scoring;
  problem.contract = e.contract;
  problem.tricksNeeded = e.tricksNeeded;
  return problem;
}

void OfferToSave(AnalysisContext& ctx, SaveSettings& settings, const Entered& e,
                 const AnalysisResult& result) {
  con::ClrScr();
  WriteHands(e);
  // Only IMP scoring runs the contract dialogs; otherwise the contract still has its defaults and
  // is not shown.
  if (e.scoring == Scoring::kImp) WriteContractSummary(e);
  con::WriteLn();
  if (ChooseYesNo("Save analysis to file: ", settings.saveAnswer) == kKeyEnter &&
      settings.saveAnswer)
    AppendAnalysis(ctx, settings, kAnalysisFileName, ProblemOf(e), result);
}

// A line of text in the columns left of the layout panel, broken between
// words where it is longer.
void WriteBesideThePanel(TextOut& out, const std::string& text) {
  constexpr std::size_t kWidth = 39;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t space = text.find(' ', at);
    const std::string word = text.substr(at, space == std::string::npos ? std::string::npos : space - at);
    at = space == std::string::npos ? text.size() : space + 1;
    // The 1 counts the joining blank: after 30 characters a word of 8 still fits (39), one of 9
    // starts a new line. A word longer than the width is not split but gets a line to itself.
    if (!line.empty() && line.size() + 1 + word.size() > kWidth) {
      out.WriteLn(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) out.WriteLn(line);
}

void ReportTooLarge(AnalysisContext& ctx, AnalysisResult& result) {
  ShowMessage("", "");
  con::WriteLn("Not enough memory for evaluating this");
  con::WriteLn("suit combination. You may try a");
  con::WriteLn("similar suit combination using more");
  con::WriteLn("sequential cards in each hand.");
  con::WriteLn();
  // The release is done here for Analyse, which returns straight afterwards and must not release
  // the result again.
  ReleaseResult(ctx, result);
  con::Write("Press \"Enter\"");
  con::ReadLine();
}

// The deal diagram goes up before the search starts.
class DrawDealWhenReady final : public AnalysisObserver {
 public:
  void DealReady(const AnalysisContext& ctx) override { DrawDeal(ctx); }
};

void Analyse(AnalysisContext& ctx, SaveSettings& settings, const Entered& e) {
  ShowMessage("Quorvane is calculating ...", "you can stop this with \"Ctrl+C\" only");
  DrawDealWhenReady drawDeal;
  // Ctrl+C stops the calculation and goes back to the entry, the hands kept.
  con::SetBreakStopsCalculation(true);
  ctx.memory.SetStopFlag(con::BreakFlag());
  AnalysisResult result = RunAnalysis(ctx, ProblemOf(e), &drawDeal);
  // The flag is taken away before the result is shown, so a later break cannot stop work outside
  // the search.
  ctx.memory.SetStopFlag(nullptr);
  con::SetBreakStopsCalculation(false);
  // Tested before the completeness, so that a stop by the user is not reported as a lack of
  // memory.
  if (result.stopped) {
    ReleaseResult(ctx, result);
    ClearDeal();
    ShowMessage("", "");
    return;
  }
  if (!result.complete) {
    ReportTooLarge(ctx, result);
    return;
  }
  ConsoleOut screen;
  WriteResultsTable(ctx, screen, result.best, result.goalLines, result.specialBest,
                    kScreenLineWidth);
  if (result.comparisonLeftOut) WriteBesideThePanel(screen, ComparisonLeftOutNote(ProblemOf(e), result));
  SelectLine(ctx, result);
  if (settings.options.writeEnabled) OfferToSave(ctx, settings, e, result);
  // Comes last because the table, the walk and the saved record all read the result.
  ReleaseResult(ctx, result);
}

}  // namespace

void RunAnalysisLoop(AnalysisContext& ctx, SaveSettings& settings, Scoring scoring) {
  con::Window(1, 1, 80, 25);
  con::ClrScr();
  con::GotoXY(1, 25);
  // The hint is 79 characters long, one less than the window's width, so it stays on the bottom
  // row.
  con::Write(" you can always go back with \"Esc\", or exit by pressing \"Esc\" a number of times");
  con::GotoXY(1, 1);
  con::WriteLn();
  con::Write(" Suit Combination");
  con::WriteLn();
  Entered e;
  e.scoring = scoring;
  // The cards of the first trick and the cross products' counters are shown
  // while the search runs.
  ConsoleEcho echo;
  ConsoleCrossProgress progress;
  ctx.echo = &echo;
  ctx.progress = &progress;
  for (;;) {
    if (!EnterCombination(e.north, e.south, e.knownWest, e.knownEast, e.conditions, e.entries))
      break;
    // Without IMP scoring the test is true at once and no contract dialog appears.
    const bool ready = scoring != Scoring::kImp || EnterContract(e);
    con::WriteLn();
    // Esc in a contract dialog leads back to the entry of the hands, not out of the loop.
    if (!ready) continue;
    Analyse(ctx, settings, e);
  }
  // Both pointers refer to locals of this function, so they must not outlive it in the context.
  ctx.echo = nullptr;
  ctx.progress = nullptr;
  con::Window(1, 1, 80, 25);
  con::ClrScr();
}
