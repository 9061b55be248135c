// The combinations of quorvane-batch --scan: every one with a given number of
// unknown cards.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct ScanHands {
  std::string north, south;  // as the command line takes them; "-" for a void
};

// Every combination with `unknown` unknown cards (1 to 8): each set of
// 13 - unknown ranks, the sets in the order of their bits (the ace the
// lowest bit), each with every split between North and South that gives
// neither more than 9 cards, the splits in the order of their bits (a set
// bit puts the card with North).
std::vector<ScanHands> ScanCombinations(int unknown);

// --part I/K: 1 <= I <= K. Gives the message of what is wrong, or "".
std::string ParsePart(std::string_view what, std::string_view text, int& index, int& count);
