// The layouts of one analysis: its unknown cards as mask bits, the weight of
// each layout and the pool of spare list nodes. Extends the cards' state.
#pragma once

#include <array>
#include <cstdint>

#include "cards/deal_context.h"

using LayoutMask = std::uint16_t;

struct LayoutNode {
  LayoutMask mask;
  std::uint8_t value;
  LayoutNode* next;
};

using LayoutList = LayoutNode*;

inline constexpr int kMaxUnknownCards = 13;

struct MaskState {
  Holding unknownCards;
  std::array<std::uint16_t, 256> cardBit{};  // every character, so a stray one reads 0
  std::uint16_t layoutCount = 0;
  int unknownCount = 0;
};

struct WeightState {
  std::int32_t denominator = 1;
  std::array<std::int32_t, kMaxUnknownCards + 1> byWestCount{};
};

struct LayoutContext : DealContext {
  LayoutContext();
  ~LayoutContext();

  MaskState masks;
  WeightState weights;
  LayoutNode* spareNodes = nullptr;
};
