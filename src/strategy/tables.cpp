/*
 * Formats an evaluation's results as fixed-width text and sends them line by line to the given
 * output. Weight sums become percentages or averages by division through the context's total
 * weight, so the strategies must have been valued in that same context. Index 0 of the goal arrays
 * holds the overall maximum, and indexes 10 down to 1 the single goals. Goals without a line text
 * and empty line slots are skipped by the same test in headings and rows, which keeps the columns
 * matched.
 */
#include "strategy/tables.h"

#include <cstdio>

#include "layouts/masks.h"
#include "strategy/payoff.h"

namespace {

std::string Integer(int value, int width) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%*d", width, value);
  return buffer;
}

std::string Real(double value, int width, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%*.*f", width, decimals, value);
  return buffer;
}

// Text already at or over the width comes back whole, so a long label shifts the rest of its row.
std::string PadRight(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// A negative width gives an empty text, and one beyond the end gives the whole text.
std::string Cut(const std::string& text, int width) {
  return text.substr(0, static_cast<std::size_t>(width < 0 ? 0 : width));
}

double Total(StrategyContext& ctx) { return static_cast<double>(TotalWeight(ctx)); }

// The percentage of the total weight that a weight sum stands for.
double Percent(StrategyContext& ctx, std::int32_t sum) { return static_cast<double>(sum) * 100.0 / Total(ctx); }

// The plain average per unit of weight: a sum of 6 over a total of 4 gives 1.5, where Percent
// would give 150.
double Expected(StrategyContext& ctx, std::int32_t sum) { return static_cast<double>(sum) / Total(ctx); }

bool Shown(const GoalLinesArray& goalLines, int goal) {
  return !goalLines[static_cast<std::size_t>(goal)].empty();
}

// The label's 14 characters, the number's 7 and a space put the line text at column 22, counted
// from 0, as in the goal rows (3 + 2 + 8 + 1 + 8).
std::string MaxLine(StrategyContext& ctx, const std::string& label, const BestTotalsArray& bestTotals,
                    const GoalLinesArray& goalLines, int lineWidth) {
  return PadRight(label, 14) + Real(Expected(ctx, bestTotals[0]), 7, 4) + " " +
         Cut(goalLines[0], lineWidth);
}

}  // namespace

void WriteResultsTable(StrategyContext& ctx, TextOut& out, const BestTotalsArray& bestTotals,
                       const GoalLinesArray& goalLines, const std::string& specialBest,
                       int lineWidth) {
  out.WriteLn("Goal Succ prob Tricks Line");
  bool anyGoal = false;
  for (int g = 10; g >= 1; --g) {
    if (!Shown(goalLines, g)) continue;
    anyGoal = true;
    out.WriteLn(Integer(g, 3) + "  " + Real(Percent(ctx, bestTotals[static_cast<std::size_t>(g)]), 8, 4) +
                "%        " + Cut(goalLines[static_cast<std::size_t>(g)], lineWidth));
  }
  // With no goal to show, a single row for goal 0 at 100% stands in, naming line A.
  if (!anyGoal) out.WriteLn(Integer(0, 3) + "  " + Real(100.0, 8, 4) + "%        " + "[A]");

  if (!ctx.special.matchpoint && !ctx.special.imp) {
    out.WriteLn(MaxLine(ctx, " max", bestTotals, goalLines, lineWidth));
    return;
  }
  const std::string label = ctx.special.matchpoint ? "mp-best" : "imp-best";
  // The full texts are compared, before any cut, so lines that differ only beyond the width still
  // get separate rows.
  if (specialBest == goalLines[0]) {
    out.WriteLn(MaxLine(ctx, "max & " + label, bestTotals, goalLines, lineWidth));
    return;
  }
  out.WriteLn(MaxLine(ctx, " max", bestTotals, goalLines, lineWidth));
  if (specialBest.empty()) {
    out.WriteLn(" " + label + " does not exist !!");
  } else if (specialBest[0] == '[') {
    // Seven blanks fill the place of the number, keeping the line text in its column.
    out.WriteLn(PadRight(" " + label, 14) + "       " + " " + Cut(specialBest, lineWidth));
  } else {
    // A text not starting with a bracket is no line but the reason there is none, and is written
    // uncut.
    out.WriteLn(" " + label + " does not exist: ");
    out.WriteLn("   " + specialBest);
  }
}

void WriteStrategyGoalTable(StrategyContext& ctx, TextOut& out, const LineTableArray& lineTable,
                            const GoalLinesArray& goalLines) {
  std::string heading = "Line";
  for (int g = 10; g >= 1; --g) {
    if (!Shown(goalLines, g)) continue;
    // Four characters here and six blanks below match a row's cell of 10: a space, 8 for the
    // number and the percent sign.
    heading += Integer(g, 4);
    heading += "      ";
  }
  out.WriteLn(heading + "  max");
  for (std::size_t i = 0; i < lineTable.size(); ++i) {
    const Strategy* s = lineTable[i];
    if (!s) continue;
    // The letter comes from the slot, not from a running count: with slots 0 and 2 filled the rows
    // are A and C, as in the payoff table.
    std::string row(1, static_cast<char>('A' + i));
    row += "  ";
    for (int g = 10; g >= 1; --g) {
      if (!Shown(goalLines, g)) continue;
      row += ' ';
      row += Real(Percent(ctx, s->goals->element[g]), 8, 4);
      row += '%';
    }
    row += ' ';
    row += Real(Expected(ctx, s->goals->element[0]), 8, 4);
    out.WriteLn(row);
  }
}

void WritePayoffTable(StrategyContext& ctx, TextOut& out, const LineTableArray& lineTable) {
  out.WriteLn("Payoff table:");
  std::string heading;
  for (std::size_t i = 0; i < lineTable.size(); ++i) {
    if (!lineTable[i]) continue;
    // Each heading cell is 8 wide, like the IMP cell (8) and the percentage cell (7 and its sign).
    heading += "      ";
    heading += static_cast<char>('A' + i);
    heading += ' ';
  }
  out.WriteLn(heading);
  const bool imp = ctx.special.imp;
  for (std::size_t i = 0; i < lineTable.size(); ++i) {
    const Strategy* row = lineTable[i];
    if (!row) continue;
    std::string text(1, static_cast<char>('A' + i));
    text += "  ";
    for (const Strategy* column : lineTable) {
      if (!column) continue;
      // The row's strategy is valued against the column's, its own column included.
      const std::int32_t value = GetValue(ctx, *row, *column);
      if (imp) {
        text += Real(Expected(ctx, value), 8, 4);  // IMPs per deal
      } else {
        text += Real(Percent(ctx, value), 7, 2);
        text += '%';
      }
    }
    out.WriteLn(text);
  }
}
