// One analysis through the real pipeline, as the analysis loop runs it, for
// the tests of the analysis file and the batch command.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/menu.h"
#include "cards/deal.h"
#include "cards/play.h"
#include "layouts/layout_list.h"
#include "scoring/contract.h"
#include "search/analysis.h"
#include "search/search.h"
#include "strategy/evaluate.h"
#include "strategy/results.h"
#include "strategy/payoff.h"
#include "strategy/strategy.h"
#include "ui/analysis_file.h"
#include "ui/options.h"

// A namespace of its own keeps these helpers apart from those of other tests
// in the one test binary.
namespace analysis_support {

enum class Mode { kStandard, kMatchpoint, kImp };

inline Contract MakeContract(int level, int denomination, bool doubled = false,
                             bool redoubled = false, bool vulnerable = false) {
  Contract c;
  c.level = static_cast<std::uint8_t>(level);
  c.denomination = static_cast<std::int8_t>(denomination);
  c.doubled = doubled || redoubled;
  c.redoubled = redoubled;
  c.vulnerable = vulnerable;
  return c;
}

inline Scoring ScoringOf(Mode mode) {
  switch (mode) {
    case Mode::kMatchpoint: return Scoring::kMatchpoint;
    case Mode::kImp: return Scoring::kImp;
    case Mode::kStandard: break;
  }
  return Scoring::kStandard;
}

// Searches and evaluates in a context of its own, which keeps the scoring
// mode for the record; the strategy list lives as long as the object.
struct EvaluatedAnalysis {
  AnalysisContext ctx;
  BestTotalsArray best{};
  LineTableArray lines{};
  GoalLinesArray goalLines{};
  std::string special;
  StrategyList result = nullptr;
  Problem problem;

  EvaluatedAnalysis(const std::string& north, const std::string& south, int knownWest,
                    int knownEast, Mode mode, const Contract& contract = Contract{},
                    int tricksNeeded = 1) {
    InitPlayState(ctx);
    problem.north = north;
    problem.south = south;
    problem.knownWest = knownWest;
    problem.knownEast = knownEast;
    problem.scoring = ScoringOf(mode);
    problem.contract = contract;
    problem.tricksNeeded = tricksNeeded;
    analysis_ = RunAnalysis(ctx, problem);
    best = analysis_.best;
    lines = analysis_.lineTable;
    goalLines = analysis_.goalLines;
    special = analysis_.specialBest;
    result = analysis_.lines;
  }
  ~EvaluatedAnalysis() { ReleaseResult(ctx, analysis_); }
  const AnalysisResult& analysis() const { return analysis_; }
  EvaluatedAnalysis(const EvaluatedAnalysis&) = delete;
  EvaluatedAnalysis& operator=(const EvaluatedAnalysis&) = delete;

 private:
  AnalysisResult analysis_;
};

// A directory of its own for one test, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    const char* base = std::getenv("QUORVANE_TEST_TMP");
    std::filesystem::path root = base && *base ? std::filesystem::path(base)
                                               : std::filesystem::temp_directory_path();
    std::error_code ignored;
    std::filesystem::create_directories(root, ignored);
    std::string pattern = (root / "quorvane-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempDir() {
    if (path_.empty()) return;
    ::chmod(path_.c_str(), 0700);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteWholeFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// "\n" line ends to "\r\n".
inline std::string CrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace analysis_support
