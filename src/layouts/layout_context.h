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

inline constexpr std::uint16_t kAnyWestLength = 0x3FFF;  // bits 0..13

// What declarer knows of the layout from the auction or the other suits. A
// layout that breaks a condition is impossible.
struct LayoutConditions {
  std::uint16_t westLengths = kAnyWestLength;  // bit k: West may hold k unknown cards
  Holding westHas, eastHas;                    // unknown cards placed with a defender
  bool Set() const { return westLengths != kAnyWestLength || !westHas.empty() || !eastHas.empty(); }
  bool operator==(const LayoutConditions&) const = default;
};

// The conditions of the current analysis on the mask bits.
struct ConditionState {
  bool active = false;
  std::uint16_t westLengths = kAnyWestLength;
  std::uint16_t westBits = 0;  // must be set
  std::uint16_t eastBits = 0;  // must be clear
  std::int32_t total = 0;      // weight of the possible layouts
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
  ConditionState conditions;
  // Searches the impossible layouts too, with weight 0 (only to measure
  // that way against leaving them out).
  bool searchImpossibleLayouts = false;
  LayoutNode* spareNodes = nullptr;
};
