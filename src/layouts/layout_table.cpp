/*
 * Answers questions about classes of layouts: whether one still fits the cards the defenders have
 * shown, what it weighs and which value a list gives it. Functions that depend on the shown cards
 * turn them into two masks once per call, then test layouts against those masks. Classes are
 * stepped through with NextClass and their members with NextInClass; no result is kept between
 * calls.
 */
#include "layouts/layout_table.h"

#include <string>

#include "cards/deal.h"

namespace {

// The cards shown so far as two masks, so that a layout is tested with two
// bit operations instead of a walk over both texts.
struct ShownCards {
  LayoutMask west = 0;  // bits that must be set
  LayoutMask east = 0;  // bits that must be clear
  bool possible = true;  // false when a shown card is no unknown card at all
};

// Only ever clears possible, so one flag can serve both defenders' texts in turn.
void AddShown(LayoutContext& ctx, const std::string& text, LayoutMask& bits, bool& possible) {
  for (char c : text) {
    if (c == '-') continue;
    const std::uint16_t bit = CardBit(ctx, c);
    // A card that is not among the unknown cards lies with neither defender
    // under any mask.
    if (bit == 0)
      possible = false;
    else
      bits = static_cast<LayoutMask>(bits | bit);
  }
}

ShownCards CurrentShown(LayoutContext& ctx) {
  std::string west, east;
  KnownCardTexts(ctx, west, east);
  ShownCards shown;
  AddShown(ctx, west, shown.west, shown.possible);
  AddShown(ctx, east, shown.east, shown.possible);
  return shown;
}

// With west 0101 and east 0010, mask 1101 fits, while 0111 fails because it gives West a card East
// has shown.
bool Fits(const ShownCards& shown, LayoutMask mask) {
  return shown.possible && (mask & shown.west) == shown.west && (mask & shown.east) == 0;
}

// Steps before testing, so mask itself is tested last and ends the loop. This relies on
// NextInClass cycling back to mask.
bool ClassFits(LayoutContext& ctx, const ShownCards& shown, LayoutMask mask, char limit) {
  LayoutMask member = mask;
  do {
    member = NextInClass(ctx, member, limit);
    if (Fits(shown, member) && LayoutMeetsConditions(ctx, member)) return true;
  } while (member != mask);
  return false;
}

// Nodes belong to the class when their ClassFirst is the same, so the list need not keep them
// together. Values 9, 9 give 9, and 9, 8 give kClassMixed at the second node.
std::uint8_t ValueOfClass(LayoutContext& ctx, const ShownCards& shown, LayoutMask mask, LayoutList list, char limit,
                          bool onlyConsistent) {
  const LayoutMask first = ClassFirst(ctx, mask, limit);
  std::uint8_t value = kClassEmpty;
  bool seen = false;
  for (const LayoutNode* node = list; node; node = node->next) {
    if (ClassFirst(ctx, node->mask, limit) != first) continue;
    if (onlyConsistent && !Fits(shown, node->mask)) continue;
    if (!seen) {
      value = node->value;
      seen = true;
    } else if (node->value != value) {
      return kClassMixed;
    }
  }
  return value;
}

}  // namespace

bool ConsistentWithShown(LayoutContext& ctx, LayoutMask mask) { return Fits(CurrentShown(ctx), mask); }

std::int32_t ConsistentWeight(LayoutContext& ctx) {
  const ShownCards shown = CurrentShown(ctx);
  std::int32_t sum = 0;
  const std::uint32_t count = LayoutCount(ctx);
  for (std::uint32_t mask = 0; mask < count; ++mask) {
    const auto m = static_cast<LayoutMask>(mask);
    if (Fits(shown, m)) sum += LayoutWeight(ctx, m);
  }
  return sum;
}

bool ClassConsistent(LayoutContext& ctx, LayoutMask mask, char limit) { return ClassFits(ctx, CurrentShown(ctx), mask, limit); }

bool ClassPossible(LayoutContext& ctx, LayoutMask mask, char limit) {
  if (!ctx.conditions.active) return true;
  LayoutMask member = mask;
  do {
    member = NextInClass(ctx, member, limit);
    if (LayoutMeetsConditions(ctx, member)) return true;
  } while (member != mask);
  return false;
}

// The class of mask 0 needs its own test, since NextPossibleClass begins with the class after the
// one it is given.
LayoutMask FirstPossibleClass(LayoutContext& ctx, char limit) {
  const LayoutMask first = ClassFirst(ctx, 0, limit);
  return ClassPossible(ctx, first, limit) ? first : NextPossibleClass(ctx, first, limit);
}

LayoutMask NextPossibleClass(LayoutContext& ctx, LayoutMask mask, char limit) {
  LayoutMask c = NextClass(ctx, mask, limit);
  while (c != 0 && !ClassPossible(ctx, c, limit)) c = NextClass(ctx, c, limit);
  return c;
}

// The class of mask counts as the first of the count tested. Running out of classes ends the walk
// early, and a count of 0 gives false.
bool AnyClassConsistent(LayoutContext& ctx, LayoutMask mask, char limit, int count) {
  const ShownCards shown = CurrentShown(ctx);
  bool result = false;
  LayoutMask c = mask;
  for (int tested = 0; tested < count; ++tested) {
    result = ClassFits(ctx, shown, c, limit);
    if (result) break;
    c = NextPossibleClass(ctx, c, limit);
    if (c == 0) break;
  }
  return result;
}

// Starts from the first member so that the loop's end test meets a mask of the cycle, whichever
// member the caller passed.
std::int32_t ClassWeight(LayoutContext& ctx, LayoutMask mask, char limit) {
  const LayoutMask first = ClassFirst(ctx, mask, limit);
  std::int32_t sum = 0;
  LayoutMask member = first;
  do {
    sum += LayoutWeight(ctx, member);
    member = NextInClass(ctx, member, limit);
  } while (member != first);
  return sum;
}

std::uint8_t ClassValue(LayoutContext& ctx, LayoutMask mask, LayoutList list, char limit, bool onlyConsistent) {
  return ValueOfClass(ctx, CurrentShown(ctx), mask, list, limit, onlyConsistent);
}

char ValueChar(std::uint8_t value) {
  if (value == kClassEmpty) return '.';
  if (value == kClassMixed) return '?';
  // Only the last digit is kept to fill one character: 9 gives '9', 10 gives '0' and 13 gives '3'.
  return static_cast<char>('0' + value % 10);
}
