// The layout probability table: one row per layout class with the class's
// a-priori probability and each lettered line's tricks in it, and the tests
// of layouts against the cards the defenders have shown so far.
#pragma once

#include <cstdint>

#include "layouts/layout_list.h"
#include "layouts/masks.h"
#include "platform/text_output.h"
#include "strategy/results.h"
#include "strategy/strategy.h"

// Class values besides the trick counts 0..13.
inline constexpr std::uint8_t kClassEmpty = 254;    // no layout of the class in the list
inline constexpr std::uint8_t kClassMixed = 255;    // the layouts differ in their counts

// Every card West has shown is West's under the mask, and every card East has
// shown is East's; the show-out marks '-' are passed over.
bool ConsistentWithShown(LayoutMask mask);
// Weight of all layouts that fit the cards shown; 0 when none does.
std::int32_t ConsistentWeight();
bool ClassConsistent(LayoutMask mask, char limit);
// Tests up to count classes from the class of mask on; true at the first one
// that fits the cards shown.
bool AnyClassConsistent(LayoutMask mask, char limit, int count);
std::int32_t ClassWeight(LayoutMask mask, char limit);
std::uint8_t ClassValue(LayoutMask mask, LayoutList list, char limit, bool onlyConsistent);
char ValueChar(std::uint8_t value);

// One class row, no line end.
void WriteClassRow(TextOut& output, LayoutMask mask, char limit, const LineTableArray& lines,
                   char firstLetter, int maxColumns, const Strategy* highlight);
// The heading, then a line end before each class row; the last row is left
// open. Always at least one row.
void WriteLayoutTable(TextOut& output, const LineTableArray& lines, char firstLetter, int maxColumns,
                      const Strategy* highlight, LayoutMask startMask, char limit, int maxRows);
