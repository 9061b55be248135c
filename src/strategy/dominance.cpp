#include "strategy/dominance.h"

#include <algorithm>
#include <bit>

void DominanceIndex::Build(const std::uint8_t* values, int vectors, int lanes, WorkerPool* pool,
                           const mem::Budget* budget) {
  vectors_ = vectors;
  lanes_ = lanes;
  words_ = (vectors + 63) / 64;
  // The largest value of every lane: each stretch of vectors its own, then
  // the largest of those.
  constexpr std::size_t kTopStretch = 4096;
  const auto uLanes = static_cast<std::size_t>(lanes);
  const std::size_t stretches = (static_cast<std::size_t>(vectors) + kTopStretch - 1) / kTopStretch;
  stretchTop_.assign(stretches * uLanes, 0);
  RunStretches(pool, static_cast<std::size_t>(vectors), kTopStretch, budget, [&](std::size_t begin, std::size_t end) {
    std::uint8_t* top = stretchTop_.data() + begin / kTopStretch * uLanes;
    for (std::size_t i = begin; i < end; ++i)
      for (std::size_t l = 0; l < uLanes; ++l) top[l] = std::max(top[l], values[i * uLanes + l]);
  });
  top_.assign(uLanes, 0);
  for (std::size_t k = 0; k < stretches; ++k)
    for (std::size_t l = 0; l < uLanes; ++l) top_[l] = std::max(top_[l], stretchTop_[k * uLanes + l]);
  first_.assign(static_cast<std::size_t>(lanes), 0);
  int sets = 0;
  for (int l = 0; l < lanes; ++l) {
    first_[static_cast<std::size_t>(l)] = sets;
    sets += top_[static_cast<std::size_t>(l)];
  }
  bits_.assign(static_cast<std::size_t>(sets) * static_cast<std::size_t>(words_), 0);
  counts_.assign(static_cast<std::size_t>(sets), 0);
  // 64 vectors at a time (one word of every set), lane by lane; stretches
  // of words shared out. The values come in no order a branch could guess,
  // so a set's word is made by comparing all 64 of them.
  const auto stride = static_cast<std::size_t>(lanes);
  const auto setWords = static_cast<std::size_t>(words_);
  RunStretches(pool, setWords, 64, budget, [&](std::size_t begin, std::size_t end) {
    for (std::size_t w = begin; w < end; ++w) {
      const int count = std::min(vectors - 64 * static_cast<int>(w), 64);
      const std::uint8_t* block = values + 64 * w * stride;
      for (int l = 0; l < lanes; ++l) {
        const int top = top_[static_cast<std::size_t>(l)];
        if (top == 0) continue;
        std::uint8_t lane[64] = {};
        for (int i = 0; i < count; ++i)
          lane[i] = block[static_cast<std::size_t>(i) * stride + static_cast<std::size_t>(l)];
        const auto first = static_cast<std::size_t>(first_[static_cast<std::size_t>(l)]);
        for (int t = 0; t < top; ++t) {
          std::uint64_t reaching = 0;
          for (int i = 0; i < 64; ++i) reaching |= static_cast<std::uint64_t>(lane[i] > t) << i;
          bits_[(first + static_cast<std::size_t>(t)) * setWords + w] = reaching;
        }
      }
    }
  });
  const auto count = [&](std::size_t begin, std::size_t end) {
    for (std::size_t set = begin; set < end; ++set) {
      int reaching = 0;
      for (std::size_t w = 0; w < setWords; ++w) reaching += std::popcount(bits_[set * setWords + w]);
      counts_[set] = reaching;
    }
  };
  // The counts are shared out only where the sets are long enough to repay it.
  RunStretches(setWords > 64 ? pool : nullptr, static_cast<std::size_t>(sets), 16, budget, count);
}

const std::uint64_t* DominanceIndex::Set(int index) const {
  return bits_.data() + static_cast<std::size_t>(index) * static_cast<std::size_t>(words_);
}

void DominanceIndex::All(int limit, MemberSet& set) const {
  limit = std::clamp(limit, 0, vectors_);
  const int words = (limit + 63) / 64;
  if (set.words.size() < static_cast<std::size_t>(words_))
    set.words.resize(static_cast<std::size_t>(words_));
  std::fill(set.words.begin(), set.words.begin() + words, ~std::uint64_t{0});
  if (limit % 64)
    set.words[static_cast<std::size_t>(words - 1)] = (std::uint64_t{1} << (limit % 64)) - 1;
  set.lo = 0;
  set.hi = words;
}

bool DominanceIndex::Keep(const std::uint8_t* query, int from, int to, bool atMost,
                          MemberSet& set) const {
  // One set per lane that constrains: "at least q" is the set of threshold
  // q, "at most q" the complement of threshold q + 1.
  mem::ScratchVector<IndexTerm>& terms = set.terms;
  terms.clear();
  for (int l = from; l < to; ++l) {
    const int top = top_[static_cast<std::size_t>(l)];
    const int q = query[l - from];
    if (atMost) {
      if (q >= top) continue;  // every vector is at most q here
      const int index = first_[static_cast<std::size_t>(l)] + q;
      terms.push_back(
          {Set(index), ~std::uint64_t{0}, vectors_ - counts_[static_cast<std::size_t>(index)]});
    } else {
      if (q == 0) continue;
      if (q > top) {
        set.lo = set.hi;
        return false;
      }
      const int index = first_[static_cast<std::size_t>(l)] + q - 1;
      terms.push_back({Set(index), 0, counts_[static_cast<std::size_t>(index)]});
    }
  }
  // The sets holding fewest vectors first: the intersection then shrinks
  // fastest.
  const std::size_t leading = std::min<std::size_t>(terms.size(), 3);
  std::partial_sort(terms.begin(), terms.begin() + static_cast<std::ptrdiff_t>(leading), terms.end(),
                    [](const IndexTerm& x, const IndexTerm& y) { return x.count < y.count; });
  std::uint64_t* found = set.words.data();
  int lo = set.lo, hi = set.hi;
  for (const IndexTerm& term : terms) {
    if (lo >= hi) break;
    for (int w = lo; w < hi; ++w) found[w] &= term.bits[w] ^ term.flip;
    while (lo < hi && !found[lo]) ++lo;
    while (hi > lo && !found[hi - 1]) --hi;
  }
  set.lo = lo;
  set.hi = hi;
  return lo < hi;
}

bool DominanceIndex::KeepAtLeast(const std::uint8_t* query, int from, int to,
                                 MemberSet& set) const {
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
