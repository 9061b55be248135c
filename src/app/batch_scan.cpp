/*
 * Lists suit combinations by walking two nested bit masks, one choosing the known ranks and one
 * dealing them to North or South, and reads which share of such a list to run.
 */
#include "app/batch_scan.h"

#include <bit>
#include <cstddef>

#include "app/batch_options.h"
#include "cards/cards.h"

namespace {

constexpr int kMaxHand = 9;
// The largest K of --part: far more parts than any scan has combinations.
constexpr long kMaxParts = 1'000'000;

}  // namespace

std::vector<ScanHands> ScanCombinations(int unknown) {
  std::vector<ScanHands> found;
  const int cards = 13 - unknown;
  for (unsigned set = 0; set < (1u << 13); ++set) {
    if (std::popcount(set) != cards) continue;
    std::string ranks;
    // Ranks are appended from bit 0 up, so both hands later come out in this same order.
    for (std::size_t r = 0; r < 13; ++r)
      if (set & (1u << r)) ranks += kRanks[r];
    for (unsigned split = 0; split < (1u << cards); ++split) {
      const int north = std::popcount(split);
      // With 1 unknown card, 12 are dealt, so only splits from 3-9 to 9-3 pass.
      if (north > kMaxHand || cards - north > kMaxHand) continue;
      ScanHands hands;
      for (std::size_t i = 0; i < ranks.size(); ++i)
        ((split >> i) & 1u ? hands.north : hands.south) += ranks[i];
      if (hands.north.empty()) hands.north = "-";
      if (hands.south.empty()) hands.south = "-";
      found.push_back(std::move(hands));
    }
  }
  return found;
}

std::string ParsePart(std::string_view what, std::string_view text, int& index, int& count) {
  const std::size_t slash = text.find('/');
  long i = 0, k = 0;
  // The missing slash is tested first, and k < i rejects "3/2"; on failure index and count keep
  // their old values.
  if (slash == std::string_view::npos ||
      ParseNumber(text.substr(0, slash), i) != NumberParse::kOk ||
      ParseNumber(text.substr(slash + 1), k) != NumberParse::kOk || i < 1 || k < i ||
      k > kMaxParts)
    return std::string(what) + ": '" + std::string(text) + "' is not a part I/K (1 <= I <= K <= " +
           std::to_string(kMaxParts) + ")";
  index = static_cast<int>(i);
  count = static_cast<int>(k);
  return "";
}
