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

inline constexpr int kPanelClassRows = 16;
inline constexpr int kPanelColumns = 9;

struct LayoutPanelRecord {
  LineTableArray lines{};  // not owned
  std::uint16_t top = 0;   // position of the first class on display
  std::uint16_t rows = 0;  // number of layout classes
  char firstColumn = 'A';
  const Strategy* currentLine = nullptr;  // the line being walked
};

void InitLayoutPanel(AnalysisContext& ctx, LayoutPanelRecord& panel, const LineTableArray& lines);
void SetPanelCurrentLine(LayoutPanelRecord& panel, const Strategy* line);
void SetPanelFirstColumn(LayoutPanelRecord& panel, char letter);

LayoutMask ClassAt(AnalysisContext& ctx, int n);
void DrawLayoutPanel(AnalysisContext& ctx, const LayoutPanelRecord& panel);
void ScrollPanelUp(AnalysisContext& ctx, LayoutPanelRecord& panel, int n);
void ScrollPanelDown(AnalysisContext& ctx, LayoutPanelRecord& panel, int n);
void ClearLayoutPanel();
// The next key that is not a scroll key; every scroll key read before it
// scrolls the panel (and redraws it, moved or not).
int GetKeyScrolling(AnalysisContext& ctx, LayoutPanelRecord& panel);
