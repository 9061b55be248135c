#include "ui/panel.h"

#include "cards/deal.h"
#include "layouts/layout_table.h"
#include "ui/layout_table_text.h"
#include "platform/console.h"
#include "platform/text_output.h"
#include "ui/keys.h"

namespace {

constexpr int kLeft = 41, kTop = 2, kRight = 80, kBottom = 18;
constexpr int kPageRows = 8;

void PanelWindow() { con::Window(kLeft, kTop, kRight, kBottom); }

}  // namespace

void InitLayoutPanel(AnalysisContext& ctx, LayoutPanelRecord& panel, const LineTableArray& lines) {
  panel.top = 0;
  panel.lines = lines;
  panel.firstColumn = 'A';
  panel.currentLine = nullptr;
  const char limit = SmallCardLimit(ctx);
  const LayoutMask first = FirstPossibleClass(ctx, limit);
  // NextClass climbs through the class firsts and wraps to 0 after the last,
  // so the walk ends within LayoutCount steps; the bound only guards a state
  // that was never set up. Only the classes the table shows are rows.
  std::uint32_t count = 1;
  const std::uint32_t bound = LayoutCount(ctx) > 0 ? LayoutCount(ctx) : 1;
  for (LayoutMask c = NextPossibleClass(ctx, first, limit); c != first && c != 0 && count < bound;
       c = NextPossibleClass(ctx, c, limit))
    ++count;
  panel.rows = static_cast<std::uint16_t>(count);
}

void SetPanelCurrentLine(LayoutPanelRecord& panel, const Strategy* line) {
  panel.currentLine = line;
}
void SetPanelFirstColumn(LayoutPanelRecord& panel, char letter) { panel.firstColumn = letter; }

LayoutMask ClassAt(AnalysisContext& ctx, int n) {
  const char limit = SmallCardLimit(ctx);
  LayoutMask c = FirstPossibleClass(ctx, limit);
  for (int i = 0; i < n; ++i) c = NextPossibleClass(ctx, c, limit);
  return c;
}

void DrawLayoutPanel(AnalysisContext& ctx, const LayoutPanelRecord& panel) {
  if (!ctx.memory.Ok()) return;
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
    con::TextColor(AnyClassConsistent(ctx, ClassAt(ctx, 0), limit, panel.top + 1) ? kWhite : kDarkGrey);
    con::Write("PgUp   ^ PgUp  ^  PgUp   ^");
    con::WriteLn();
  }
  if (panel.top + kPanelClassRows < panel.rows) {
    con::GotoXY(1, kPanelClassRows + 1);
    con::ClrEol();
    const bool below = AnyClassConsistent(ctx, ClassAt(ctx, panel.top + kPanelClassRows - 1), limit,
                                          panel.rows - panel.top - (kPanelClassRows - 1));
    con::TextColor(below ? kWhite : kDarkGrey);
    con::Write("PgDn   v PgDn  v  PgDn   v");
  }
  RestoreConsole(saved);
}

void ScrollPanelDown(AnalysisContext& ctx, LayoutPanelRecord& panel, int n) {
  for (int i = 0; i < n && panel.top + kPanelClassRows < panel.rows; ++i) ++panel.top;
  DrawLayoutPanel(ctx, panel);
}

void ScrollPanelUp(AnalysisContext& ctx, LayoutPanelRecord& panel, int n) {
  const int step = n < panel.top ? n : panel.top;
  if (step > 0) panel.top = static_cast<std::uint16_t>(panel.top - step);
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
      default:
        return key;
    }
  }
}
