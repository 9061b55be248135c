// Search benchmark: a fixed corpus of combinations from easy to the hardest
// the entry allows, through set-up, the search and the evaluation. For each
// it prints the unknown cards, the strategies found, the joins made (the
// search's signature: an optimisation that changes them changed the search),
// the wall time and the peak of the memory budget.
//
//   quorvane_bench [--quick] [--threads T] [--mode standard|mp|imp] [CONDITIONS] [NORTH SOUTH]...
//   quorvane_bench --check FILE [--threads T]
//   quorvane_bench --signature [--threads T] [NORTH SOUTH]...
//   quorvane_bench --scan N [--jobs J] [--threads T] [--limit SECONDS] [--mode M] [--sample K]
//                  [--records FILE] [--best-lines unbeaten|always|never]
//
// --threads: the threads of one analysis (default: all cores; for the scan
// 1). The scan runs J combinations at a time (default: all cores).
//
// --best-lines unbeaten|always|never: the standard analysis builds only the
// lines that can still be best always (dropping what a line found beats
// whatever it becomes), or never (by default only where every line does
// not fit in the budget); always: also dropping what can reach no best,
// which leaves the sure count to the lines kept.
//
// CONDITIONS: --west-length SET, --west-has CARDS, --east-has CARDS,
// --entries-north N, --entries-south N, --start north|south|either, and
// --keep-impossible (search the impossible layouts too, with weight 0, to
// measure that against leaving them out).
//
// --check runs the combinations of FILE (lines "NORTH SOUTH STRATEGIES
// JOINS STANDARD MP IMP": the counts of the standard analysis, then the
// hashes of the text records of the standard, matchpoint and IMP analyses)
// and fails when one differs: the test that keeps the signature. A change
// that legitimately alters the counts (a search that builds fewer
// strategies) still has to leave the three records as they were.
// --signature prints those lines for the corpus, or the combinations given.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "layouts/length_set.h"
#include "platform/workers.h"
#include "layouts/masks.h"
#include "scan.h"
#include "search/analysis.h"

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
    // A king opposite a long suit: the bounds of the later leads drop
    // strategies before the crosses.
    {"K2", "QT86"},
};

struct Row {
  int unknown = 0;
  int strategies = 0;
  std::uint64_t joins = 0;
  double seconds = 0;
  std::size_t peakBytes = 0;
  int lines = 0;
  bool complete = true;
  std::uint64_t record = 0;  // RecordHash
};

enum class Mode { kStandard, kMatchpoint, kImp };

struct Conditions {
  LayoutConditions layouts;
  EntryLimits entries;
  bool keepImpossible = false;
};

Conditions g_conditions;
BestLines g_bestLines = BestLines::kWhereAllDoNotFit;
bool g_belowFloorGoes = false;

Problem ProblemOf(const Combination& c, Mode mode) {
  Problem problem;
  problem.north = c.north;
  problem.south = c.south;
  problem.conditions = g_conditions.layouts;
  problem.entries = g_conditions.entries;
  switch (mode) {
    case Mode::kStandard: problem.scoring = Scoring::kStandard; break;
    case Mode::kMatchpoint: problem.scoring = Scoring::kMatchpoint; break;
    case Mode::kImp: {
      problem.scoring = Scoring::kImp;
      problem.contract.level = 4;
      problem.contract.denomination = 3;
      const int longest = static_cast<int>(std::max(std::strlen(c.north), std::strlen(c.south)));
      problem.tricksNeeded = std::max(1, longest - 1);
      break;
    }
  }
  return problem;
}

Row Analyse(AnalysisContext& ctx, const Combination& c, Mode mode) {
  Row row;
  ctx.memory.ResetPeak();
  const auto start = std::chrono::steady_clock::now();
  const Problem problem = ProblemOf(c, mode);
  const std::string impossible = ConditionsProblem(problem);
  if (!impossible.empty()) {
    std::printf("%s %s: %s\n", c.north, c.south, impossible.c_str());
    row.complete = false;
    return row;
  }
  ctx.searchImpossibleLayouts = g_conditions.keepImpossible;
  ctx.bestLines = g_bestLines;
  ctx.belowFloorGoes = g_belowFloorGoes;
  AnalysisResult result = RunAnalysis(ctx, problem);
  row.unknown = static_cast<int>(UnknownCards(ctx).size());
  row.strategies = result.strategiesFound;
  row.joins = result.joins;
  row.complete = result.complete;
  row.record = RecordHash(ctx, problem, result);
  for (Strategy* s : result.lineTable)
    if (s) ++row.lines;
  ReleaseResult(ctx, result);
  row.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  row.peakBytes = ctx.memory.Peak();
  return row;
}

// The signature of one combination: the counts of the standard analysis
// and the record hashes of the three analyses.
struct Signature {
  int strategies = 0;
  unsigned long long joins = 0;
  unsigned long long records[3] = {};

  bool operator==(const Signature&) const = default;
};

Signature SignatureOf(AnalysisContext& ctx, const Combination& c) {
  Signature sig;
  const Mode modes[3] = {Mode::kStandard, Mode::kMatchpoint, Mode::kImp};
  for (int m = 0; m < 3; ++m) {
    const Row row = Analyse(ctx, c, modes[m]);
    if (m == 0) {
      sig.strategies = row.strategies;
      sig.joins = row.joins;
    }
    sig.records[m] = row.record;
  }
  return sig;
}

std::string SignatureText(const Signature& sig) {
  char text[128];
  std::snprintf(text, sizeof text, "%d %llu %016llx %016llx %016llx", sig.strategies, sig.joins, sig.records[0],
                sig.records[1], sig.records[2]);
  return text;
}

std::string HandWord(const char* hand) { return *hand ? hand : "-"; }

// Compares the counts and record hashes of each combination in the file
// with those it gives; 0 when all agree.
int CheckSignature(const char* path, int threads) {
  std::ifstream file(path);
  if (!file) {
    std::fprintf(stderr, "quorvane_bench: cannot read %s\n", path);
    return 2;
  }
  AnalysisContext ctx;
  ctx.threads = threads;
  int checked = 0, differ = 0;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string north, south;
    Signature want;
    if (!(fields >> north >> south >> want.strategies >> want.joins >> std::hex >> want.records[0] >>
          want.records[1] >> want.records[2])) {
      std::fprintf(stderr, "quorvane_bench: bad line in %s: %s\n", path, line.c_str());
      return 2;
    }
    if (north == "-") north.clear();
    if (south == "-") south.clear();
    const Signature got = SignatureOf(ctx, Combination{north.c_str(), south.c_str()});
    ++checked;
    if (!(got == want)) {
      ++differ;
      std::printf("%s %s: %s, the signature has %s\n", HandWord(north.c_str()).c_str(),
                  HandWord(south.c_str()).c_str(), SignatureText(got).c_str(), SignatureText(want).c_str());
    }
  }
  std::printf("signature: %d of %d combinations agree\n", checked - differ, checked);
  return differ == 0 && checked > 0 ? 0 : 1;
}

// The lines of a signature file for the combinations.
int PrintSignature(const std::vector<Combination>& corpus, int threads) {
  AnalysisContext ctx;
  ctx.threads = threads;
  for (const Combination& c : corpus)
    std::printf("%s %s %s\n", HandWord(c.north).c_str(), HandWord(c.south).c_str(),
                SignatureText(SignatureOf(ctx, c)).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Mode mode = Mode::kStandard;
  std::vector<Combination> corpus;
  bool quick = false;
  int threads = HardwareThreads();
  const char* check = nullptr;
  bool signature = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--scan")) return RunScan(argc, argv);
    if (!std::strcmp(argv[i], "--check") && i + 1 < argc) {
      check = argv[++i];
    } else if (!std::strcmp(argv[i], "--threads") && i + 1 < argc) {
      threads = std::max(1, std::atoi(argv[++i]));
    } else if (!std::strcmp(argv[i], "--signature")) {
      signature = true;
    } else if (!std::strcmp(argv[i], "--quick")) {
      quick = true;
    } else if (!std::strcmp(argv[i], "--mode") && i + 1 < argc) {
      const char* m = argv[++i];
      mode = !std::strcmp(m, "mp") ? Mode::kMatchpoint
             : !std::strcmp(m, "imp") ? Mode::kImp : Mode::kStandard;
    } else if (!std::strcmp(argv[i], "--best-lines") && i + 1 < argc) {
      const char* when = argv[++i];
      g_bestLines = !std::strcmp(when, "always") || !std::strcmp(when, "unbeaten") ? BestLines::kAlways
                    : !std::strcmp(when, "never") ? BestLines::kNever : BestLines::kWhereAllDoNotFit;
      g_belowFloorGoes = !std::strcmp(when, "always");
    } else if (!std::strcmp(argv[i], "--keep-impossible")) {
      g_conditions.keepImpossible = true;
    } else if (!std::strcmp(argv[i], "--west-length") && i + 1 < argc) {
      if (!ParseLengthSet(argv[++i], g_conditions.layouts.westLengths)) return 2;
    } else if (!std::strcmp(argv[i], "--west-has") && i + 1 < argc) {
      g_conditions.layouts.westHas = argv[++i];
    } else if (!std::strcmp(argv[i], "--east-has") && i + 1 < argc) {
      g_conditions.layouts.eastHas = argv[++i];
    } else if (!std::strcmp(argv[i], "--entries-north") && i + 1 < argc) {
      g_conditions.entries.north = std::atoi(argv[++i]);
    } else if (!std::strcmp(argv[i], "--entries-south") && i + 1 < argc) {
      g_conditions.entries.south = std::atoi(argv[++i]);
    } else if (!std::strcmp(argv[i], "--start") && i + 1 < argc) {
      const char* hand = argv[++i];
      g_conditions.entries.start = !std::strcmp(hand, "north")   ? kNorth
                                   : !std::strcmp(hand, "south") ? kSouth
                                                                 : kNone;
    } else if (i + 1 < argc) {
      corpus.push_back({argv[i], argv[i + 1]});
      ++i;
    }
  }
  if (check) return CheckSignature(check, threads);
  if (corpus.empty())
    for (const Combination& c : kCorpus)
      if (!quick || std::strlen(c.north) + std::strlen(c.south) >= 7) corpus.push_back(c);
  if (signature) return PrintSignature(corpus, threads);

  AnalysisContext ctx;
  ctx.threads = threads;
  const std::size_t heldAtStart = ctx.memory.Held();

  std::printf("%-12s %-10s %3s %8s %12s %9s %10s %5s\n", "north", "south", "unk", "strats",
              "joins", "seconds", "peak KiB", "lines");
  Row total;
  double slowest = 0;
  std::size_t hungriest = 0;
  std::string slowestName, hungriestName;
  for (const Combination& c : corpus) {
    const Row row = Analyse(ctx, c, mode);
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
    if (!row.complete) std::printf("  (memory ran out)\n");
  }
  std::printf("%-12s %-10s %3s %8d %12llu %9.3f\n", "total", "", "", total.strategies,
              static_cast<unsigned long long>(total.joins), total.seconds);
  std::printf("slowest: %s (%.3f s); most memory: %s (%zu KiB)\n", slowestName.c_str(), slowest,
              hungriestName.c_str(), hungriest / 1024);
  if (ctx.memory.Held() != heldAtStart) {
    std::printf("leak: %zu bytes still held\n", ctx.memory.Held() - heldAtStart);
    return 1;
  }
  return 0;
}
