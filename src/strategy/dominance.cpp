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

bool DominanceIndex::Intersect(const std::uint8_t* query, int limit, bool atMost,
                               std::vector<std::uint64_t>& found) const {
  limit = std::clamp(limit, 0, vectors_);
  const int words = (limit + 63) / 64;
  found.assign(static_cast<std::size_t>(words), ~std::uint64_t{0});
  if (limit % 64) found.back() = (std::uint64_t{1} << (limit % 64)) - 1;
  int lo = 0, hi = words;
  auto none = [&] {
    std::fill(found.begin(), found.end(), 0);
    return false;
  };
  if (lo == hi) return none();
  for (int l = 0; l < lanes_; ++l) {
    const int top = top_[static_cast<std::size_t>(l)];
    const int q = query[l];
    const std::uint64_t* reaching;
    std::uint64_t flip;
    if (atMost) {
      if (q >= top) continue;  // every vector is at most q here
      reaching = Reaching(l, q + 1);
      flip = ~std::uint64_t{0};
    } else {
      if (q == 0) continue;
      if (q > top) return none();
      reaching = Reaching(l, q);
      flip = 0;
    }
    for (int w = lo; w < hi; ++w) found[static_cast<std::size_t>(w)] &= reaching[w] ^ flip;
    while (lo < hi && !found[static_cast<std::size_t>(lo)]) ++lo;
    while (hi > lo && !found[static_cast<std::size_t>(hi - 1)]) --hi;
    if (lo == hi) return false;
  }
  return true;
}

bool DominanceIndex::AtLeast(const std::uint8_t* query, int limit,
                             std::vector<std::uint64_t>& found) const {
  return Intersect(query, limit, false, found);
}

bool DominanceIndex::AtMost(const std::uint8_t* query, int limit,
                            std::vector<std::uint64_t>& found) const {
  return Intersect(query, limit, true, found);
}
