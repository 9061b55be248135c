// Problems and records for the tests that compare whole analyses.
#pragma once

#include <string>

#include "platform/text_output.h"
#include "search/analysis.h"
#include "ui/analysis_file.h"

// A problem of the given mode; the IMP analysis bids four spades and needs
// three tricks in the suit.
inline Problem MakeProblem(const char* north, const char* south, Scoring scoring = Scoring::kStandard,
                           int knownWest = 0, int knownEast = 0) {
  Problem p;
  p.north = north;
  p.south = south;
  p.scoring = scoring;
  p.knownWest = knownWest;
  p.knownEast = knownEast;
  if (scoring == Scoring::kImp) {
    p.contract.level = 4;
    p.contract.denomination = 3;
    p.tricksNeeded = 3;
  }
  return p;
}

// Everything a complete analysis shows, as text: the results table, the
// strategy x goal table, the layout table and (matchpoint and IMP) the
// payoff table; nothing for an incomplete one.
inline std::string RecordText(AnalysisContext& ctx, const Problem& problem, const AnalysisResult& result) {
  if (!result.complete) return {};
  StringOut out("\n");
  WriteAnalysisRecord(ctx, out, RecordOptions{true, true, true, false}, problem, result);
  return out.Text();
}
