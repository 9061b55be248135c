// The layout classes: their weights, the value a list gives a class, and the
// tests of layouts against the cards the defenders have shown so far.
#pragma once

#include <cstdint>

#include "layouts/layout_list.h"
#include "layouts/masks.h"

// Class values besides the trick counts 0..13.
inline constexpr std::uint8_t kClassEmpty = 254;    // no layout of the class in the list
inline constexpr std::uint8_t kClassMixed = 255;    // the layouts differ in their counts

// Every card West has shown is West's under the mask, and every card East has
// shown is East's; the show-out marks '-' are passed over.
bool ConsistentWithShown(LayoutContext& ctx, LayoutMask mask);
// Weight of all layouts that fit the cards shown; 0 when none does.
std::int32_t ConsistentWeight(LayoutContext& ctx);
// Only layouts that meet the conditions fit.
bool ClassConsistent(LayoutContext& ctx, LayoutMask mask, char limit);
// Some layout of the class meets the layout conditions: the tables show only
// these classes. Always true without conditions.
bool ClassPossible(LayoutContext& ctx, LayoutMask mask, char limit);
// The first possible class, and the one after the class of mask (0 after
// the last, as NextClass).
LayoutMask FirstPossibleClass(LayoutContext& ctx, char limit);
LayoutMask NextPossibleClass(LayoutContext& ctx, LayoutMask mask, char limit);
// Tests up to count possible classes from the class of mask on; true at the
// first one that fits the cards shown.
bool AnyClassConsistent(LayoutContext& ctx, LayoutMask mask, char limit, int count);
std::int32_t ClassWeight(LayoutContext& ctx, LayoutMask mask, char limit);
std::uint8_t ClassValue(LayoutContext& ctx, LayoutMask mask, LayoutList list, char limit, bool onlyConsistent);
char ValueChar(std::uint8_t value);
