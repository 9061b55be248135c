// The analysis file "Quorvane.txt".
#pragma once

#include <array>
#include <string>

#include "platform/text_output.h"
#include "scoring/contract.h"
#include "search/analysis.h"
#include "search/choices.h"
#include "strategy/results.h"
#include "ui/options.h"

inline constexpr const char* kAnalysisFileName = "Quorvane.txt";

// Appends the record of one analysis, with the parts the save options ask
// for, creating the file with its header when there is none. When the file
// cannot be opened, made or written (a full disk, a size limit), it shows a
// notice and the file stays as it was.
void AppendAnalysis(AnalysisContext& ctx, const SaveSettings& settings,
                    const std::string& fileName, const Problem& problem,
                    const AnalysisResult& result);

// The optional parts of a record (save options 3 to 6); the combination and
// the results table are always written.
struct RecordOptions {
  bool strategyGoalTable = true;
  bool tricksTable = true;
  bool payoffTable = true;  // matchpoint and IMP analyses only
  bool dateAndTime = true;
  sysclock::DateTime when{};  // the date line's time
  // Each line in words after the results table (the batch command's
  // --explain); never in the analysis file.
  bool linesInWords = false;
  // The choices of the card after `played`, after the strategy x goal table
  // (the batch command's --choices); never in the analysis file.
  const ChoiceTable* choices = nullptr;
  std::string played{};
};

// Options 3 to 6 as the save settings hold them, and the time of their clock.
RecordOptions CurrentRecordOptions(const SaveSettings& settings);

// One record of the analysis just evaluated (the problem and its result), in
// the context's scoring mode,
// each line ended with the destination's line end. AppendAnalysis writes it
// to the file; the batch command writes it to standard output.
void WriteAnalysisRecord(AnalysisContext& ctx, TextOut& out, const RecordOptions& options,
                         const Problem& problem, const AnalysisResult& result);

// Indexed by the day of the week, Sunday 0.
inline constexpr std::array<const char*, 7> DayNames = {
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Decimal, with a "0" in front of a single digit.
std::string TwoDigits(int value);
// "Monday, 03/07/2025, 09:05:00": day name, month first, then the time.
std::string DateTimeText(const sysclock::DateTime& when);
