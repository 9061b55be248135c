/*
 * Prints one row per choice: a heading and the rows walk the same goals from 10 down to 1, turning
 * weighted sums into percentages and an average, while a finished suit gets a single line instead.
 */
#include "ui/choice_table.h"

#include <cstdio>

#include "layouts/masks.h"

namespace {

std::string Cell(double value, int width, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%*.*f", width, decimals, value);
  return buffer;
}

// Text already at or beyond the width comes back uncut, so a longer entry pushes the rest of its
// row right.
std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

}  // namespace

void WriteChoiceTable(StrategyContext& ctx, TextOut& out, const ChoiceTable& table,
                      const GoalLinesArray& goalLines, std::string_view played) {
  const std::string where = played.empty() ? "Choices for the first card" : "Choices after " + PlayText(played);
  if (table.over) {
    out.WriteLn(where + ": the play of the suit has ended, " + std::to_string(table.tricks) +
                (table.tricks == 1 ? " trick" : " tricks") + " for declarer");
    return;
  }
  out.WriteLn(where + (table.declarer ? " (* the best for declarer):" : " (* the best defence):"));
  const double total = static_cast<double>(TotalWeight(ctx));
  std::string heading = "Card Hand  ";
  for (int g = 10; g >= 1; --g) {
    if (goalLines[static_cast<std::size_t>(g)].empty()) continue;
    char goal[16];
    std::snprintf(goal, sizeof goal, "%4d      ", g);
    heading += goal;
  }
  out.WriteLn(heading + "  max");
  for (const Choice& choice : table.choices) {
    std::string row = Padded(choice.card == 'T' ? "10" : std::string(1, choice.card), 5) +
                      Padded(SeatName(choice.seat), 5);
    for (int g = 10; g >= 1; --g) {
      // Must skip the same goals as the heading loop, or figures would land under the wrong goal.
      if (goalLines[static_cast<std::size_t>(g)].empty()) continue;
      const std::int32_t value = choice.best.element[g];
      // The figure is a weight out of the total: 50 of 200 prints as 25.0000%.
      row += ' ' + Cell(static_cast<double>(value) * 100.0 / total, 8, 4) + '%';
      // Compares the integers before division, so rounding cannot create a tie and equal bests are
      // each starred.
      row += value == BestFigure(table, g) ? '*' : ' ';
    }
    // Element 0 holds weighted tricks, so dividing by the total gives an average, not a
    // percentage.
    const std::int32_t tricks = choice.best.element[0];
    row += Cell(static_cast<double>(tricks) / total, 8, 4);
    if (tricks == BestFigure(table, 0)) row += '*';
    while (!row.empty() && row.back() == ' ') row.pop_back();
    out.WriteLn(row);
  }
}
