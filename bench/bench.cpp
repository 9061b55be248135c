// Search benchmark: a fixed corpus of combinations from easy to the hardest
// the entry allows, through set-up, the search and the evaluation. For each
// it prints the unknown cards, the strategies found, the joins made (the
// search's signature: an optimisation that changes them changed the search),
// the wall time and the peak of the memory budget.
//
//   quorvane_bench [--quick] [--mode standard|mp|imp] [NORTH SOUTH]...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/errors.h"
#include "cards/cards.h"
#include "cards/deal.h"
#include "cards/play.h"
#include "layouts/layout_list.h"
#include "layouts/masks.h"
#include "platform/memory.h"
#include "search/search.h"
#include "strategy/combine.h"
#include "strategy/evaluate.h"
#include "strategy/results.h"
#include "strategy/payoff.h"

namespace {

struct Combination {
  const char* north;
  const char* south;
};

const Combination kCorpus[] = {
    {"AKQ2", "543"},       {"AQ", "T9876"},     {"AKJ9", "8765"},     {"AT9", "Q2"},
    {"A65432", "K"},       {"KJ2", "A43"},      {"AKT98", "432"},     {"Q98765432", "A"},
    {"AQT86", "972"},      {"A963", "KJ7"},     {"AJ8", "KT"},        {"AJ9", "K8"},
    {"KT8", "A9"},         {"AQ9", "JT"},       {"AQ64", "J97"},      {"Q963", "AJ7"},
    {"AQ93", "J86"},       {"AT63", "K92"},
};

struct Row {
  int unknown = 0;
  int strategies = 0;
  std::uint64_t joins = 0;
  double seconds = 0;
  std::size_t peakBytes = 0;
  int lines = 0;
};

enum class Mode { kStandard, kMatchpoint, kImp };

Row Analyse(const Combination& c, Mode mode) {
  Row row;
  mem::ResetPeak();
  const auto start = std::chrono::steady_clock::now();
  SetUpDeal(c.north, c.south, 0, 0);
  row.unknown = static_cast<int>(UnknownCards().size());
  LayoutList layouts = AllLayouts();
  SetEchoDepth(0);
  AnalysisContext ctx;
  StrategyList result = DeclarerNode(ctx, layouts);
  ReleaseLayoutList(layouts);
  row.strategies = CountStrategies(result);
  row.joins = ctx.combine.joins;
  switch (mode) {
    case Mode::kStandard: SetStandardMode(); break;
    case Mode::kMatchpoint: SetMatchpointMode(); break;
    case Mode::kImp: {
      Contract contract;
      contract.level = 4;
      contract.denomination = 3;
      const int longest = static_cast<int>(std::max(std::strlen(c.north), std::strlen(c.south)));
      SetImpMode(contract, std::max(1, longest - 1));
      break;
    }
  }
  BestTotalsArray best{};
  LineTableArray lines{};
  GoalLinesArray goalLines{};
  std::string special;
  EvaluateStrategies(result, best, lines, goalLines, special);
  for (Strategy* s : lines)
    if (s) ++row.lines;
  ReleaseStrategyList(result);
  DisposeSpareNodes();
  row.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  row.peakBytes = mem::Peak();
  CheckMemory();
  return row;
}

}  // namespace

int main(int argc, char** argv) {
  Mode mode = Mode::kStandard;
  std::vector<Combination> corpus;
  bool quick = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--quick")) {
      quick = true;
    } else if (!std::strcmp(argv[i], "--mode") && i + 1 < argc) {
      const char* m = argv[++i];
      mode = !std::strcmp(m, "mp") ? Mode::kMatchpoint
             : !std::strcmp(m, "imp") ? Mode::kImp : Mode::kStandard;
    } else if (i + 1 < argc) {
      corpus.push_back({argv[i], argv[i + 1]});
      ++i;
    }
  }
  if (corpus.empty())
    for (const Combination& c : kCorpus)
      if (!quick || std::strlen(c.north) + std::strlen(c.south) >= 7) corpus.push_back(c);

  InitCardTables();
  InitPlayState();
  mem::SetExhaustedHandler(HeapExhausted);
  SetMemoryOk(true);
  const std::size_t heldAtStart = mem::Held();

  std::printf("%-12s %-10s %3s %8s %12s %9s %10s %5s\n", "north", "south", "unk", "strats",
              "joins", "seconds", "peak KiB", "lines");
  Row total;
  double slowest = 0;
  std::size_t hungriest = 0;
  std::string slowestName, hungriestName;
  for (const Combination& c : corpus) {
    const Row row = Analyse(c, mode);
    std::printf("%-12s %-10s %3d %8d %12llu %9.3f %10zu %5d\n", c.north, c.south, row.unknown,
                row.strategies, static_cast<unsigned long long>(row.joins), row.seconds,
                row.peakBytes / 1024, row.lines);
    std::fflush(stdout);
    total.strategies += row.strategies;
    total.joins += row.joins;
    total.seconds += row.seconds;
    if (row.seconds > slowest) slowest = row.seconds, slowestName = std::string(c.north) + " - " + c.south;
    if (row.peakBytes > hungriest)
      hungriest = row.peakBytes, hungriestName = std::string(c.north) + " - " + c.south;
    if (!MemoryOk()) std::printf("  (memory ran out)\n");
  }
  std::printf("%-12s %-10s %3s %8d %12llu %9.3f\n", "total", "", "", total.strategies,
              static_cast<unsigned long long>(total.joins), total.seconds);
  std::printf("slowest: %s (%.3f s); most memory: %s (%zu KiB)\n", slowestName.c_str(), slowest,
              hungriestName.c_str(), hungriest / 1024);
  if (mem::Held() != heldAtStart) {
    std::printf("leak: %zu bytes still held\n", mem::Held() - heldAtStart);
    return 1;
  }
  return 0;
}
