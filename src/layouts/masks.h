// The unknown cards of the current analysis and layouts as bit masks: one bit
// per unknown card, the lowest unknown card in bit 0, a set bit putting the
// card with West. Layout classes treat the cards at or below the small-card
// limit as interchangeable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cards/cards.h"
#include "layouts/layout_context.h"

// The hands (SetUpHands) and the layouts of their unknown cards, with the
// known counts of West and East.
void SetUpDeal(LayoutContext& ctx, std::string_view north, std::string_view south, int knownWest,
               int knownEast);

// Clears the layout conditions.
void SetUpLayouts(LayoutContext& ctx, std::string_view cards, int westKnown, int eastKnown);
// After SetUpLayouts: from now on the layouts that break a condition weigh 0
// and TotalWeight is the weight of the others.
void SetLayoutConditions(LayoutContext& ctx, const LayoutConditions& conditions);
bool LayoutMeetsConditions(LayoutContext& ctx, LayoutMask mask);
// Exchanging the two unknown cards in every layout keeps the possible
// layouts possible: neither is placed, or both are placed with one defender.
bool CardsExchangeable(const LayoutContext& ctx, char c1, char c2);
// Why the conditions cannot be met, or empty: a placed card that North or
// South holds or that is placed with both defenders, or no layout left with
// a weight.
std::string LayoutConditionsProblem(std::string_view north, std::string_view south, int westKnown,
                                    int eastKnown, const LayoutConditions& conditions);
const Holding& UnknownCards(LayoutContext& ctx);
std::uint16_t CardBit(LayoutContext& ctx, char card);  // 0 for a card that is not unknown
std::uint16_t LayoutCount(LayoutContext& ctx);       // 2 to the number of unknown cards

LayoutMask MaskOfHolding(LayoutContext& ctx, std::string_view holding);
// East (seat 2): the card's bit is clear; any other seat (West): it is set.
bool CardIsWith(LayoutContext& ctx, char card, Seat seat, LayoutMask mask);
void SplitLayout(LayoutContext& ctx, LayoutMask mask, Holding& east, Holding& west);
std::string LayoutText(LayoutContext& ctx, LayoutMask mask, int width);
std::string ClassText(LayoutContext& ctx, LayoutMask mask, int width, char limit);
// 0 for a layout that breaks a condition.
std::int32_t LayoutWeight(LayoutContext& ctx, LayoutMask mask);
// The weight by vacant places alone.
std::int32_t VacantPlacesWeight(LayoutContext& ctx, LayoutMask mask);
std::int32_t TotalWeight(LayoutContext& ctx);
bool SeatHoldsFewer(LayoutContext& ctx, Seat seat, LayoutMask mask, int limit);
Holding ExchangeInHolding(std::string_view holding, char c1, char c2);
LayoutMask ExchangeInLayout(LayoutContext& ctx, LayoutMask mask, char c1, char c2);
// The exchange on the cards' bits (CardBit of the two cards): when exactly
// one of the two bits is set, both flip.
inline LayoutMask ExchangeBits(LayoutMask mask, std::uint16_t bit1, std::uint16_t bit2) {
  const bool first = (mask & bit1) != 0;
  const bool second = (mask & bit2) != 0;
  return first != second ? static_cast<LayoutMask>(mask ^ (bit1 | bit2)) : mask;
}

std::uint16_t PackLowBits(std::uint16_t w);
std::uint16_t NextWithSameCount(std::uint16_t w);
std::uint16_t SetLowestZeroBit(std::uint16_t w);

LayoutMask ClassFirst(LayoutContext& ctx, LayoutMask mask, char limit);
LayoutMask NextInClass(LayoutContext& ctx, LayoutMask mask, char limit);
LayoutMask NextClass(LayoutContext& ctx, LayoutMask mask, char limit);
