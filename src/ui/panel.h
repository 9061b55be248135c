// The layout panel: the right half of the screen shows the layout probability
// table while lines are selected and walked, sixteen class rows at a time,
// scrolled by the arrow and page keys at every prompt. Whoever shows the panel
// owns its record and hands it to every function here.
#pragma once

#include <cstdint>

#include "layouts/masks.h"
#include "search/analysis.h"
#include "strategy/results.h"
#include "strategy/strategy.h"
#include "ui/line_words.h"

inline constexpr int kPanelClassRows = 16;
inline constexpr int kPanelColumns = 9;

// What the panel shows: the layout table unless a key at the line prompt
// asks for another view.
enum class PanelView : std::uint8_t {
  kLayouts,
  kGoals,    // the strategy x goal table
  kPayoffs,  // the payoff table (matchpoint and IMP analyses)
  kWords,    // a line in words
};

struct LayoutPanelRecord {
  LineTableArray lines{};  // not owned
  std::uint16_t top = 0;   // position of the first class on display
  std::uint16_t rows = 0;  // number of layout classes
  char firstColumn = 'A';
  const Strategy* currentLine = nullptr;  // the line being walked

  PanelView view = PanelView::kLayouts;
  // The tables of the other views come from the whole result; without one
  // only the line in words is offered. Not owned.
  const AnalysisResult* result = nullptr;
  LineWords words;  // the line the words view tells
  // The first row of a text view on display. Drawing a line in words during
  // a walk moves it to bring the sentence in play into view, once for each
  // sentence (`followed`), so that the user can still scroll away from it.
  mutable std::uint16_t textTop = 0;
  mutable int followed = -1;
};

void InitLayoutPanel(AnalysisContext& ctx, LayoutPanelRecord& panel, const LineTableArray& lines);
// Switches the view and shows its text from the top.
void SetPanelView(LayoutPanelRecord& panel, PanelView view);
// Tab at the line prompt: layouts, strategy x goal table, payoff table (in a
// matchpoint or IMP analysis), layouts again; from a line in words, the
// layouts. Nothing changes without the result.
void NextPanelView(AnalysisContext& ctx, LayoutPanelRecord& panel);
void SetPanelCurrentLine(LayoutPanelRecord& panel, const Strategy* line);
void SetPanelFirstColumn(LayoutPanelRecord& panel, char letter);

LayoutMask ClassAt(AnalysisContext& ctx, int n);
// Draws the panel's view: the layout table, or the text of another view.
void DrawLayoutPanel(AnalysisContext& ctx, const LayoutPanelRecord& panel);
void ScrollPanelUp(AnalysisContext& ctx, LayoutPanelRecord& panel, int n);
void ScrollPanelDown(AnalysisContext& ctx, LayoutPanelRecord& panel, int n);
void ClearLayoutPanel();
// The next key that is not a scroll key; every scroll key read before it
// scrolls the panel (and redraws it, moved or not).
int GetKeyScrolling(AnalysisContext& ctx, LayoutPanelRecord& panel);
