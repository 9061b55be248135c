#include "ui/analysis_file.h"

#include "cards/cards.h"
#include "cards/deal.h"
#include "layouts/layout_table.h"
#include "ui/layout_table_text.h"
#include "layouts/masks.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/textfile.h"
#include "strategy/tables.h"
#include "ui/choice_table.h"
#include "ui/conditions.h"
#include "ui/keys.h"
#include "ui/line_words.h"
#include "ui/options.h"

namespace {

// The lines in words are broken to fit a terminal.
constexpr int kWordsWidth = 78;

std::string FileHeader() {
  return "Quorvane Analyses File\r\n"
         "On request, Quorvane appends results of an analysis to this file.\r\n"
         "You may delete all or part of this file, if you like.\r\n" +
         std::string(68, '-') + "\r\n";
}

void ShowWriteErrorNotice() {
  con::WriteLn("!!! Error writing to Quorvane.txt !!!");
  con::WriteLn("The file may be open or read-only.");
  con::WriteLn();
  con::WriteLn("press enter");
  GetKey();
}

}  // namespace

std::string TwoDigits(int value) {
  std::string text = std::to_string(value);
  if (text.size() == 1) text.insert(text.begin(), '0');
  return text;
}

std::string DateTimeText(const sysclock::DateTime& now) {
  const int day = now.dayOfWeek >= 0 && now.dayOfWeek < 7 ? now.dayOfWeek : 0;
  return std::string(DayNames[static_cast<std::size_t>(day)]) + ", " + TwoDigits(now.month) + "/" +
         TwoDigits(now.day) + "/" + TwoDigits(now.year) + ", " + TwoDigits(now.hour) + ":" +
         TwoDigits(now.minute) + ":" + TwoDigits(now.second);
}

RecordOptions CurrentRecordOptions(const SaveSettings& settings) {
  const OutputOptionsRecord& options = settings.options;
  return RecordOptions{options.strategyGoalTable, options.tricksTable, options.payoffTable,
                       options.dateAndTime, settings.clock()};
}

void WriteAnalysisRecord(AnalysisContext& ctx, TextOut& out, const RecordOptions& options,
                         const Problem& problem, const AnalysisResult& result) {
  const LineTableArray& lineTable = result.lineTable;
  out.WriteLn();
  out.WriteLn(problem.north + " - " + problem.south);
  const std::string conditions = ConditionsSummary(problem.conditions, problem.entries);
  if (!conditions.empty()) out.WriteLn(conditions);
  if (problem.knownWest + problem.knownEast > 0) {
    out.WriteLn("Nb known cards West: " + std::to_string(problem.knownWest));
    out.WriteLn("Nb known cards East: " + std::to_string(problem.knownEast));
  }
  if (ctx.special.imp || (result.comparisonLeftOut && problem.scoring == Scoring::kImp)) {
    out.WriteLn("Contract: " + ContractFileText(problem.contract));
    out.WriteLn("Tricks needed: " + std::to_string(problem.tricksNeeded));
  }
  out.WriteLn();
  WriteResultsTable(ctx, out, result.best, result.goalLines, result.specialBest, kFileLineWidth);
  if (result.comparisonLeftOut) out.WriteLn(ComparisonLeftOutNote(problem, result));
  out.WriteLn();
  if (options.linesInWords) {
    WriteLinesInWords(DescribeLetteredLines(ctx, lineTable), out, kWordsWidth);
    out.WriteLn();
  }
  if (options.strategyGoalTable) {
    WriteStrategyGoalTable(ctx, out, lineTable, result.goalLines);
    out.WriteLn();
  }
  if (options.choices) {
    WriteChoiceTable(ctx, out, *options.choices, result.goalLines, options.played);
    out.WriteLn();
  }
  if (options.tricksTable) {
    WriteLayoutTable(ctx, out, lineTable, 'A', 26, nullptr, 0, SmallCardLimit(ctx), LayoutCount(ctx));
    // The table leaves its last row open: one line end closes it, two more
    // give the two empty lines.
    out.WriteLn();
    out.WriteLn();
    out.WriteLn();
  }
  if (options.payoffTable && (ctx.special.matchpoint || ctx.special.imp)) {
    WritePayoffTable(ctx, out, lineTable);
    out.WriteLn();
  }
  if (options.dateAndTime) {
    out.WriteLn(DateTimeText(options.when));
    out.WriteLn();
  }
  out.WriteLn(std::string(42, '-'));
}

void AppendAnalysis(AnalysisContext& ctx, const SaveSettings& settings,
                    const std::string& fileName, const Problem& problem,
                    const AnalysisResult& result) {
  files::TextFile file;
  // Appending never truncates, and a new file is made only where none
  // exists, so what the user kept in the file is never lost.
  if (!file.OpenAppendOrCreate(fileName)) {
    ShowWriteErrorNotice();
    return;
  }
  // The header goes before the record only where the file is still empty
  // when the record is written: another instance of the program may make
  // the file, or save into the one made here, meanwhile.
  file.SetHeader(FileHeader());
  FileOut out(file);
  WriteAnalysisRecord(ctx, out, CurrentRecordOptions(settings), problem, result);
  // The file gets the header and the record at the close, in one piece; when
  // that fails (a full disk, a size limit) the bytes of this save are cut
  // off again, so it never ends in half a record, what other instances saved
  // stays, and the user learns that nothing was saved.
  if (!file.Close()) ShowWriteErrorNotice();
}
