#include "layouts/masks.h"

#include <array>
#include <bit>
#include <string>
#include <utility>

#include "cards/deal.h"
#include "layouts/fractions.h"

namespace {

std::uint16_t BitOf(LayoutContext& ctx, char card) { return ctx.masks.cardBit[static_cast<unsigned char>(card)]; }

// The small-card boundary of the class routines. A limit that is not an
// unknown card would give 0 and a division by zero; treating it as "no small
// cards" (every layout its own class) keeps the walks finite.
std::uint32_t ClassModulus(LayoutContext& ctx, char limit) {
  const std::uint32_t c = 2u * BitOf(ctx, limit);
  return c != 0 ? c : 1u;
}

std::uint16_t Wrap(LayoutContext& ctx, std::uint32_t value) {
  const std::uint32_t count = ctx.masks.layoutCount;
  return static_cast<std::uint16_t>(count != 0 ? value % count : 0);
}

}  // namespace

void SetUpDeal(LayoutContext& ctx, std::string_view north, std::string_view south, int knownWest,
               int knownEast) {
  SetUpHands(ctx, north, south);
  SetUpLayouts(ctx, ctx.hands[kEast].holding, knownWest, knownEast);
}

void SetUpLayouts(LayoutContext& ctx, std::string_view cards, int westKnown, int eastKnown) {
  ctx.masks.unknownCards.assign(cards.substr(0, kMaxUnknownCards));
  ctx.masks.cardBit.fill(0);
  std::uint32_t bit = 1;
  for (std::size_t i = ctx.masks.unknownCards.size(); i > 0; --i) {
    ctx.masks.cardBit[static_cast<unsigned char>(ctx.masks.unknownCards[i - 1])] = static_cast<std::uint16_t>(bit);
    bit *= 2;
  }
  ctx.masks.cardBit[static_cast<unsigned char>('-')] = 0;
  ctx.masks.layoutCount = static_cast<std::uint16_t>(bit);
  ctx.masks.unknownCount = static_cast<int>(ctx.masks.unknownCards.size());
  ComputeLayoutWeights(ctx, ctx.masks.unknownCount, westKnown, eastKnown);
  ctx.conditions = ConditionState{};
}

void SetLayoutConditions(LayoutContext& ctx, const LayoutConditions& conditions) {
  ConditionState state;
  state.active = conditions.Set();
  state.westLengths = conditions.westLengths;
  state.westBits = MaskOfHolding(ctx, conditions.westHas);
  state.eastBits = MaskOfHolding(ctx, conditions.eastHas);
  ctx.conditions = state;
  if (!state.active) return;
  std::int32_t total = 0;
  for (std::uint32_t mask = 0; mask < ctx.masks.layoutCount; ++mask)
    total += LayoutWeight(ctx, static_cast<LayoutMask>(mask));
  ctx.conditions.total = total;
}

bool LayoutMeetsConditions(LayoutContext& ctx, LayoutMask mask) {
  const ConditionState& c = ctx.conditions;
  if (!c.active) return true;
  return ((c.westLengths >> std::popcount(mask)) & 1u) && (mask & c.westBits) == c.westBits &&
         (mask & c.eastBits) == 0;
}

bool CardsExchangeable(const LayoutContext& ctx, char c1, char c2) {
  const ConditionState& c = ctx.conditions;
  if (!c.active || ctx.searchImpossibleLayouts) return true;
  const std::uint16_t b1 = ctx.masks.cardBit[static_cast<unsigned char>(c1)];
  const std::uint16_t b2 = ctx.masks.cardBit[static_cast<unsigned char>(c2)];
  const auto placedWith = [](std::uint16_t bits, std::uint16_t bit) { return (bits & bit) != 0; };
  return placedWith(c.westBits, b1) == placedWith(c.westBits, b2) &&
         placedWith(c.eastBits, b1) == placedWith(c.eastBits, b2);
}

std::string LayoutConditionsProblem(std::string_view north, std::string_view south, int westKnown,
                                    int eastKnown, const LayoutConditions& conditions) {
  for (const auto& [placed, seat] :
       {std::pair{std::string_view(conditions.westHas), "West"}, {conditions.eastHas, "East"}}) {
    for (char c : placed) {
      const std::string card(1, c);
      if (CardIn(c, north)) return card + " is placed with " + seat + " but North holds it";
      if (CardIn(c, south)) return card + " is placed with " + seat + " but South holds it";
    }
  }
  for (char c : conditions.westHas)
    if (CardIn(c, conditions.eastHas)) return std::string(1, c) + " is placed with both West and East";
  LayoutContext scratch;
  SetUpHands(scratch, north, south);
  SetUpLayouts(scratch, scratch.hands[kEast].holding, westKnown, eastKnown);
  SetLayoutConditions(scratch, conditions);
  if (TotalWeight(scratch) <= 0) return "no layout of the defenders' cards meets the conditions";
  return "";
}

const Holding& UnknownCards(LayoutContext& ctx) { return ctx.masks.unknownCards; }
std::uint16_t CardBit(LayoutContext& ctx, char card) { return BitOf(ctx, card); }
std::uint16_t LayoutCount(LayoutContext& ctx) { return ctx.masks.layoutCount; }

LayoutMask MaskOfHolding(LayoutContext& ctx, std::string_view holding) {
  std::uint32_t mask = 0;
  for (char c : holding.substr(0, kMaxUnknownCards)) mask += BitOf(ctx, c);
  return static_cast<LayoutMask>(mask);
}

// Reading the card's bit directly gives the same answer as walking the
// unknown cards: a card that is not unknown has bit 0 and reads as East's.
bool CardIsWith(LayoutContext& ctx, char card, Seat seat, LayoutMask mask) {
  const bool west = (mask & BitOf(ctx, card)) != 0;
  return seat == kEast ? !west : west;
}

void SplitLayout(LayoutContext& ctx, LayoutMask mask, Holding& east, Holding& west) {
  east.clear();
  west.clear();
  const std::size_t n = ctx.masks.unknownCards.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char card = ctx.masks.unknownCards[i];
    if ((mask >> (n - 1 - i)) & 1u)
      west.push_back(card);
    else
      east.push_back(card);
  }
}

std::string LayoutText(LayoutContext& ctx, LayoutMask mask, int width) {
  if (width < 1) return std::string();
  Holding east, west;
  SplitLayout(ctx, mask, east, west);
  const std::size_t target = static_cast<std::size_t>(width);
  // The shorter side is padded first (West on a tie) so that " - " lines up
  // in the same columns on every row of a table.
  while (west.size() + 3 + east.size() < target) {
    if (west.size() <= east.size())
      west.push_back(' ');
    else
      east.push_back(' ');
  }
  std::string text = west + " - " + east;
  if (text.size() > target) {
    text.resize(target - 1);
    text.push_back('>');
  }
  return text;
}

std::string ClassText(LayoutContext& ctx, LayoutMask mask, int width, char limit) {
  std::string text = LayoutText(ctx, mask, width);
  const Holding& cards = ctx.masks.unknownCards;
  const std::size_t d = cards.find(limit);
  // With the lowest unknown card as the limit every class is a single layout,
  // so there is nothing to hide.
  if (d == Holding::npos || d + 1 >= cards.size()) return text;
  for (std::size_t i = d; i < cards.size(); ++i) {
    const std::size_t at = text.find(cards[i]);
    if (at != std::string::npos) text[at] = 'x';
  }
  return text;
}

std::int32_t LayoutWeight(LayoutContext& ctx, LayoutMask mask) {
  if (ctx.conditions.active && !LayoutMeetsConditions(ctx, mask)) return 0;
  return WeightOfWestCount(ctx, std::popcount(mask));
}

std::int32_t VacantPlacesWeight(LayoutContext& ctx, LayoutMask mask) {
  return WeightOfWestCount(ctx, std::popcount(mask));
}

std::int32_t TotalWeight(LayoutContext& ctx) {
  return ctx.conditions.active ? ctx.conditions.total : LayoutDenominator(ctx);
}

bool SeatHoldsFewer(LayoutContext& ctx, Seat seat, LayoutMask mask, int limit) {
  // Only the bits of the unknown cards count, as they would in the split.
  const int westCount = std::popcount(static_cast<std::uint16_t>(mask & (ctx.masks.layoutCount - 1u)));
  const int count = seat == kEast ? ctx.masks.unknownCount - westCount : westCount;
  return count < limit;
}

Holding ExchangeInHolding(std::string_view holding, char c1, char c2) {
  Holding result;
  for (char c : holding.substr(0, kMaxUnknownCards)) {
    if (c == c1)
      c = c2;
    else if (c == c2)
      c = c1;
    InsertCard(c, result);
  }
  return result;
}

// Swapping the two cards between the hands is the same as swapping their
// bits; that also holds for a card that is not unknown (bit 0), which is what
// splitting, exchanging in both holdings and re-reading West's mask gives.
LayoutMask ExchangeInLayout(LayoutContext& ctx, LayoutMask mask, char c1, char c2) {
  return ExchangeBits(mask, BitOf(ctx, c1), BitOf(ctx, c2));
}

std::uint16_t PackLowBits(std::uint16_t w) {
  return static_cast<std::uint16_t>((std::uint32_t{1} << std::popcount(w)) - 1u);
}

std::uint16_t NextWithSameCount(std::uint16_t w) {
  if (w == 0) return 0;
  std::uint32_t b = w & (~std::uint32_t{w} + 1u);  // lowest set bit
  while (w & (b << 1)) b <<= 1;                    // top of the lowest run
  const std::uint32_t high = (w / b) * b + b;
  return static_cast<std::uint16_t>(high + PackLowBits(static_cast<std::uint16_t>(w % b)));
}

std::uint16_t SetLowestZeroBit(std::uint16_t w) { return static_cast<std::uint16_t>(w | (w + 1u)); }

LayoutMask ClassFirst(LayoutContext& ctx, LayoutMask mask, char limit) {
  const std::uint32_t c = ClassModulus(ctx, limit);
  return static_cast<LayoutMask>((mask / c) * c + PackLowBits(static_cast<std::uint16_t>(mask % c)));
}

LayoutMask NextInClass(LayoutContext& ctx, LayoutMask mask, char limit) {
  const std::uint32_t c = ClassModulus(ctx, limit);
  const std::uint32_t next = NextWithSameCount(static_cast<std::uint16_t>(mask % c));
  if (next >= c) return ClassFirst(ctx, mask, limit);
  return static_cast<LayoutMask>((mask / c) * c + next);
}

LayoutMask NextClass(LayoutContext& ctx, LayoutMask mask, char limit) {
  const std::uint32_t c = ClassModulus(ctx, limit);
  if (mask % c == c - 1) return Wrap(ctx, c * (mask / c + 1u));
  return Wrap(ctx, ClassFirst(ctx, SetLowestZeroBit(mask), limit));
}
