// Cards of the analysed suit, holdings, seats and a few small helpers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A card is one rank character of kCardOrder; '-' is no card (a show-out) and
// '?' a card not played yet.
using Card = char;
// Cards of one hand, highest first.
using Holding = std::string;

inline constexpr std::string_view kCardOrder = "AKQJT98765432-";
inline constexpr std::string_view kRanks = "AKQJT98765432";

// Seats: play passes North, East, South, West.
using Seat = int;
inline constexpr Seat kNone = 0, kNorth = 1, kEast = 2, kSouth = 3, kWest = 4;
inline constexpr Seat NextSeat[5] = {0, 2, 3, 4, 1};
inline constexpr Seat PreviousSeat[5] = {0, 4, 1, 2, 3};
inline constexpr Seat PartnerSeat[5] = {0, 3, 4, 1, 2};

// The neighbour tables: NextLower['A'] is 'K', ..., NextLower['2'] is '-';
// NextHigher is the reverse. Code 0 where not set.
struct NeighbourTables {
  char lower[256];
  char higher[256];
};

constexpr NeighbourTables MakeNeighbourTables() {
  NeighbourTables t{};
  for (std::size_t i = 0; i + 1 < kCardOrder.size(); ++i) {
    t.lower[static_cast<unsigned char>(kCardOrder[i])] = kCardOrder[i + 1];
    t.higher[static_cast<unsigned char>(kCardOrder[i + 1])] = kCardOrder[i];
  }
  return t;
}

inline constexpr NeighbourTables kNeighbours = MakeNeighbourTables();

inline char NextLowerOf(char c) { return kNeighbours.lower[static_cast<unsigned char>(c)]; }
inline char NextHigherOf(char c) { return kNeighbours.higher[static_cast<unsigned char>(c)]; }

// 1-based position in kCardOrder ('A' 1 .. '-' 14), 0 for any other character.
int RankPosition(char c);

// a ranks above b; a character outside kCardOrder counts as above every card.
bool IsHigher(char a, char b);
// Holdings are a few characters: a plain loop beats a library search here.
inline bool CardIn(char c, std::string_view text) {
  for (char t : text)
    if (t == c) return true;
  return false;
}
bool AllCardsIn(std::string_view sub, std::string_view whole);
// Inserts c before the first character that c is higher than.
void InsertCard(char c, Holding& holding);
void PrependCard(char c, std::string& text);
// Removes the first occurrence of c; false when there is none.
bool DeleteCard(char c, Holding& holding);

const char* SeatName(int seat);
std::string IntToStr(int value);
char DigitChar(int value);
inline std::int16_t MinInt(std::int16_t a, std::int16_t b) { return a < b ? a : b; }
inline std::int16_t MaxInt(std::int16_t a, std::int16_t b) { return a > b ? a : b; }
