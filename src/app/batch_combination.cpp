/*
 * Turns the two hands' texts into card holdings and checks them, with the known counts and
 * conditions, before an analysis is run on them. MakeCombination has to come first, because the
 * limits CheckCounts applies depend on the finished length of both hands. Both give the first
 * problem they meet as text, and a combination may be partly filled when they do.
 */
#include "app/batch_combination.h"

#include <algorithm>
#include <cctype>

#include "app/batch_messages.h"
#include "layouts/masks.h"
#include "ui/entry.h"

namespace {

// The cards of one hand, highest first, and the number of x's in it.
std::string ParseHand(std::string_view text, const char* seat, Holding& cards, int& small) {
  cards.clear();
  small = 0;
  if (text == "-") return "";
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    if (c == '1' && i + 1 < text.size() && text[i + 1] == '0') {
      c = 'T';
      ++i;
    }
    // An x is counted here, not placed, since the card it becomes depends on the named cards of
    // both hands.
    if (c == 'X') {
      ++small;
      continue;
    }
    if (kRanks.find(c) == std::string_view::npos)
      return "unknown character " + Quoted(text[i]) + " in " + seat + "'s cards \"" +
             std::string(text) + "\"";
    if (CardIn(c, cards)) return "card '" + std::string(1, c) + "' twice in " + seat + "'s cards";
    InsertCard(c, cards);
  }
  return "";
}

// The lowest card that neither hand holds; there is one whenever the two
// hold fewer than 13 cards.
char LowestFreeCard(const Holding& north, const Holding& south) {
  // The loop stops at the ace without testing it, so the size of the hands must have been checked
  // before.
  char card = '2';
  while (card != 'A' && (CardIn(card, north) || CardIn(card, south))) card = NextHigherOf(card);
  return card;
}

std::string CheckKnownCounts(const Combination& combination) {
  if (combination.knownWest < 0 || combination.knownWest > 13)
    return OutOfRange("known West cards", combination.knownWest, 0, 13);
  const int nsCards = static_cast<int>(combination.north.size() + combination.south.size());
  // The defenders' 26 places must also hold the 13 - nsCards missing cards, so both counts
  // together reach at most 13 + nsCards. With 8 cards held and 10 known West, East may have 11;
  // with 5 known West the sum gives 16 and the cap of 13 applies.
  const int eastHigh = std::min(13, 13 - combination.knownWest + nsCards);
  if (combination.knownEast < 0 || combination.knownEast > eastHigh)
    return OutOfRange("known East cards", combination.knownEast, 0, eastHigh);
  return "";
}

std::string CheckTricksNeeded(const BatchSettings& settings, const Combination& combination) {
  if (!settings.imp) return "";
  const int longest =
      static_cast<int>(std::max(combination.north.size(), combination.south.size()));
  // This is level + 6 less the 13 - longest tricks left outside the longer hand's cards. At level
  // 3 with a longest hand of 5 the range is 1 to 9.
  const int low = std::max(longest + settings.contract.level - 7, 0);
  const int high = settings.contract.level + 6;
  if (settings.tricksNeeded < low || settings.tricksNeeded > high)
    return OutOfRange("tricks needed", settings.tricksNeeded, low, high);
  return "";
}

}  // namespace

std::string MakeCombination(std::string_view northText, std::string_view southText,
                            Combination& combination) {
  int northSmall = 0, southSmall = 0;
  std::string problem = ParseHand(northText, "North", combination.north, northSmall);
  if (problem.empty()) problem = ParseHand(southText, "South", combination.south, southSmall);
  if (!problem.empty()) return problem;
  for (char c : combination.north)
    if (CardIn(c, combination.south)) return "card '" + std::string(1, c) + "' in both hands";
  // The x's count towards the lengths before they are placed, so LowestFreeCard runs only on sizes
  // that passed.
  problem = CombinationProblem(combination.north.size() + static_cast<std::size_t>(northSmall),
                               combination.south.size() + static_cast<std::size_t>(southSmall));
  if (!problem.empty()) return problem;
  // The named cards of both hands are already in place, so no x takes one of them. For "AQx" and
  // "J2x" North's x becomes 3 and South's then 4.
  for (int i = 0; i < northSmall; ++i)
    InsertCard(LowestFreeCard(combination.north, combination.south), combination.north);
  for (int i = 0; i < southSmall; ++i)
    InsertCard(LowestFreeCard(combination.north, combination.south), combination.south);
  return "";
}

std::string CheckCounts(const BatchSettings& settings, const Combination& combination) {
  std::string problem = CheckKnownCounts(combination);
  if (problem.empty()) problem = CheckTricksNeeded(settings, combination);
  // The conditions are tested last, with counts already known to be in range.
  if (problem.empty())
    problem = LayoutConditionsProblem(combination.north, combination.south, combination.knownWest,
                                      combination.knownEast, combination.conditions);
  return problem;
}
