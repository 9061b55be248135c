// The layout probability table as text: one row per layout class with the
// class's a-priori probability and each lettered line's tricks in it.
#pragma once

#include "layouts/masks.h"
#include "platform/text_output.h"
#include "strategy/results.h"
#include "strategy/strategy.h"

// One class row, no line end.
void WriteClassRow(StrategyContext& ctx, TextOut& output, LayoutMask mask, char limit, const LineTableArray& lines,
                   char firstLetter, int maxColumns, const Strategy* highlight);
// The heading, then a line end before each class row; the last row is left
// open. Always at least one row.
void WriteLayoutTable(StrategyContext& ctx, TextOut& output, const LineTableArray& lines, char firstLetter, int maxColumns,
                      const Strategy* highlight, LayoutMask startMask, char limit, int maxRows);
