#include "strategy/dominance.h"

#include <algorithm>

void DominanceIndex::Build(const std::uint8_t* values, int vectors, int lanes) {
  vectors_ = vectors;
  lanes_ = lanes;
  words_ = (vectors + 63) / 64;
  top_.assign(static_cast<std::size_t>(lanes), 0);
  for (int i = 0; i < vectors; ++i)
    for (int l = 0; l < lanes; ++l) {
      std::uint8_t& top = top_[static_cast<std::size_t>(l)];
      top = std::max(top, values[static_cast<std::size_t>(i) * static_cast<std::size_t>(lanes) +
                                 static_cast<std::size_t>(l)]);
    }
  first_.assign(static_cast<std::size_t>(lanes), 0);
  int sets = 0;
  for (int l = 0; l < lanes; ++l) {
    first_[static_cast<std::size_t>(l)] = sets;
    sets += top_[static_cast<std::size_t>(l)];
  }
  bits_.assign(static_cast<std::size_t>(sets) * static_cast<std::size_t>(words_), 0);
  for (int i = 0; i < vectors; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << (i % 64);
    const auto word = static_cast<std::size_t>(i / 64);
    for (int l = 0; l < lanes; ++l) {
      const int v = values[static_cast<std::size_t>(i) * static_cast<std::size_t>(lanes) +
                           static_cast<std::size_t>(l)];
      for (int t = 1; t <= v; ++t)
        bits_[static_cast<std::size_t>(first_[static_cast<std::size_t>(l)] + t - 1) *
                  static_cast<std::size_t>(words_) +
              word] |= bit;
    }
  }
}

const std::uint64_t* DominanceIndex::Reaching(int lane, int threshold) const {
  return bits_.data() +
         static_cast<std::size_t>(first_[static_cast<std::size_t>(lane)] + threshold - 1) *
             static_cast<std::size_t>(words_);
}

void DominanceIndex::All(int limit, MemberSet& set) const {
  limit = std::clamp(limit, 0, vectors_);
  const int words = (limit + 63) / 64;
  if (set.words.size() < static_cast<std::size_t>(words_)) set.words.resize(static_cast<std::size_t>(words_));
  std::fill(set.words.begin(), set.words.begin() + words, ~std::uint64_t{0});
  if (limit % 64) set.words[static_cast<std::size_t>(words - 1)] = (std::uint64_t{1} << (limit % 64)) - 1;
  set.lo = 0;
  set.hi = words;
}

bool DominanceIndex::Keep(const std::uint8_t* query, int from, int to, bool atMost,
                          MemberSet& set) const {
  std::uint64_t* found = set.words.data();
  int lo = set.lo, hi = set.hi;
  for (int l = from; l < to && lo < hi; ++l) {
    const int top = top_[static_cast<std::size_t>(l)];
    const int q = query[l - from];
    const std::uint64_t* reaching;
    std::uint64_t flip;
    if (atMost) {
      if (q >= top) continue;  // every vector is at most q here
      reaching = Reaching(l, q + 1);
      flip = ~std::uint64_t{0};
    } else {
      if (q == 0) continue;
      if (q > top) {
        lo = hi;
        break;
      }
      reaching = Reaching(l, q);
      flip = 0;
    }
    for (int w = lo; w < hi; ++w) found[w] &= reaching[w] ^ flip;
    while (lo < hi && !found[lo]) ++lo;
    while (hi > lo && !found[hi - 1]) --hi;
  }
  set.lo = lo;
  set.hi = hi;
  return lo < hi;
}

bool DominanceIndex::KeepAtLeast(const std::uint8_t* query, int from, int to, MemberSet& set) const {
  return Keep(query, from, to, false, set);
}

bool DominanceIndex::KeepAtMost(const std::uint8_t* query, int from, int to, MemberSet& set) const {
  return Keep(query, from, to, true, set);
}

void CopyMembers(const MemberSet& from, MemberSet& to) {
  if (to.words.size() < from.words.size()) to.words.resize(from.words.size());
  std::copy(from.words.begin() + from.lo, from.words.begin() + from.hi, to.words.begin() + from.lo);
  to.lo = from.lo;
  to.hi = from.hi;
}
