// The unknown cards of the current analysis and layouts as bit masks: one bit
// per unknown card, the lowest unknown card in bit 0, a set bit putting the
// card with West. Layout classes treat the cards at or below the small-card
// limit as interchangeable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cards/cards.h"

using LayoutMask = std::uint16_t;

void SetUpLayouts(std::string_view cards, int westKnown, int eastKnown);
const Holding& UnknownCards();
std::uint16_t CardBit(char card);  // 0 for a card that is not unknown
std::uint16_t LayoutCount();       // 2 to the number of unknown cards

LayoutMask MaskOfHolding(std::string_view holding);
// East (seat 2): the card's bit is clear; any other seat (West): it is set.
bool CardIsWith(char card, Seat seat, LayoutMask mask);
void SplitLayout(LayoutMask mask, Holding& east, Holding& west);
std::string LayoutText(LayoutMask mask, int width);
std::string ClassText(LayoutMask mask, int width, char limit);
std::int32_t LayoutWeight(LayoutMask mask);
std::int32_t TotalWeight();
bool SeatHoldsFewer(Seat seat, LayoutMask mask, int limit);
Holding ExchangeInHolding(std::string_view holding, char c1, char c2);
LayoutMask ExchangeInLayout(LayoutMask mask, char c1, char c2);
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

LayoutMask ClassFirst(LayoutMask mask, char limit);
LayoutMask NextInClass(LayoutMask mask, char limit);
LayoutMask NextClass(LayoutMask mask, char limit);
