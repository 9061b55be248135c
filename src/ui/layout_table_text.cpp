/*
 * Writes the table of layout classes: a heading with the line letters, then for each class its
 * cards, its probability and one character per line. Heading and rows choose their columns by the
 * same rule, starting at the first letter and skipping letters without a line, so both need the
 * same letter and column limit to stay aligned.
 */
#include "ui/layout_table_text.h"

#include <cstdio>
#include <string>

#include "layouts/layout_table.h"

namespace {

constexpr int kBright = 15;  // white
constexpr int kDim = 8;      // dark grey

bool Present(const LineTableArray& lines, char letter) { return LineOf(lines, letter) != nullptr; }

}  // namespace

void WriteClassRow(StrategyContext& ctx, TextOut& output, LayoutMask mask, char limit, const LineTableArray& lines,
                   char firstLetter, int maxColumns, const Strategy* highlight) {
  // A class that does not fit the conditions is dimmed only while a line is highlighted; without a
  // highlight the whole row is bright.
  const bool fits = ClassConsistent(ctx, mask, limit);
  output.SetColour(highlight == nullptr || fits ? kBright : kDim);
  output.Write(ClassText(ctx, mask, 15, limit));

  // 100 times a class weight stays far inside 32 bits (below 125,000,000).
  const std::int32_t hundredfold = 100 * ClassWeight(ctx, mask, limit);
  // A total weight of zero gives 0 percent instead of a division by zero.
  const std::int32_t total = TotalWeight(ctx);
  const double percent = total != 0 ? static_cast<double>(hundredfold) / total : 0.0;
  char number[32];
  std::snprintf(number, sizeof number, "%8.4f", percent);
  output.Write(number);
  output.Write("% ");

  int cells = 0;
  for (char letter = firstLetter < 'A' ? 'A' : firstLetter; letter <= 'Z' && cells < maxColumns;
       ++letter) {
    const Strategy* line = LineOf(lines, letter);
    // Letters without a line use up no column.
    if (line == nullptr) continue;
    output.SetColour(highlight == nullptr || (line == highlight && fits) ? kBright : kDim);
    const char cell = ValueChar(ClassValue(ctx, mask, LayoutsOf(ctx, *line), limit, fits));
    output.Write(std::string_view(&cell, 1));
    ++cells;
  }
}

void WriteLayoutTable(StrategyContext& ctx, TextOut& output, const LineTableArray& lines, char firstLetter, int maxColumns,
                      const Strategy* highlight, LayoutMask startMask, char limit, int maxRows) {
  output.SetColour(kBright);
  output.Write("West   - East     prob.  ");
  int written = 0;
  for (char letter = firstLetter < 'A' ? 'A' : firstLetter; letter <= 'Z' && written < maxColumns;
       ++letter) {
    if (!Present(lines, letter)) continue;
    output.Write(std::string_view(&letter, 1));
    ++written;
  }

  // The classes that no layout meeting the conditions belongs to are left out.
  LayoutMask c = ClassFirst(ctx, startMask, limit);
  int rows = 0;
  // The test stands at the end, so the first class is looked at even if its mask is 0. Only
  // classes actually written count towards the row limit.
  do {
    if (ClassPossible(ctx, c, limit)) {
      output.WriteLn();
      WriteClassRow(ctx, output, c, limit, lines, firstLetter, maxColumns, highlight);
      ++rows;
    }
    c = NextClass(ctx, c, limit);
  } while (rows < maxRows && c != 0);
}
