// The deal: four hand records built from North's and South's cards, the
// small-card limit, and the deal diagram.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cards/cards.h"

struct HandRecord {
  Holding holding;   // North/South: cards in hand; defenders: cards they may still hold
  std::string played;  // cards played in completed tricks, most recent first
  char trickCard = '?';  // card on the table in the trick in progress
  std::uint8_t tricksWon = 0;
};

extern HandRecord Hands[5];  // 1..4: North, East, South, West

void SetUpDeal(std::string_view north, std::string_view south, int knownWest, int knownEast);
void ComputeSmallCardLimit();
char SmallCardLimit();
std::string HandText(Seat seat);  // the holding cut to 13 characters
void KnownCardTexts(std::string& west, std::string& east);
void DrawDeal();
void DrawSeat(Seat seat);
