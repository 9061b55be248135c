/*
 * Ranks cards through a compile-time table of positions in kCardOrder and keeps holdings sorted
 * with it. IsHigher compares two positions, and InsertCard uses it to find a card's place, so a
 * holding filled only through InsertCard stays highest first; DeleteCard preserves that order.
 */
#include "cards/cards.h"

#include <array>

namespace {

constexpr std::array<std::uint8_t, 256> MakeRankTable() {
  std::array<std::uint8_t, 256> table{};
  // Stores i + 1 so that 0 stays free for characters outside kCardOrder.
  for (std::size_t i = 0; i < kCardOrder.size(); ++i)
    table[static_cast<unsigned char>(kCardOrder[i])] = static_cast<std::uint8_t>(i + 1);
  return table;
}

constexpr std::array<std::uint8_t, 256> kRankPosition = MakeRankTable();

}  // namespace

int RankPosition(char c) { return kRankPosition[static_cast<unsigned char>(c)]; }

// Position 0 (outside kCardOrder) is below every position, so such a
// character ranks above every card.
bool IsHigher(char a, char b) {
  return kRankPosition[static_cast<unsigned char>(a)] < kRankPosition[static_cast<unsigned char>(b)];
}


bool AllCardsIn(std::string_view sub, std::string_view whole) {
  for (std::size_t i = sub.size(); i > 0; --i)
    if (!CardIn(sub[i - 1], whole)) return false;
  return true;
}

// Inserting 'J' into "AQ95" passes A and Q and gives "AQJ95". A duplicate is not refused; it lands
// behind its equal.
void InsertCard(char c, Holding& holding) {
  std::size_t i = 0;
  while (i < holding.size() && !IsHigher(c, holding[i])) ++i;
  holding.insert(holding.begin() + static_cast<std::ptrdiff_t>(i), c);
}

void PrependCard(char c, std::string& text) { text.insert(text.begin(), c); }

bool DeleteCard(char c, Holding& holding) {
  const std::size_t pos = holding.find(c);
  if (pos == Holding::npos) return false;
  holding.erase(pos, 1);
  return true;
}

const char* SeatName(int seat) {
  static const char* const kNames[5] = {"None", "North", "East", "South", "West"};
  return seat >= 0 && seat <= 4 ? kNames[seat] : "None";
}

std::string IntToStr(int value) { return std::to_string(value); }

// Keeps only the last digit: 12 gives '2'.
char DigitChar(int value) { return IntToStr(value).back(); }
