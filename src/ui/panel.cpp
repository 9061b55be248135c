/*
 * Draws the right half of the screen, either the layout table or a text of rows, and scrolls it
 * while a prompt waits for a key. GetKeyScrolling passes the scroll keys to the two scroll
 * functions, which move the top row of the current view and redraw through DrawLayoutPanel. The
 * table scrolls by `top`, the text views by `textTop`; a text is built anew for each drawing, so
 * only positions in it are kept. InitLayoutPanel must run first, as it counts the rows that limit
 * the table's scrolling.
 */
#include "ui/panel.h"

#include "cards/deal.h"
#include "layouts/layout_table.h"
#include "ui/layout_table_text.h"
#include "platform/console.h"
#include "platform/text_output.h"
#include "ui/keys.h"
#include "ui/panel_views.h"

namespace {

// Forty columns by seventeen rows: one row for the heading and kPanelClassRows below it.
constexpr int kLeft = 41, kTop = 2, kRight = 80, kBottom = 18;
constexpr int kPageRows = 8;

void PanelWindow() { con::Window(kLeft, kTop, kRight, kBottom); }

constexpr std::string_view kMoreAbove = "PgUp   ^ PgUp  ^  PgUp   ^";
constexpr std::string_view kMoreBelow = "PgDn   v PgDn  v  PgDn   v";

bool SpecialAnalysis(const AnalysisContext& ctx) {
  return ctx.special.matchpoint || ctx.special.imp;
}

// The goal table needs the result, and the payoff table needs a special analysis as well; without
// them the text is empty and the panel is drawn blank.
PanelText ViewText(AnalysisContext& ctx, const LayoutPanelRecord& panel) {
  switch (panel.view) {
    case PanelView::kGoals:
      if (panel.result) return GoalTableText(ctx, *panel.result);
      break;
    case PanelView::kPayoffs:
      if (panel.result && SpecialAnalysis(ctx)) return PayoffTableText(ctx, panel.lines);
      break;
    case PanelView::kWords:
      return WordsText(panel.words);
    case PanelView::kLayouts:
      break;
  }
  return {};
}

// During a walk of the line told in words: the sentence of the trick in play,
// or -1.
int SentenceShown(AnalysisContext& ctx, const LayoutPanelRecord& panel) {
  // Words about a line other than the one walked give -1, and then none of their rows is dimmed.
  if (panel.view != PanelView::kWords || !panel.currentLine ||
      panel.currentLine->letter != panel.words.letter)
    return -1;
  const TrickSentence* s = SentenceInPlay(ctx, panel.words.sentences);
  // The distance from the start of the vector is the index that WordsText stored in the rows of
  // this sentence.
  return s ? static_cast<int>(s - panel.words.sentences.data()) : -1;
}

// Brings the rows of a sentence that has just come into play into view.
void Follow(const LayoutPanelRecord& panel, const PanelText& text, int sentence) {
  // Noting -1 as well means that a sentence which leaves play and comes back is followed again.
  if (sentence == panel.followed) return;
  panel.followed = sentence;
  // Rows outside the sentences carry -1 too, so without this return the search below would match
  // them.
  if (sentence < 0) return;
  int first = -1, last = -1;
  for (int i = 0; i < static_cast<int>(text.rows.size()); ++i) {
    if (text.rows[static_cast<std::size_t>(i)].sentence != sentence) continue;
    if (first < 0) first = i;
    last = i;
  }
  if (first < 0) return;
  if (first < panel.textTop || last >= panel.textTop + kPanelClassRows)
    panel.textTop = static_cast<std::uint16_t>(first);
}

// Negative when the text ends before the panel does: 20 rows seen from row 8 give 20 - 8 - 16 =
// -4.
int TextRowsBelow(const PanelText& text, int top) {
  return static_cast<int>(text.rows.size()) - top - kPanelClassRows;
}

// A text view: its heading on the first row, sixteen rows of it below, with
// the same marks as the layout table where more lies above or below. During
// a walk the sentence in play stands out.
void DrawTextView(AnalysisContext& ctx, const LayoutPanelRecord& panel) {
  const PanelText text = ViewText(ctx, panel);
  const int inPlay = SentenceShown(ctx, panel);
  Follow(panel, text, inPlay);
  const int size = static_cast<int>(text.rows.size());
  // Pulls the top back so that the text ends on the panel's last row: with 30 rows a top of 20
  // becomes 14. This comes after Follow, which may have set the top close to the end.
  if (panel.textTop > 0 && TextRowsBelow(text, panel.textTop) < 0)
    panel.textTop = static_cast<std::uint16_t>(size > kPanelClassRows ? size - kPanelClassRows : 0);
  ConsoleState saved;
  SaveConsole(saved);
  PanelWindow();
  con::ClrScr();
  con::TextColor(kWhite);
  con::Write(text.heading.substr(0, kPanelTextWidth));
  for (int r = 0; r < kPanelClassRows && panel.textTop + r < size; ++r) {
    const PanelRow& row = text.rows[static_cast<std::size_t>(panel.textTop + r)];
    con::GotoXY(1, r + 2);
    // The rows on partings belong to no sentence, so during a walk they are grey too.
    con::TextColor(inPlay >= 0 && row.sentence != inPlay ? kDarkGrey : kWhite);
    con::Write(std::string_view(row.text).substr(0, kPanelTextWidth));
  }
  con::TextColor(kWhite);
  // The marks have no rows of their own: each replaces the first or last text row, which is why
  // the row is cleared before the mark is written.
  if (panel.textTop > 0) {
    con::GotoXY(1, 2);
    con::ClrEol();
    con::Write(kMoreAbove);
  }
  if (TextRowsBelow(text, panel.textTop) > 0) {
    con::GotoXY(1, kPanelClassRows + 1);
    con::ClrEol();
    con::Write(kMoreBelow);
  }
  RestoreConsole(saved);
}

int TextRowCount(AnalysisContext& ctx, const LayoutPanelRecord& panel) {
  return static_cast<int>(ViewText(ctx, panel).rows.size());
}

}  // namespace

void InitLayoutPanel(AnalysisContext& ctx, LayoutPanelRecord& panel, const LineTableArray& lines) {
  panel.top = 0;
  panel.lines = lines;
  panel.firstColumn = 'A';
  panel.currentLine = nullptr;
  panel.words = LineWords{};
  SetPanelView(panel, PanelView::kLayouts);
  const char limit = SmallCardLimit(ctx);
  const LayoutMask first = FirstPossibleClass(ctx, limit);
  // NextClass climbs through the class firsts and wraps to 0 after the last,
  // so the walk ends within LayoutCount steps; the bound only guards a state
  // that was never set up. Only the classes the table shows are rows.
  std::uint32_t count = 1;
  const std::uint32_t bound = LayoutCount(ctx) > 0 ? LayoutCount(ctx) : 1;
  // The first class is counted before the loop starts, so three more classes after it make `rows`
  // 4.
  for (LayoutMask c = NextPossibleClass(ctx, first, limit); c != first && c != 0 && count < bound;
       c = NextPossibleClass(ctx, c, limit))
    ++count;
  panel.rows = static_cast<std::uint16_t>(count);
}

// Also called with the view unchanged when `words` has been replaced, because the old position and
// followed sentence refer to the former text.
void SetPanelView(LayoutPanelRecord& panel, PanelView view) {
  panel.view = view;
  panel.textTop = 0;
  panel.followed = -1;
}

void NextPanelView(AnalysisContext& ctx, LayoutPanelRecord& panel) {
  // Without a result the only step left is from the words back to the layouts.
  if (!panel.result) {
    if (panel.view == PanelView::kWords) SetPanelView(panel, PanelView::kLayouts);
    return;
  }
  switch (panel.view) {
    case PanelView::kLayouts:
      SetPanelView(panel, PanelView::kGoals);
      return;
    case PanelView::kGoals:
      SetPanelView(panel, SpecialAnalysis(ctx) ? PanelView::kPayoffs : PanelView::kLayouts);
      return;
    case PanelView::kPayoffs:
    case PanelView::kWords:
      break;
  }
  SetPanelView(panel, PanelView::kLayouts);
}

void SetPanelCurrentLine(LayoutPanelRecord& panel, const Strategy* line) {
  panel.currentLine = line;
}
void SetPanelFirstColumn(LayoutPanelRecord& panel, char letter) { panel.firstColumn = letter; }

// The n-th class, counted from 0, is found by walking from the first. Keep n below panel.rows, or
// the walk runs past the last class.
LayoutMask ClassAt(AnalysisContext& ctx, int n) {
  const char limit = SmallCardLimit(ctx);
  LayoutMask c = FirstPossibleClass(ctx, limit);
  for (int i = 0; i < n; ++i) c = NextPossibleClass(ctx, c, limit);
  return c;
}

void DrawLayoutPanel(AnalysisContext& ctx, const LayoutPanelRecord& panel) {
  if (!ctx.memory.Ok()) return;
  if (panel.view != PanelView::kLayouts) {
    DrawTextView(ctx, panel);
    return;
  }
  ConsoleState saved;
  SaveConsole(saved);
  PanelWindow();
  con::ClrScr();
  const char limit = SmallCardLimit(ctx);
  ConsoleOut out;
  WriteLayoutTable(ctx, out, panel.lines, panel.firstColumn, kPanelColumns, panel.currentLine,
                   ClassAt(ctx, panel.top), limit, kPanelClassRows);
  if (panel.top > 0) {
    con::GotoXY(1, 2);
    con::ClrEol();
    // The mark covers the row of class `top`, so that class is counted with those above it: at top
    // 3 the check takes the four classes 0 to 3. White means that one of them is still consistent,
    // grey that none is.
    con::TextColor(AnyClassConsistent(ctx, ClassAt(ctx, 0), limit, panel.top + 1) ? kWhite : kDarkGrey);
    con::Write(kMoreAbove);
    con::WriteLn();
  }
  if (panel.top + kPanelClassRows < panel.rows) {
    con::GotoXY(1, kPanelClassRows + 1);
    con::ClrEol();
    // The lower mark covers the sixteenth class in the same way: with 40 rows and top 3 the check
    // starts at class 18 and takes 40 - 3 - 15 = 22 classes, 18 to 39.
    const bool below = AnyClassConsistent(ctx, ClassAt(ctx, panel.top + kPanelClassRows - 1), limit,
                                          panel.rows - panel.top - (kPanelClassRows - 1));
    con::TextColor(below ? kWhite : kDarkGrey);
    con::Write(kMoreBelow);
  }
  RestoreConsole(saved);
}

void ScrollPanelDown(AnalysisContext& ctx, LayoutPanelRecord& panel, int n) {
  if (panel.view != PanelView::kLayouts) {
    const int rows = TextRowCount(ctx, panel);
    // Stops as soon as the last row is within the panel: with 20 rows, a step of 8 from the top
    // gives 4.
    for (int i = 0; i < n && panel.textTop + kPanelClassRows < rows; ++i) ++panel.textTop;
  } else {
    for (int i = 0; i < n && panel.top + kPanelClassRows < panel.rows; ++i) ++panel.top;
  }
  DrawLayoutPanel(ctx, panel);
}

void ScrollPanelUp(AnalysisContext& ctx, LayoutPanelRecord& panel, int n) {
  std::uint16_t& top = panel.view != PanelView::kLayouts ? panel.textTop : panel.top;
  // The step is cut to what lies above, since the position is unsigned and would wrap below zero:
  // 8 up from 3 moves 3.
  const int step = n < top ? n : top;
  if (step > 0) top = static_cast<std::uint16_t>(top - step);
  DrawLayoutPanel(ctx, panel);
}

void ClearLayoutPanel() {
  ConsoleState saved;
  SaveConsole(saved);
  PanelWindow();
  con::ClrScr();
  RestoreConsole(saved);
}

int GetKeyScrolling(AnalysisContext& ctx, LayoutPanelRecord& panel) {
  for (;;) {
    const int key = GetKey();
    switch (key) {
      case kKeyUp:
        ScrollPanelUp(ctx, panel, 1);
        break;
      case kKeyDown:
        ScrollPanelDown(ctx, panel, 1);
        break;
      case kKeyPgUp:
        ScrollPanelUp(ctx, panel, kPageRows);
        break;
      case kKeyPgDn:
        ScrollPanelDown(ctx, panel, kPageRows);
        break;
      // What any other key means is left to the prompt that asked for it.
      default:
        return key;
    }
  }
}
