#include "cards/known_play.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "cards/cards.h"
#include "cards/play.h"

// A plain minimax over open cards. Cards are bits of a 13-bit word (the two
// in bit 0, the ace in bit 12); two cards of one hand with no other card
// still in play between them are one choice. The value after each complete
// trick depends only on the cards left, the hands that may lead free and the
// entries left, so it is kept in a small table of the context across calls.

namespace {

using Cards = std::uint16_t;

constexpr int kEmpty = -1;  // no card on the table yet
constexpr int kVoid = -2;   // a show-out
constexpr int kNoLimit = 15;
constexpr std::size_t kCacheSize = std::size_t{1} << 12;

int BitOfRank(char c) {
  const std::size_t at = kRanks.find(c);
  return at == std::string_view::npos ? kEmpty : static_cast<int>(12 - at);
}

Cards CardsOf(const Holding& holding) {
  Cards cards = 0;
  for (char c : holding) {
    const int bit = BitOfRank(c);
    if (bit >= 0) cards = static_cast<Cards>(cards | (1u << bit));
  }
  return cards;
}

bool IsNS(Seat seat) { return seat == kNorth || seat == kSouth; }

class KnownPlay {
 public:
  KnownPlay(DealContext& ctx, std::vector<std::uint64_t>& cache) : cache_(cache) {
    for (Seat seat = kNorth; seat <= kWest; ++seat) {
      hand_[seat] = CardsOf(ctx.hands[seat].holding);
      const char card = ctx.hands[seat].trickCard;
      table_[seat] = card == '-' ? kVoid : card == '?' ? kEmpty : BitOfRank(card);
    }
    if (hand_[kEast] && hand_[kWest]) {
      ctx.reports.Report("KnownPositionTricks called without void");
      hand_[kWest] = 0;
    }
    defenderWest_ = hand_[kWest] != 0;
    toPlay_ = ctx.play.toPlay;
    leader_ = toPlay_ == kNone ? kNone : ctx.play.trickLeader[ctx.play.trickCount];
    for (Seat seat : {kNorth, kSouth}) {
      const int left = EntriesLeft(ctx, seat);
      left_[seat] = left == kUnlimitedEntries ? kNoLimit : std::min(left, kMaxEntries);
      if (toPlay_ == kNone && LeadIsFree(ctx, seat)) free_ |= FreeBit(seat);
    }
  }

  int Run() { return Further(); }

 private:
  static std::uint8_t FreeBit(Seat seat) { return seat == kNorth ? 1 : 2; }

  Cards Live() const {
    Cards live = static_cast<Cards>(hand_[kNorth] | hand_[kEast] | hand_[kSouth] | hand_[kWest]);
    for (Seat seat = kNorth; seat <= kWest; ++seat)
      if (table_[seat] >= 0) live = static_cast<Cards>(live | (1u << table_[seat]));
    return live;
  }

  // The highest card of each group of the hand's cards that no other card
  // in play separates, from the highest down.
  template <typename Visit>
  void ForEachChoice(Cards hand, Visit visit) {
    const Cards live = Live();
    bool previousOwn = false;  // the card above (in play) is the hand's own
    for (int bit = 12; bit >= 0; --bit) {
      const Cards card = static_cast<Cards>(1u << bit);
      if (!(live & card)) continue;
      const bool own = (hand & card) != 0;
      if (own && !previousOwn && !visit(bit)) return;
      previousOwn = own;
    }
  }

  int Further() {
    if (toPlay_ == kNone) return Lead();
    const Seat seat = toPlay_;
    if (!hand_[seat]) return Play(seat, kVoid);
    if (IsNS(seat)) {
      const int bound = 1 + std::max(std::popcount(hand_[kNorth]), std::popcount(hand_[kSouth]));
      int best = 0;
      ForEachChoice(hand_[seat], [&](int bit) {
        best = std::max(best, Play(seat, bit));
        return best < bound;
      });
      return best;
    }
    int worst = 99;
    ForEachChoice(hand_[seat], [&](int bit) {
      worst = std::min(worst, Play(seat, bit));
      return worst > 0;
    });
    return worst;
  }

  std::uint64_t Key() const {
    std::uint64_t key = hand_[kNorth];
    key = key << 13 | hand_[kSouth];
    key = key << 13 | static_cast<Cards>(hand_[kEast] | hand_[kWest]);
    key = key << 1 | (defenderWest_ ? 1u : 0u);
    key = key << 2 | free_;
    key = key << 4 | static_cast<std::uint64_t>(left_[kNorth]);
    key = key << 4 | static_cast<std::uint64_t>(left_[kSouth]);
    return key;
  }

  int Lead() {
    if (!hand_[kNorth] && !hand_[kSouth]) return 0;
    const std::uint64_t key = Key();
    // An entry: the key, a mark that it is filled, and the count.
    std::uint64_t& slot = cache_[(key * 0x9E3779B97F4A7C15ull) >> 52];
    if ((slot >> 5) == key && (slot & 16u)) return static_cast<int>(slot & 15u);
    const int bound = std::max(std::popcount(hand_[kNorth]), std::popcount(hand_[kSouth]));
    int best = 0;
    for (Seat seat : {kNorth, kSouth}) {
      if (!hand_[seat] || best >= bound) continue;
      const bool free = (free_ & FreeBit(seat)) != 0;
      if (!free && left_[seat] == 0) continue;
      const int left = left_[seat];
      if (!free && left != kNoLimit) --left_[seat];
      leader_ = toPlay_ = seat;
      ForEachChoice(hand_[seat], [&](int bit) {
        best = std::max(best, Play(seat, bit));
        return best < bound;
      });
      leader_ = toPlay_ = kNone;
      left_[seat] = left;
    }
    slot = key << 5 | 16u | static_cast<std::uint64_t>(best);
    return best;
  }

  // The seat to play plays the card of that bit, or shows out.
  int Play(Seat seat, int bit) {
    if (bit >= 0) hand_[seat] = static_cast<Cards>(hand_[seat] & ~(1u << bit));
    table_[seat] = bit;
    int result;
    const Seat next = NextSeat[seat];
    if (next != leader_) {
      toPlay_ = next;
      result = Further();
    } else {
      Seat winner = kNorth;
      for (Seat s : {kEast, kSouth, kWest})
        if (table_[s] > table_[winner]) winner = s;
      const int table[5] = {0, table_[1], table_[2], table_[3], table_[4]};
      const Seat leader = leader_;
      const std::uint8_t free = free_;
      for (Seat s = kNorth; s <= kWest; ++s) table_[s] = kEmpty;
      free_ = IsNS(winner) ? FreeBit(winner) : 0;
      leader_ = toPlay_ = kNone;
      result = (IsNS(winner) ? 1 : 0) + Lead();
      free_ = free;
      leader_ = leader;
      for (Seat s = kNorth; s <= kWest; ++s) table_[s] = table[s];
    }
    toPlay_ = seat;
    table_[seat] = kEmpty;
    if (bit >= 0) hand_[seat] = static_cast<Cards>(hand_[seat] | (1u << bit));
    return result;
  }

  std::vector<std::uint64_t>& cache_;
  Cards hand_[5] = {};
  int table_[5] = {kEmpty, kEmpty, kEmpty, kEmpty, kEmpty};
  bool defenderWest_ = false;
  Seat toPlay_ = kNone, leader_ = kNone;
  int left_[5] = {};
  std::uint8_t free_ = 0;
};

}  // namespace

int KnownPositionTricks(DealContext& ctx) {
  if (ctx.knownPlayCache.size() != kCacheSize) ctx.knownPlayCache.assign(kCacheSize, 0);
  return KnownPlay(ctx, ctx.knownPlayCache).Run();
}
