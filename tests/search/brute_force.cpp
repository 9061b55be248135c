/*
 * Solves a single-suit play problem by trying every line of play, with only dominance and memo
 * tables to cut the work. The constructor lists the possible East-West layouts with their weights;
 * Run then searches from the first lead and takes the best total for each goal. Lead, Follow and
 * Defender call one another through PlayNS, Next and CompleteTrick, passing a mask of the layouts
 * still possible and returning lines, each a trick count per layout. Once a defender shows out,
 * KnownFromHere finishes the play as an open-card minimax. The position lives in shared members,
 * so hands, table and counts must be put back after each branch.
 */
#include "search/brute_force.h"

#include <algorithm>
#include <bit>
#include <string>
#include <unordered_map>
#include <vector>

namespace brute {
namespace {

constexpr std::string_view kRanks = "AKQJT98765432";
// Seats run clockwise from 1, so seat % 4 + 1 is the next one: West (4) is followed by North (1).
// 0 is left to mean no seat.
constexpr int kNorth = 1, kEast = 2, kSouth = 3, kWest = 4;
// A layout is one bit of a 32-bit mask, so this cannot grow without a wider mask type. Five
// missing cards give at most 2^5 = 32 layouts.
constexpr int kMaxLayouts = 32;

// 13 for the ace down to 1 for the two; 0 for no card.
int Rank(char c) {
  const std::size_t at = kRanks.find(c);
  // The ten is at index 4 and gets 9. The table marks '-' and '?' are not in kRanks, so they rank
  // 0 and lose to any card.
  return at == std::string_view::npos ? 0 : static_cast<int>(13 - at);
}

using Values = std::array<std::int8_t, kMaxLayouts>;  // -1 where a layout is not covered
using Lines = std::vector<Values>;

// Declarer's choices are gathered as alternative lines, while a defender's choices are combined
// layout by layout with the minimum. This keeps declarer from using knowledge of the layout that
// the cards played have not yet shown.
class Solver {
 public:
  explicit Solver(const Problem& p) : p_(p) {
    for (char c : kRanks)
      if (p.north.find(c) == std::string::npos && p.south.find(c) == std::string::npos)
        unknown_ += c;
    const int n = static_cast<int>(unknown_.size());
    const int west = 13 - p.knownWest, east = 13 - p.knownEast;
    // Bit i of the mask gives missing card i to West, otherwise to East.
    for (int mask = 0; mask < (1 << n); ++mask) {
      std::string w, e;
      for (int i = 0; i < n; ++i)
        ((mask >> i) & 1 ? w : e) += unknown_[static_cast<std::size_t>(i)];
      const int k = static_cast<int>(w.size());
      // Bit k of westLengths allows West k cards; 0x1C, for example, allows 2, 3 or 4.
      if (!((p.westLengths >> k) & 1u)) continue;
      bool placed = true;
      for (char c : p.westHas) placed = placed && w.find(c) != std::string::npos;
      for (char c : p.eastHas) placed = placed && e.find(c) != std::string::npos;
      if (!placed) continue;
      // Vacant places: West's k cards and East's n - k cards in that order.
      std::int64_t weight = 1;
      // With two cards missing and 13 vacant places each, a 1-1 layout weighs 13 * 13 = 169 and a
      // 2-0 layout 13 * 12 = 156; the four layouts add up to 26 * 25 = 650. A hand without room
      // brings in a factor of 0, and the layout is dropped.
      for (int i = 0; i < k; ++i) weight *= std::max(0, west - i);
      for (int i = 0; i < n - k; ++i) weight *= std::max(0, east - i);
      if (weight == 0) continue;
      westCards_.push_back(w);
      eastCards_.push_back(e);
      weights_.push_back(weight);
    }
    // '?' marks a seat that has not played to the trick, '-' one that had no card to play.
    for (int s = kNorth; s <= kWest; ++s) table_[s] = '?';
    hand_[kNorth] = p.north;
    hand_[kSouth] = p.south;
  }

  Result Run() {
    Result result;
    for (std::int64_t w : weights_) result.total += w;
    const std::uint32_t all =
        weights_.size() >= 32 ? 0xFFFFFFFFu : (std::uint32_t{1} << weights_.size()) - 1u;
    const Lines lines = all ? Lead(all) : Lines{};
    for (const Values& v : lines) {
      // Slot 0 sums tricks times weight, and slot g the weight of the layouts with at least g
      // tricks. Weights 169 and 156 with 2 and 1 tricks give 494, 325 and 169. Each slot takes its
      // maximum separately, so different goals may come from different lines.
      std::array<std::int64_t, 11> totals{};
      for (std::size_t i = 0; i < weights_.size(); ++i) {
        totals[0] += v[i] * weights_[i];
        for (int g = 1; g <= 10; ++g)
          if (v[i] >= g) totals[static_cast<std::size_t>(g)] += weights_[i];
      }
      for (std::size_t g = 0; g <= 10; ++g) result.best[g] = std::max(result.best[g], totals[g]);
    }
    return result;
  }

 private:
  // The defenders' cards still out, as a text.
  std::string Out() const {
    std::string out;
    for (char c : unknown_)
      if (played_.find(c) == std::string::npos) out += c;
    return out;
  }

  // Looks at the cards dealt, played or not; Defender asks only about cards still out.
  bool Holds(int seat, std::size_t layout, char c) const {
    const std::string& cards = seat == kWest ? westCards_[layout] : eastCards_[layout];
    return cards.find(c) != std::string::npos;
  }

  bool Void(int seat, std::size_t layout) const {
    const std::string& cards = seat == kWest ? westCards_[layout] : eastCards_[layout];
    for (char c : cards)
      if (played_.find(c) == std::string::npos) return false;
    return true;
  }

  // Lead, Follow and Defender share one memo, so the key must hold whatever their result depends
  // on. The trick count belongs in it because lines store total tricks, not tricks still to come.
  std::string Key(std::uint32_t layouts) const {
    std::string key = hand_[kNorth] + '/' + hand_[kSouth] + '/' + played_ + '/';
    for (int s = kNorth; s <= kWest; ++s) key += table_[s];
    key += static_cast<char>('0' + leader_);
    key += static_cast<char>('0' + toPlay_);
    key += static_cast<char>('0' + tricks_);
    key += static_cast<char>('0' + lastWinner_ + 1);
    key += static_cast<char>('0' + used_[kNorth]);
    key += static_cast<char>('0' + used_[kSouth]);
    // Whether the tricks are counted by rank from here on.
    key += firstShowOut_ >= 0 ? 'v' : '.';
    key += std::to_string(layouts);
    return key;
  }

  static bool Covers(const Values& v, std::size_t i) { return v[i] >= 0; }

  // Drops every line that another equals or betters on every layout.
  static Lines Undominated(Lines lines, std::uint32_t layouts) {
    Lines kept;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      bool beaten = false;
      // Lines already dropped still take part: whatever beat them also beats the line they beat,
      // and the index rule for equal lines keeps two from removing each other.
      for (std::size_t j = 0; j < lines.size() && !beaten; ++j) {
        if (i == j) continue;
        bool atLeast = true, better = false;
        for (std::size_t l = 0; l < kMaxLayouts; ++l) {
          if (!((layouts >> l) & 1u)) continue;
          if (lines[j][l] < lines[i][l]) atLeast = false;
          if (lines[j][l] > lines[i][l]) better = true;
        }
        // Of equal lines the first stays.
        beaten = atLeast && (better || j < i);
      }
      if (!beaten) kept.push_back(lines[i]);
    }
    return kept;
  }

  // Leading from a hand that is not on lead costs one of its entries, unless these are unlimited.
  bool MayLead(int seat) const {
    if (hand_[seat].empty()) return false;
    const int entries = seat == kNorth ? p_.entriesNorth : p_.entriesSouth;
    return Free(seat) || entries == kUnlimited || used_[seat] < entries;
  }

  bool Free(int seat) const {
    // Before the first trick a start of 0 lets either hand lead. Later, a trick won by a defender
    // or by nobody leaves neither hand free.
    if (lastWinner_ < 0) return p_.start == 0 || p_.start == seat;
    return lastWinner_ == seat;
  }

  Lines Leaf(std::uint32_t layouts) const {
    Values v;
    v.fill(-1);
    for (std::size_t l = 0; l < kMaxLayouts; ++l)
      if ((layouts >> l) & 1u) v[l] = static_cast<std::int8_t>(tricks_);
    return {v};
  }

  Lines Lead(std::uint32_t layouts) {
    if (firstShowOut_ >= 0) return KnownFromHere(layouts);
    const bool nsEmpty = hand_[kNorth].empty() && hand_[kSouth].empty();
    // Without a card or an entry to lead, declarer takes no more tricks in the suit.
    if (nsEmpty || (!MayLead(kNorth) && !MayLead(kSouth))) return Leaf(layouts);
    const std::string key = Key(layouts);
    if (auto found = memo_.find(key); found != memo_.end()) return found->second;
    Lines all;
    for (int seat : {kNorth, kSouth}) {
      if (!MayLead(seat)) continue;
      const bool free = Free(seat);
      // Counted before the play, so that the positions below, and their memo keys, see the entry
      // as spent.
      if (!free) ++used_[seat];
      leader_ = seat;
      // A copy, because PlayNS erases from and inserts into the hand during the loop.
      const std::string cards = hand_[seat];
      for (char c : cards) {
        Lines next = PlayNS(seat, c, layouts);
        all.insert(all.end(), next.begin(), next.end());
      }
      if (!free) --used_[seat];
      leader_ = 0;
    }
    Lines result = Undominated(std::move(all), layouts);
    memo_.emplace(key, result);
    return result;
  }

  // The seat after `seat` is to play, or the trick is complete.
  Lines Next(int seat, std::uint32_t layouts) {
    // Coming back to the leader means all four seats have played.
    const int after = seat % 4 + 1;
    if (after != leader_) {
      toPlay_ = after;
      Lines r =
          (after == kEast || after == kWest) ? Defender(after, layouts) : Follow(after, layouts);
      toPlay_ = seat;
      return r;
    }
    return CompleteTrick(layouts);
  }

  Lines PlayNS(int seat, char c, std::uint32_t layouts) {
    std::string& hand = hand_[seat];
    const std::size_t at = hand.find(c);
    if (c != '-') hand.erase(at, 1);
    table_[seat] = c;
    // A '-' counts as a play too, which keeps firstShowOut_ comparable with this number.
    ++cardsPlayed_;
    Lines r = Next(seat, layouts);
    --cardsPlayed_;
    table_[seat] = '?';
    // The card returns to its old place, so the hand reads the same in later memo keys.
    if (c != '-') hand.insert(at, 1, c);
    return r;
  }

  Lines Follow(int seat, std::uint32_t layouts) {
    if (firstShowOut_ >= 0) return KnownFromHere(layouts);
    if (hand_[seat].empty()) return PlayNS(seat, '-', layouts);
    const std::string key = Key(layouts);
    if (auto found = memo_.find(key); found != memo_.end()) return found->second;
    Lines all;
    const std::string cards = hand_[seat];
    for (char c : cards) {
      Lines next = PlayNS(seat, c, layouts);
      all.insert(all.end(), next.begin(), next.end());
    }
    Lines result = Undominated(std::move(all), layouts);
    memo_.emplace(key, result);
    return result;
  }

  // Every card the defender may show, each in the layouts that give it to
  // him; a line answers each of them, and in each layout the defence picks
  // the card that is worst for declarer.
  Lines Defender(int seat, std::uint32_t layouts) {
    if (firstShowOut_ >= 0) return KnownFromHere(layouts);
    const std::string key = Key(layouts);
    if (auto found = memo_.find(key); found != memo_.end()) return found->second;
    Values none;
    none.fill(-1);
    // One line covering no layout is the neutral start: joining it with the first card's options
    // yields those options unchanged.
    Lines acc{none};
    std::uint32_t covered = 0;
    const auto cross = [&](char c, std::uint32_t with) {
      if (!with) return;
      table_[seat] = c;
      if (c != '-') played_ += c;
      const int firstShowOut = firstShowOut_;
      const int voidSeat = voidSeat_;
      if (c == '-' && firstShowOut_ < 0) {
        // Taken before the count goes up, so it is the show-out's number counted from 0.
        firstShowOut_ = cardsPlayed_;
        voidSeat_ = seat;
      }
      ++cardsPlayed_;
      Lines options = Next(seat, with);
      --cardsPlayed_;
      firstShowOut_ = firstShowOut;
      voidSeat_ = voidSeat;
      if (c != '-') played_.pop_back();
      table_[seat] = '?';
      Lines joined;
      // Declarer may answer each defender's card in a different way, so every line so far pairs
      // with every option for this card.
      for (const Values& a : acc)
        for (const Values& b : options) {
          Values j;
          for (std::size_t l = 0; l < kMaxLayouts; ++l) {
            if (!Covers(a, l))
              j[l] = b[l];
            else if (!Covers(b, l))
              j[l] = a[l];
            else
              j[l] = std::min(a[l], b[l]);
          }
          joined.push_back(j);
        }
      covered |= with;
      // Pruning after every card keeps the product small. It loses nothing, since a line at least
      // as good everywhere stays so after further joins.
      acc = Undominated(std::move(joined), covered);
    };
    for (char c : Out()) {
      std::uint32_t with = 0;
      for (std::size_t l = 0; l < kMaxLayouts; ++l)
        if (((layouts >> l) & 1u) && Holds(seat, l, c)) with |= std::uint32_t{1} << l;
      cross(c, with);
    }
    // A defender must follow suit, so '-' is possible only in layouts where his cards are gone.
    std::uint32_t empty = 0;
    for (std::size_t l = 0; l < kMaxLayouts; ++l)
      if (((layouts >> l) & 1u) && Void(seat, l)) empty |= std::uint32_t{1} << l;
    cross('-', empty);
    memo_.emplace(key, acc);
    return acc;
  }

  Lines CompleteTrick(std::uint32_t layouts) {
    int best = kNorth;
    for (int s : {kEast, kSouth, kWest})
      if (Rank(table_[s]) > Rank(table_[best])) best = s;
    const bool defendersOut = table_[kEast] == '-' && table_[kWest] == '-';
    // A show-out as the last card of a trick counts from the next trick on.
    const bool byRank = firstShowOut_ >= 0 && firstShowOut_ < cardsPlayed_ - 1;
    int winner = best;
    // Winner 0 means the trick counts for nobody. With a limit of '9', a trick won by the nine is
    // not counted and one won by the ten is; when both defenders had no card, it goes to the
    // highest card regardless.
    if (!byRank && Rank(table_[best]) <= Rank(p_.smallCardLimit) && !defendersOut) winner = 0;
    const int won = winner == kNorth || winner == kSouth;
    const std::array<char, 5> table = table_;
    const int lastWinner = lastWinner_, leader = leader_, toPlay = toPlay_;
    for (int s = kNorth; s <= kWest; ++s) table_[s] = '?';
    tricks_ += won;
    lastWinner_ = winner;
    leader_ = toPlay_ = 0;
    Lines r = Lead(layouts);
    leader_ = leader;
    toPlay_ = toPlay;
    lastWinner_ = lastWinner;
    tricks_ -= won;
    table_ = table;
    return r;
  }

  // Once a defender has shown out, every layout still possible gives his
  // partner all the cards still out: the rest of the play is the same game
  // in each of them, played with open cards.
  Lines KnownFromHere(std::uint32_t layouts) {
    // Further counts only tricks from here on, so its memo works for any number already won.
    const int further = Further();
    Values v;
    v.fill(-1);
    for (std::size_t l = 0; l < kMaxLayouts; ++l)
      if ((layouts >> l) & 1u) v[l] = static_cast<std::int8_t>(tricks_ + further);
    return {v};
  }

  static std::uint64_t CardBits(const std::string& cards) {
    std::uint64_t bits = 0;
    for (char c : cards) bits |= std::uint64_t{1} << Rank(c);
    return bits;
  }

  static std::uint64_t TableCode(char c) {
    return c == '?' ? 15u : c == '-' ? 14u : static_cast<std::uint64_t>(Rank(c));
  }

  std::pair<std::uint64_t, std::uint64_t> KnownKey() const {
    // Ranks 1 to 13 fit in 14 bits, hence the shifts by 14 and 28, with bit 42 for the void
    // defender.
    const std::uint64_t first = CardBits(hand_[kNorth]) | CardBits(hand_[kSouth]) << 14 |
                                CardBits(Out()) << 28 | std::uint64_t(voidSeat_ == kWest) << 42;
    std::uint64_t second = 0;
    // Four bits hold a rank of 1 to 13, with 14 and 15 left for '-' and '?'.
    for (int s = kNorth; s <= kWest; ++s) second = second << 4 | TableCode(table_[s]);
    second = second << 3 | static_cast<std::uint64_t>(leader_);
    second = second << 3 | static_cast<std::uint64_t>(toPlay_);
    second = second << 3 | static_cast<std::uint64_t>(lastWinner_ + 1);
    second = second << 4 | static_cast<std::uint64_t>(used_[kNorth]);
    second = second << 4 | static_cast<std::uint64_t>(used_[kSouth]);
    return {first, second};
  }

  struct KeyHash {
    std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& k) const {
      return std::hash<std::uint64_t>()(k.first * 0x9E3779B97F4A7C15ull ^ k.second);
    }
  };

  // North-South's tricks from here on (the trick on the table included),
  // declarer taking the most and the live defender the fewest.
  int Further() {
    const auto key = KnownKey();
    if (auto found = known_.find(key); found != known_.end()) return found->second;
    int result = 0;
    // No seat to play means the position is between tricks.
    if (toPlay_ == 0) {
      result = KnownLead();
    } else if (toPlay_ == kNorth || toPlay_ == kSouth) {
      std::string& hand = hand_[toPlay_];
      if (hand.empty()) {
        result = KnownPlay('-');
      } else {
        result = -1;
        const std::string cards = hand;
        for (char c : cards) result = std::max(result, KnownPlay(c));
      }
    } else {
      // The defender who showed out has nothing left, so his partner holds every card still out.
      const std::string out = toPlay_ == voidSeat_ ? std::string() : Out();
      if (out.empty()) {
        result = KnownPlay('-');
      } else {
        result = 99;
        for (char c : out) result = std::min(result, KnownPlay(c));
      }
    }
    known_.emplace(key, result);
    return result;
  }

  int KnownLead() {
    if (!MayLead(kNorth) && !MayLead(kSouth)) return 0;
    int best = 0;
    for (int seat : {kNorth, kSouth}) {
      if (!MayLead(seat)) continue;
      const bool free = Free(seat);
      if (!free) ++used_[seat];
      // KnownPlay reads the seat from toPlay_, so it is set along with the leader.
      leader_ = toPlay_ = seat;
      const std::string cards = hand_[seat];
      for (char c : cards) best = std::max(best, KnownPlay(c));
      leader_ = toPlay_ = 0;
      if (!free) --used_[seat];
    }
    return best;
  }

  // The seat to play plays c (a card of its own or of the cards still out).
  int KnownPlay(char c) {
    const int seat = toPlay_;
    const bool ns = seat == kNorth || seat == kSouth;
    std::size_t at = 0;
    if (c != '-') {
      if (ns) {
        at = hand_[seat].find(c);
        hand_[seat].erase(at, 1);
      } else {
        played_ += c;
      }
    }
    table_[seat] = c;
    int result;
    const int after = seat % 4 + 1;
    if (after != leader_) {
      toPlay_ = after;
      result = Further();
    } else {
      // The highest card wins here without regard to smallCardLimit.
      int best = kNorth;
      for (int s : {kEast, kSouth, kWest})
        if (Rank(table_[s]) > Rank(table_[best])) best = s;
      const int won = best == kNorth || best == kSouth;
      const std::array<char, 5> table = table_;
      const int lastWinner = lastWinner_, leader = leader_;
      for (int s = kNorth; s <= kWest; ++s) table_[s] = '?';
      lastWinner_ = best;
      leader_ = toPlay_ = 0;
      // Adds this trick to the rest; the position is restored only after the recursion.
      result = won + Further();
      leader_ = leader;
      lastWinner_ = lastWinner;
      table_ = table;
    }
    toPlay_ = seat;
    table_[seat] = '?';
    if (c != '-') {
      if (ns)
        hand_[seat].insert(at, 1, c);
      else
        played_.pop_back();
    }
    return result;
  }

  // A reference: the problem must outlive the solver.
  const Problem& p_;
  std::string unknown_;
  std::vector<std::string> westCards_, eastCards_;
  std::vector<std::int64_t> weights_;
  std::array<std::string, 5> hand_;
  std::array<char, 5> table_{};
  std::string played_;  // the defenders' cards played so far
  // leader_ and toPlay_ are 0 between tricks. lastWinner_ is -1 before the first trick and 0 after
  // one that counted for nobody.
  int leader_ = 0, toPlay_ = 0, tricks_ = 0, lastWinner_ = -1;
  int cardsPlayed_ = 0;
  int firstShowOut_ = -1;  // the number of the card that was the first show-out
  int voidSeat_ = 0;       // the defender who showed out first
  std::unordered_map<std::pair<std::uint64_t, std::uint64_t>, int, KeyHash> known_;
  // Entries spent on leads, by seat.
  std::array<int, 5> used_{};
  std::unordered_map<std::string, Lines> memo_;
};

}  // namespace

Result Solve(const Problem& problem) { return Solver(problem).Run(); }

}  // namespace brute
