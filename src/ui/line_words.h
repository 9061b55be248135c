// The lettered lines told in words, and where lines that begin alike part:
// one text for the right-hand panel of the line prompt, the batch command's
// --explain and its JSON.
#pragma once

#include <string>
#include <vector>

#include "platform/text_output.h"
#include "strategy/describe.h"
#include "strategy/results.h"

// Where a line parts from another.
struct LineParting {
  char other = 0;
  int trick = 0;     // 1 or later
  std::string text;  // "B and C differ at trick 2: ..."
};

struct LineWords {
  char letter = 0;  // 0: no line
  std::vector<TrickSentence> sentences;
  std::vector<LineParting> partings;  // in the letters' order
};

// The deal must be at the start of play (as the analysis leaves it).
LineWords DescribeLetteredLine(StrategyContext& ctx, const LineTableArray& lines, char letter);
std::vector<LineWords> DescribeLetteredLines(StrategyContext& ctx, const LineTableArray& lines);

// The trick at which LinesPart says two lines part, 0 for none.
int PartingTrick(const std::string& partingText);

// "Lines in words:", each line's sentences after its letter, then where the
// lines that begin alike part (each pair once), the text broken into lines
// of at most `width` columns.
void WriteLinesInWords(const std::vector<LineWords>& words, TextOut& out, int width);
