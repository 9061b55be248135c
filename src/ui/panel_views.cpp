/*
 * Builds the panel's text views as plain rows and leaves the drawing to the caller. The two tables
 * share one path: the letters in use become rows, and a header and a cell function supply text of
 * equal width for AddBlocks to cut into blocks. Figures are weighted sums divided by the total
 * weight of the context. The words view wraps sentences instead and marks its rows with the
 * sentence they come from.
 */
#include "ui/panel_views.h"

#include <algorithm>
#include <cstdio>

#include "layouts/masks.h"
#include "strategy/payoff.h"

namespace {

// The letter and two blanks take 3 columns and a goal column takes 9, so four columns give 3 + 4 *
// 9 = 39, exactly kPanelTextWidth. A fifth would not fit.
constexpr std::size_t kColumnsPerBlock = 4;

std::string Format(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

std::string FormatInt(const char* format, int value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

std::string Tricks(int n) { return std::to_string(n) + (n == 1 ? " trick" : " tricks"); }

// The cell functions dereference LineOf without a check, which holds because their letters come
// from here.
std::vector<char> Letters(const LineTableArray& lines) {
  std::vector<char> letters;
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    if (LineOf(lines, letter)) letters.push_back(letter);
  return letters;
}

// One table cut into blocks of columns that fit the panel, a blank row
// between the blocks. `cell` gives the text of a row's letter and a column.
template <typename Column, typename Header, typename Cell>
void AddBlocks(PanelText& text, const std::vector<char>& rows, const std::vector<Column>& columns,
               Header header, Cell cell) {
  // Six columns make a block of four and a block of two, each repeating the header and the row
  // letters. Without columns nothing is added.
  for (std::size_t first = 0; first < columns.size(); first += kColumnsPerBlock) {
    const std::size_t last = std::min(columns.size(), first + kColumnsPerBlock);
    if (first > 0) text.rows.push_back({});
    std::string head = "   ";
    for (std::size_t c = first; c < last; ++c) head += header(columns[c]);
    text.rows.push_back({head});
    for (char letter : rows) {
      std::string row(1, letter);
      row += "  ";
      for (std::size_t c = first; c < last; ++c) row += cell(letter, columns[c]);
      text.rows.push_back({row});
    }
  }
}

// The goals the results table leaves out: the highest that every line
// makes, and the lowest that no line makes though the cards would allow it.
void AddGoalsLeftOut(StrategyContext& ctx, PanelText& text, const AnalysisResult& result) {
  const std::int32_t total = TotalWeight(ctx);
  int sure = 0, none = 0;
  for (int g = 1; g <= 10; ++g) {
    const auto i = static_cast<std::size_t>(g);
    // A goal with lines of its own already has a column in the table.
    if (!result.goalLines[i].empty()) continue;
    // Going upwards, `sure` is overwritten and ends at the highest such goal, while `none` keeps
    // the first and so the lowest.
    if (result.best[i] == total) sure = g;
    if (result.best[i] == 0 && none == 0) none = g;
  }
  // A suit yields no more tricks than the longer hand has cards: with 4 and 3 cards, a `none` of 5
  // is left unmentioned.
  const int longest = static_cast<int>(
      std::max(ctx.hands[kNorth].holding.size(), ctx.hands[kSouth].holding.size()));
  // Leaving here avoids a blank row with nothing after it.
  if (sure == 0 && (none == 0 || none > longest)) return;
  text.rows.push_back({});
  if (sure > 0) text.rows.push_back({Tricks(sure) + ": 100% by every line"});
  if (none > 0 && none <= longest) text.rows.push_back({Tricks(none) + ": impossible"});
}

}  // namespace

PanelText GoalTableText(StrategyContext& ctx, const AnalysisResult& result) {
  PanelText text;
  text.heading = "% of deals with N+ tricks; avg tricks";
  const double total = static_cast<double>(TotalWeight(ctx));
  std::vector<int> columns;  // the goals shown, then 0 for the average
  for (int g = 10; g >= 1; --g)
    if (!result.goalLines[static_cast<std::size_t>(g)].empty()) columns.push_back(g);
  // Added whatever the goals are, so the table has at least one column.
  columns.push_back(0);
  const auto header = [](int goal) {
    return goal == 0 ? std::string("      avg") : FormatInt("%8d ", goal);
  };
  // Element 0 holds the weighted sum of tricks, which divided by the total is the average; the
  // other elements hold the weight of the deals that reach the goal. With a total of 2000, a
  // weight of 1500 shows as 75.0000%. Both forms are 9 characters wide, as the headers are.
  const auto cell = [&](char letter, int goal) {
    const Strategy& s = *LineOf(result.lineTable, letter);
    const double sum = static_cast<double>(s.goals->element[goal]);
    return goal == 0 ? Format("%9.4f", sum / total) : Format("%8.4f", sum * 100.0 / total) + "%";
  };
  AddBlocks(text, Letters(result.lineTable), columns, header, cell);
  AddGoalsLeftOut(ctx, text, result);
  return text;
}

PanelText PayoffTableText(StrategyContext& ctx, const LineTableArray& lines) {
  PanelText text;
  const bool imp = ctx.special.imp;
  text.heading = imp ? "IMPs won per board, row vs column" : "% of deals row beats column, net";
  const double total = static_cast<double>(TotalWeight(ctx));
  const std::vector<char> letters = Letters(lines);
  const auto header = [](char letter) { return std::string("      ") + letter + ' '; };
  // Cells and headers are 8 characters wide here, with or without the percent sign, so a full
  // block takes 35 columns. Changing one format alone would shift the columns.
  const auto cell = [&](char row, char column) {
    const double value =
        static_cast<double>(GetValue(ctx, *LineOf(lines, row), *LineOf(lines, column)));
    return imp ? Format("%8.4f", value / total) : Format("%7.2f", value * 100.0 / total) + "%";
  };
  AddBlocks(text, letters, letters, header, cell);
  return text;
}

PanelText WordsText(const LineWords& words) {
  PanelText text;
  text.heading = std::string("Line ") + words.letter + " in words, trick by trick";
  for (std::size_t i = 0; i < words.sentences.size(); ++i) {
    const TrickSentence& sentence = words.sentences[i];
    bool first = true;
    // Three columns are kept free for the trick number, or for the blanks under it on later rows.
    for (const std::string& row : WrapWords(sentence.text, kPanelTextWidth - 3)) {
      // Wrapped rows carry the same sentence index as the first, so a sentence can be found as a
      // group of rows; blank and parting rows keep -1.
      text.rows.push_back({(first ? FormatInt("%2d ", sentence.trick) : std::string("   ")) + row,
                           static_cast<int>(i)});
      first = false;
    }
  }
  if (!words.partings.empty()) text.rows.push_back({});
  for (const LineParting& parting : words.partings) {
    bool first = true;
    for (const std::string& row : WrapWords(parting.text, kPanelTextWidth - 3)) {
      // Partings name their trick in the text, so the first row starts at the edge and only the
      // later ones are indented.
      text.rows.push_back({(first ? "" : "   ") + row});
      first = false;
    }
  }
  return text;
}
