/*
 * Looks lines up by letter, gets their sentences and the notes on where they part from other
 * lines, and prints both wrapped to a width. The gathered LineWords hold their own texts, so
 * printing needs neither the line table nor the strategy context. A letter without a line gives an
 * empty record with letter 0.
 */
#include "ui/line_words.h"

#include <cstdlib>
#include <string_view>

namespace {

// PartingTrick finds the number by this wording, so it must match the texts of LinesPartFrom;
// otherwise the partings are dropped.
constexpr std::string_view kAtTrick = " differ at trick ";

// A text broken into lines, the first after `head`, the others after three
// blanks.
void WriteHanging(TextOut& out, const std::string& head, const std::string& text, int width) {
  const std::string indent(3, ' ');
  // A width below 13 still wraps at 10 columns, so rows may then exceed the width asked for.
  const int room = width - static_cast<int>(indent.size());
  bool first = true;
  for (const std::string& row : WrapWords(text, room > 10 ? room : 10)) {
    out.WriteLn((first ? head : indent) + row);
    first = false;
  }
  // Without any rows the head is still written, so the line's letter is not lost.
  if (first) out.WriteLn(head);
}

std::string Joined(const std::vector<TrickSentence>& sentences) {
  std::string text;
  for (const TrickSentence& s : sentences) text += (text.empty() ? "" : " ") + s.text;
  return text;
}

}  // namespace

int PartingTrick(const std::string& partingText) {
  const std::size_t at = partingText.find(kAtTrick);
  if (at == std::string::npos) return 0;
  // The number ends at the first character that is no digit: "B and C differ at trick 2: ..."
  // gives 2.
  return std::atoi(partingText.c_str() + at + kAtTrick.size());
}

LineWords DescribeLetteredLine(StrategyContext& ctx, const LineTableArray& lines, char letter) {
  LineWords words;
  const Strategy* line = letter >= 'A' && letter <= 'Z' ? LineOf(lines, letter) : nullptr;
  if (!line) return words;
  words.letter = letter;
  std::vector<std::pair<const Strategy*, char>> others;
  std::vector<const Strategy*> all;
  for (char other = 'A'; other <= 'Z'; ++other) {
    const Strategy* b = LineOf(lines, other);
    if (b) all.push_back(b);
    if (b && other != letter) others.emplace_back(b, other);
  }
  // `all` includes the line itself, while `others` leaves it out.
  words.sentences = DescribeLine(ctx, *line, &all);
  std::vector<std::string> texts = LinesPartFrom(ctx, *line, letter, others);
  // texts[i] belongs to others[i], and the trick is read before the text is moved away.
  for (std::size_t i = 0; i < others.size(); ++i) {
    const int trick = PartingTrick(texts[i]);
    if (trick >= 1) words.partings.push_back(LineParting{others[i].second, trick, std::move(texts[i])});
  }
  return words;
}

std::vector<LineWords> DescribeLetteredLines(StrategyContext& ctx, const LineTableArray& lines) {
  std::vector<LineWords> all;
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    if (LineOf(lines, letter)) all.push_back(DescribeLetteredLine(ctx, lines, letter));
  return all;
}

void WriteLinesInWords(const std::vector<LineWords>& words, TextOut& out, int width) {
  out.WriteLn("Lines in words:");
  for (const LineWords& line : words)
    WriteHanging(out, std::string(1, line.letter) + ": ", Joined(line.sentences), width);
  // With partings gathered for both lines of a pair, only the lower letter's is written: B's from
  // C, not C's from B.
  for (const LineWords& line : words)
    for (const LineParting& parting : line.partings)
      if (parting.other > line.letter) WriteHanging(out, "", parting.text, width);
}
