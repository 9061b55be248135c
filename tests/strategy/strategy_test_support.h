// Building small strategies by hand for the strategy tests.
#pragma once

#include <initializer_list>
#include <utility>

#include "layouts/layout_list.h"
#include "strategy/strategy.h"

// A layout list from (mask, value) pairs, given in ascending mask order.
inline LayoutList MakeList(StrategyContext& ctx, std::initializer_list<std::pair<int, int>> nodes) {
  LayoutList head = nullptr;
  LayoutNode** link = &head;
  for (const auto& [mask, value] : nodes) {
    *link = NewLayoutNode(ctx, static_cast<LayoutMask>(mask), static_cast<std::uint8_t>(value),
                          nullptr);
    link = &(*link)->next;
  }
  return head;
}

// A strategy owning the given values on masks 0, 1, 2, ...
inline Strategy* MakeStrategy(StrategyContext& ctx, std::initializer_list<int> values,
                              int switches = 0, int crossings = 0, char card = '?') {
  LayoutList head = nullptr;
  LayoutNode** link = &head;
  int mask = 0;
  for (int v : values) {
    *link =
        NewLayoutNode(ctx, static_cast<LayoutMask>(mask++), static_cast<std::uint8_t>(v), nullptr);
    link = &(*link)->next;
  }
  PlayTreeNode* tree = nullptr;
  StrategyList none = nullptr;
  return NewStrategy(ctx, head, card, tree, static_cast<std::uint16_t>(crossings),
                     static_cast<std::uint16_t>(switches), none);
}
