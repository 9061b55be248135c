// An index over a set of value vectors (one small value per lane) for the
// question the combination of strategy lists asks most: which of the vectors
// are at least as large as a given one in every lane, or at most as large.
//
// Per lane and per threshold it keeps the set of vectors reaching it, as a
// bit set; a question is the intersection of one such set per lane, over a
// range of vectors that shrinks as the intersection empties.
#pragma once

#include <cstdint>
#include <vector>

class DominanceIndex {
 public:
  // Vector i is values[i * lanes .. i * lanes + lanes - 1]; every value is
  // below 128.
  void Build(const std::uint8_t* values, int vectors, int lanes);

  // The vectors below `limit` that are at least `query` in every lane, as a
  // bit set of (limit + 63) / 64 words in `found`. False when there is none.
  bool AtLeast(const std::uint8_t* query, int limit, std::vector<std::uint64_t>& found) const;
  // The same for at most `query` in every lane.
  bool AtMost(const std::uint8_t* query, int limit, std::vector<std::uint64_t>& found) const;

  int Vectors() const { return vectors_; }

 private:
  // Bit set of the vectors whose value in `lane` is at least `threshold`
  // (1 <= threshold <= top_[lane]).
  const std::uint64_t* Reaching(int lane, int threshold) const;
  bool Intersect(const std::uint8_t* query, int limit, bool atMost,
                 std::vector<std::uint64_t>& found) const;

  int vectors_ = 0, lanes_ = 0, words_ = 0;
  std::vector<std::uint8_t> top_;  // largest value per lane
  std::vector<int> first_;         // per lane: index of its threshold-1 set in bits_
  std::vector<std::uint64_t> bits_;
};

// Calls visit(i) for every set bit i of the set, in rising order, until
// visit returns true; true when it did.
template <typename Visit>
bool ForEachMember(const std::vector<std::uint64_t>& set, Visit visit) {
  for (std::size_t w = 0; w < set.size(); ++w)
    for (std::uint64_t bits = set[w]; bits; bits &= bits - 1)
      if (visit(static_cast<int>(w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits)))))
        return true;
  return false;
}
