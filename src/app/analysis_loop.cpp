#include "app/analysis_loop.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "app/errors.h"
#include "app/menu.h"
#include "cards/cards.h"
#include "cards/deal.h"
#include "cards/play.h"
#include "layouts/layout_list.h"
#include "platform/console.h"
#include "platform/text_output.h"
#include "scoring/contract.h"
#include "search/search.h"
#include "strategy/evaluate.h"
#include "strategy/results.h"
#include "strategy/payoff.h"
#include "strategy/strategy.h"
#include "strategy/tables.h"
#include "ui/analysis_file.h"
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
  Contract contract;
  std::uint8_t tricksNeeded = 1;
};

void WriteContractSummary(const Entered& e) {
  con::WriteLn("Contract: " + ContractText(e.contract));
  con::WriteLn("Tricks needed: " + IntToStr(e.tricksNeeded));
}

void WriteHands(const Entered& e) {
  con::WriteLn("North: " + e.north);
  con::WriteLn("South: " + e.south);
}

// The contract dialogs of the IMP analysis; false when one was left with Esc.
bool EnterContract(Entered& e) {
  if (ChooseContract(e.contract.level, e.contract.denomination) != kKeyEnter) return false;
  if (ChooseDoubled(e.contract.doubled, e.contract.redoubled) != kKeyEnter) return false;
  if (ChooseYesNo("Vulnerable: ", e.contract.vulnerable) != kKeyEnter) return false;
  const int longest = static_cast<int>(std::max(e.north.size(), e.south.size()));
  const auto low = static_cast<std::uint8_t>(std::max(longest + e.contract.level - 7, 0));
  const auto high = static_cast<std::uint8_t>(e.contract.level + 6);
  if (ChooseTricksNeeded(e.tricksNeeded, low, high) != kKeyEnter) return false;
  con::ClrScr();
  WriteHands(e);
  WriteContractSummary(e);
  return true;
}

void SetEvaluationMode(const Entered& e) {
  if (AnalysisMode.matchpoint)
    SetMatchpointMode();
  else if (AnalysisMode.imp)
    SetImpMode(e.contract, e.tricksNeeded);
  else
    SetStandardMode();
}

void OfferToSave(const Entered& e, const BestTotalsArray& best, const LineTableArray& lines,
                 const GoalLinesArray& goalLines, const std::string& special) {
  con::ClrScr();
  WriteHands(e);
  if (AnalysisMode.imp) WriteContractSummary(e);
  con::WriteLn();
  if (ChooseYesNo("Save analysis to file: ", saveAnswer) == kKeyEnter && saveAnswer)
    AppendAnalysis(kAnalysisFileName, e.north + " - " + e.south, e.knownWest, e.knownEast, best,
                   lines, goalLines, special, e.contract, e.tricksNeeded);
}

void ReleaseAnalysis(StrategyList& result) {
  ReleaseStrategyList(result);
  DisposeSpareNodes();
  CheckMemory();
}

void ReportTooLarge(StrategyList& result) {
  ShowMessage("", "");
  con::WriteLn("Not enough memory for evaluating this");
  con::WriteLn("suit combination. You may try a");
  con::WriteLn("similar suit combination using more");
  con::WriteLn("sequential cards in each hand.");
  con::WriteLn();
  ReleaseAnalysis(result);
  con::Write("Press \"Enter\"");
  con::ReadLine();
}

void Analyse(const Entered& e) {
  ShowMessage("Quorvane is calculating ...", "you can stop this with \"ctrl-break\" only");
  SetUpDeal(e.north, e.south, e.knownWest, e.knownEast);
  LayoutList layouts = AllLayouts();
  DrawDeal();
  SetEchoDepth(1);
  AnalysisContext ctx;
  ConsoleCrossProgress progress;
  ctx.progress = &progress;
  StrategyList result = DeclarerNode(ctx, layouts);
  ReleaseLayoutList(layouts);
  SetEvaluationMode(e);
  BestTotalsArray best{};
  LineTableArray lines{};
  GoalLinesArray goalLines{};
  std::string special;
  EvaluateStrategies(result, best, lines, goalLines, special);
  if (!MemoryOk() || !result) {
    ReportTooLarge(result);
    return;
  }
  ConsoleOut screen;
  WriteResultsTable(screen, best, goalLines, special, kScreenLineWidth);
  SelectLine(lines);
  if (OutputOptions.writeEnabled) OfferToSave(e, best, lines, goalLines, special);
  ReleaseAnalysis(result);
}

}  // namespace

void RunAnalysisLoop() {
  con::Window(1, 1, 80, 25);
  con::ClrScr();
  con::GotoXY(1, 25);
  con::Write(" you can always go back with \"Esc\", or exit by pressing \"Esc\" a number of times");
  con::GotoXY(1, 1);
  con::WriteLn();
  con::Write(" Suit Combination");
  con::WriteLn();
  Entered e;
  for (;;) {
    if (!EnterCombination(e.north, e.south, e.knownWest, e.knownEast)) break;
    const bool ready = !AnalysisMode.imp || EnterContract(e);
    con::WriteLn();
    if (!ready) continue;
    Analyse(e);
  }
  con::Window(1, 1, 80, 25);
  con::ClrScr();
}
