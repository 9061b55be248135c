// A plain solver for the test of the search: every card of every hand is
// played out, trick by trick, over concrete layouts of the defenders' cards,
// with no equivalent cards and no end-position counts. Declarer sees only the
// cards played; the defenders see everything. It keeps, at each point of the
// play, the lines of play that no other line equals or betters on every
// layout, and reads the best chance per goal and the best expected tricks
// from them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace brute {

inline constexpr int kUnlimited = -1;

struct Problem {
  std::string north, south;
  int knownWest = 0, knownEast = 0;
  // Bit k: West may hold exactly k of the unknown cards.
  std::uint32_t westLengths = 0x3FFF;
  std::string westHas, eastHas;  // unknown cards placed with a defender
  int entriesNorth = kUnlimited, entriesSouth = kUnlimited;
  int start = 0;  // 0 either hand, 1 North, 3 South
  // The rule by which a trick is credited: a trick whose highest card is at
  // or below this card while a defender followed counts for nobody.
  // Once a defender is void the rest is counted by rank alone (the way the
  // end-position count of the program counts it): the tricks that end after
  // the show-out are credited to the highest card, small or not.
  char smallCardLimit = '2';
};

// Weights over a common denominator: best[0] the best sum of tricks times
// weight, best[g] the best weight of the layouts that reach g tricks.
struct Result {
  std::array<std::int64_t, 11> best{};
  std::int64_t total = 0;  // weight of every possible layout
};

Result Solve(const Problem& problem);

}  // namespace brute
