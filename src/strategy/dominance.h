// An index over a set of value vectors (one small value per lane) for the
// question the combination of strategy lists asks most: which of the vectors
// are at least as large as a given one in every lane, or at most as large.
//
// Per lane and per threshold it keeps the set of vectors reaching it, as a
// bit set; a question is the intersection of one such set per lane, over a
// range of words that shrinks as the intersection empties.
#pragma once

#include <cstdint>

#include "platform/memory.h"
#include "platform/workers.h"

// One lane's condition of a question to the index: a set of the index, or
// its complement.
struct IndexTerm {
  const std::uint64_t* bits;
  std::uint64_t flip;  // all ones to take the complement
  int count;           // vectors in the term
};

// A set of the index's vectors; no bit is set outside words [lo, hi). It
// also holds the room of the questions that narrow it, so that an index can
// be asked by several threads at once, each with sets of its own.
struct MemberSet {
  explicit MemberSet(mem::ScratchHome& home) : words(home), terms(home) {}

  mem::ScratchVector<std::uint64_t> words;
  mem::ScratchVector<IndexTerm> terms;
  int lo = 0, hi = 0;

  bool Empty() const { return lo >= hi; }
  bool Has(int i) const {
    const int w = i / 64;
    return w >= lo && w < hi && (words[static_cast<std::size_t>(w)] >> (i % 64) & 1);
  }
};

class DominanceIndex {
 public:
  explicit DominanceIndex(mem::ScratchHome& home)
      : top_(home), stretchTop_(home), first_(home), bits_(home), counts_(home) {}

  // Vector i is values[i * lanes .. i * lanes + lanes - 1]; every value is
  // below 128. The work is shared out over the pool's threads, when given
  // (see RunItems for `budget`).
  void Build(const std::uint8_t* values, int vectors, int lanes, WorkerPool* pool = nullptr,
             const mem::Budget* budget = nullptr);

  // The vectors below `limit`.
  void All(int limit, MemberSet& set) const;
  // Keeps the members that are at least query[l - from] (at most, for
  // KeepAtMost) in every lane l of [from, to); false when none is left.
  bool KeepAtLeast(const std::uint8_t* query, int from, int to, MemberSet& set) const;
  bool KeepAtMost(const std::uint8_t* query, int from, int to, MemberSet& set) const;

  int Vectors() const { return vectors_; }
  int Lanes() const { return lanes_; }

 private:
  // Set `index` of bits_: index first_[l] + t - 1 holds the vectors whose
  // value in lane l is at least t (1 <= t <= top_[l]).
  const std::uint64_t* Set(int index) const;
  bool Keep(const std::uint8_t* query, int from, int to, bool atMost, MemberSet& set) const;

  int vectors_ = 0, lanes_ = 0, words_ = 0;
  mem::ScratchVector<std::uint8_t> top_;  // largest value per lane
  mem::ScratchVector<std::uint8_t> stretchTop_;  // the same of each stretch of vectors, while building
  mem::ScratchVector<int> first_;         // per lane: index of its threshold-1 set
  mem::ScratchVector<std::uint64_t> bits_;
  mem::ScratchVector<int> counts_;  // vectors in each set
};

// Copies a set (only its live range).
void CopyMembers(const MemberSet& from, MemberSet& to);

// Calls visit(i) for every member i of the set, in rising order, until
// visit returns true; true when it did.
template <typename Visit>
bool ForEachMember(const MemberSet& set, Visit visit) {
  for (int w = set.lo; w < set.hi; ++w)
    for (std::uint64_t bits = set.words[static_cast<std::size_t>(w)]; bits; bits &= bits - 1)
      if (visit(w * 64 + __builtin_ctzll(bits))) return true;
  return false;
}
