#include "app/batch.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "app/batch_combination.h"
#include "app/batch_json.h"
#include "app/batch_messages.h"
#include "app/batch_options.h"
#include "app/batch_pipeline.h"
#include "app/errors.h"
#include "app/menu.h"
#include "cards/cards.h"
#include "cards/play.h"
#include "layouts/layout_list.h"
#include "platform/memory.h"
#include "platform/text_output.h"
#include "strategy/payoff.h"
#include "ui/analysis_file.h"

namespace {

// The stream for internal reports; the listener is a plain function.
std::FILE* g_reportStream = nullptr;
BatchProbe g_probe = nullptr;

void ShowReport(std::string_view message) {
  if (!g_reportStream) return;
  std::fprintf(g_reportStream, "Error:\n  %.*s\n", static_cast<int>(message.size()),
               message.data());
  std::fflush(g_reportStream);
}

void ReportTooLarge(const Combination& combination, const std::string& context, std::FILE* err) {
  if (!context.empty()) Complain(err, context, combination.Text());
  std::fputs(
      "Not enough memory for evaluating this\n"
      "suit combination. You may try a\n"
      "similar suit combination using more\n"
      "sequential cards in each hand.\n",
      err);
  std::fflush(err);
}

void WriteRecord(const BatchSettings& settings, const Combination& combination,
                 const BatchAnalysis& a, std::FILE* out) {
  if (settings.json) {
    const std::string record = JsonRecord(settings, combination, a);
    std::fprintf(out, "%s\n", record.c_str());
  } else {
    StringOut text("\n");
    const RecordOptions options{true, true, true, false};
    WriteAnalysisRecord(text, options, combination.Text(), combination.knownWest,
                        combination.knownEast, a.best, a.lines, a.goalLines, a.special,
                        settings.contract, settings.tricksNeeded);
    std::fwrite(text.Text().data(), 1, text.Text().size(), out);
  }
  std::fflush(out);
}

int Analyse(const BatchSettings& settings, const Combination& combination,
            const std::string& context, std::FILE* out, std::FILE* err) {
  const int reportsBefore = ErrorReportCount();
  BatchAnalysis analysis;
  EvaluateCombination(settings, combination, analysis);
  if (!analysis.Complete()) {
    ReleaseAnalysis(analysis);
    ReportTooLarge(combination, context, err);
    return ErrorReportCount() != reportsBefore ? kBatchInternal : kBatchMemory;
  }
  if (g_probe) g_probe();
  WriteRecord(settings, combination, analysis, out);
  ReleaseAnalysis(analysis);
  return ErrorReportCount() != reportsBefore ? kBatchInternal : kBatchOk;
}

// Checks and analyses one combination; the known counts come with it.
int Run(const BatchSettings& settings, std::string_view north, std::string_view south,
        int knownWest, int knownEast, const std::string& context, std::FILE* out, std::FILE* err) {
  Combination combination;
  std::string problem = MakeCombination(north, south, combination);
  combination.knownWest = knownWest;
  combination.knownEast = knownEast;
  if (problem.empty()) problem = CheckCounts(settings, combination);
  if (!problem.empty()) {
    Complain(err, context, problem);
    return kBatchUsage;
  }
  return Analyse(settings, combination, context, out, err);
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    const std::size_t start = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

int RunLine(const BatchSettings& settings, const std::vector<std::string_view>& fields,
            const std::string& context, std::FILE* out, std::FILE* err) {
  if (fields.size() != 2 && fields.size() != 4) {
    Complain(err, context, "expected NORTH SOUTH, optionally followed by the two known counts");
    return kBatchUsage;
  }
  long west = settings.knownWest;
  long east = settings.knownEast;
  if (fields.size() == 4 && !ParseNumber(fields[2], west)) {
    Complain(err, context, NotANumber("known West cards", fields[2]));
    return kBatchUsage;
  }
  if (fields.size() == 4 && !ParseNumber(fields[3], east)) {
    Complain(err, context, NotANumber("known East cards", fields[3]));
    return kBatchUsage;
  }
  return Run(settings, fields[0], fields[1], static_cast<int>(west), static_cast<int>(east),
             context, out, err);
}

int RunLines(const BatchSettings& settings, std::FILE* in, std::FILE* out, std::FILE* err) {
  int worst = kBatchOk;
  long number = 0;
  std::string line;
  for (;;) {
    line.clear();
    int c = 0;
    while ((c = std::fgetc(in)) != EOF && c != '\n') line += static_cast<char>(c);
    if (c == EOF && line.empty()) break;
    ++number;
    const std::vector<std::string_view> fields = Fields(line);
    if (!fields.empty()) {
      const std::string context = "line " + std::to_string(number) + ": ";
      worst = std::max(worst, RunLine(settings, fields, context, out, err));
    }
    if (c == EOF) break;
  }
  return worst;
}

// The module state a run changes, put back at its end so that a run inside
// a test leaves nothing behind.
struct SavedState {
  AnalysisModeFlags mode = AnalysisMode;
  std::size_t budget = mem::Budget();
};

void SetUpEngine(const BatchSettings& settings, std::FILE* err) {
  InitCardTables();
  InitPlayState();
  SetMemoryOk(true);
  mem::SetExhaustedHandler(HeapExhausted);
  mem::SetBudget(settings.Budget());
  DisposeSpareNodes();
  SetStandardMode();
  g_reportStream = err;
  SetErrorListener(ShowReport);
  AnalysisMode = AnalysisModeFlags{settings.matchpoint, settings.imp};
}

void RestoreEngine(const SavedState& saved) {
  SetErrorListener(nullptr);
  g_reportStream = nullptr;
  SetStandardMode();
  AnalysisMode = saved.mode;
  mem::SetBudget(saved.budget);
  CheckMemory();
}

}  // namespace

void SetBatchProbe(BatchProbe probe) { g_probe = probe; }

int RunBatch(int argc, char** argv, std::FILE* out, std::FILE* err) {
  return RunBatch(argc, argv, stdin, out, err);
}

int RunBatch(int argc, char** argv, std::FILE* in, std::FILE* out, std::FILE* err) {
  BatchSettings settings;
  const ParseOutcome parsed = ParseBatchArguments(argc, argv, settings, out, err);
  if (parsed == ParseOutcome::kDone) {
    std::fflush(out);
    return kBatchOk;
  }
  if (parsed == ParseOutcome::kFailed) return kBatchUsage;

  const SavedState saved;
  SetUpEngine(settings, err);
  const int reportsBefore = ErrorReportCount();
  const std::size_t heldBefore = mem::Held();

  int status = kBatchOk;
  if (settings.fromStdin) {
    status = RunLines(settings, in, out, err);
  } else {
    status = Run(settings, settings.hands[0], settings.hands[1], settings.knownWest,
                 settings.knownEast, "", out, err);
  }

  DisposeSpareNodes();
  if (mem::Held() != heldBefore)
    ReportError(
        "Er lekt geheugen! (" +
        std::to_string(static_cast<long long>(mem::Held()) - static_cast<long long>(heldBefore)) +
        ")");
  if (ErrorReportCount() != reportsBefore) status = std::max(status, kBatchInternal);
  RestoreEngine(saved);
  return status;
}
