// Sorted lists of layouts with a value each (North-South's tricks), built
// from a pool of spare nodes so that the search makes and drops lists without
// heap calls.
#pragma once

#include <cstdint>

#include "cards/cards.h"
#include "layouts/layout_context.h"
#include "layouts/masks.h"

inline constexpr std::uint8_t kValueUnset = 255;  // not set yet (AllLayouts)
inline constexpr std::uint8_t kNoValue = 254;     // loses to any other value in a merge

// From the pool, else from the budgeted heap; on failure releases `next` and
// gives null.
LayoutNode* NewLayoutNode(LayoutContext& ctx, LayoutMask mask, std::uint8_t value, LayoutList next);
LayoutList AllLayouts(LayoutContext& ctx);
LayoutList LayoutsWithCard(LayoutContext& ctx, LayoutList list, Seat seat, char card);
LayoutList LayoutsWithFewer(LayoutContext& ctx, LayoutList list, Seat seat, int limit);
LayoutList CopyLayoutList(LayoutContext& ctx, LayoutList list);
void ReleaseLayoutList(LayoutContext& ctx, LayoutList& list);
bool DisposeSpareNodes(LayoutContext& ctx);
void SetLayoutValues(std::uint8_t value, LayoutList list);
void InsertLayout(LayoutContext& ctx, LayoutMask mask, std::uint8_t value, LayoutList& list);
void SortLayoutList(LayoutContext& ctx, LayoutList& list);
void ExchangeInLayoutList(LayoutContext& ctx, LayoutList list, char c1, char c2);
LayoutList MergeLayoutLists(LayoutContext& ctx, LayoutList a, LayoutList b);
void AddExchangedLayouts(LayoutContext& ctx, LayoutList& list, char c1, char c2);

int LayoutListLength(LayoutList list);
int SpareNodeCount(LayoutContext& ctx);
