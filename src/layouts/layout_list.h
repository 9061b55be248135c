// Sorted lists of layouts with a value each (North-South's tricks), built
// from a pool of spare nodes so that the search makes and drops lists without
// heap calls.
#pragma once

#include <cstdint>

#include "cards/cards.h"
#include "layouts/masks.h"

inline constexpr std::uint8_t kValueUnset = 255;  // not set yet (AllLayouts)
inline constexpr std::uint8_t kNoValue = 254;     // loses to any other value in a merge

struct LayoutNode {
  LayoutMask mask;
  std::uint8_t value;
  LayoutNode* next;
};

using LayoutList = LayoutNode*;

// From the pool, else from the budgeted heap; on failure releases `next` and
// gives null.
LayoutNode* NewLayoutNode(LayoutMask mask, std::uint8_t value, LayoutList next);
LayoutList AllLayouts();
LayoutList LayoutsWithCard(LayoutList list, Seat seat, char card);
LayoutList LayoutsWithFewer(LayoutList list, Seat seat, int limit);
LayoutList CopyLayoutList(LayoutList list);
void ReleaseLayoutList(LayoutList& list);
bool DisposeSpareNodes();
void SetLayoutValues(std::uint8_t value, LayoutList list);
void InsertLayout(LayoutMask mask, std::uint8_t value, LayoutList& list);
void SortLayoutList(LayoutList& list);
void ExchangeInLayoutList(LayoutList list, char c1, char c2);
LayoutList MergeLayoutLists(LayoutList a, LayoutList b);
void AddExchangedLayouts(LayoutList& list, char c1, char c2);

int LayoutListLength(LayoutList list);
int SpareNodeCount();
