/*
 * Answers whether some already found line is at least as good as a bound everywhere and better
 * somewhere. Index copies the covered values of the useful lines into dense rows, ordered by
 * falling sum, and builds the dominance index over them. Betters then cuts the candidates by sum
 * before it compares single layouts. Rows, sums and index describe one list, so a changed list
 * needs a new Index call. ListMaxima and LowerValues work on such bounds outside the class.
 */
#include "strategy/known_lines.h"

#include <algorithm>
#include <numeric>

#include "strategy/packed.h"

bool KnownLines::Index(StrategyContext& ctx, StrategyList known, int above, WorkerPool* pool) {
  Clear();
  if (!known) return false;
  bytes_ = PackedValueBytes(ctx);
  // The first line alone fixes the places read; the cover test in the loop below makes them valid
  // for each other line.
  for (int m = 0; m < bytes_; ++m)
    if (known->values[m] != kAbsent) shifts_.push_back(m);
  const std::size_t lanes = shifts_.size();
  // Only a line whose sum is larger than a bound's can better it.
  mem::ScratchVector<const Strategy*> kept(lanes_.get_allocator());
  mem::ScratchVector<int> sums(sums_.get_allocator());
  const int words = PackedBlockCount(ctx);
  for (const Strategy* s = known; s; s = s->next) {
    if (!s->packedClean || !::SameCover(words, *s, *known)) {
      Clear();
      return false;
    }
    int sum = 0;
    for (int w = 0; w < words; ++w) sum += s->blockSums[w];
    if (sum <= above) continue;
    kept.push_back(s);
    sums.push_back(sum);
  }
  const std::size_t count = kept.size();
  // With no line above the limit the cover stays recorded, so SameCover still answers while
  // Betters is false for every bound.
  if (count == 0) return true;
  // The lines by falling sum, so that those above a bound's sum lead.
  mem::ScratchVector<int> order(count, 0, sums_.get_allocator());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return sums[a] > sums[b]; });
  // Row k starts at k * lanes and its sum is sums_[k], so both must follow the same order.
  lanes_.resize(count * lanes);
  sums_.resize(count);
  for (std::size_t k = 0; k < count; ++k) {
    const Strategy* s = kept[static_cast<std::size_t>(order[k])];
    for (std::size_t l = 0; l < lanes; ++l) lanes_[k * lanes + l] = s->values[shifts_[l]];
    sums_[k] = sums[static_cast<std::size_t>(order[k])];
  }
  index_.Build(lanes_.data(), static_cast<int>(count), static_cast<int>(lanes), pool, &ctx.memory);
  lines_ = static_cast<int>(count);
  return true;
}

void KnownLines::Clear() {
  lines_ = 0;
  shifts_.clear();
  lanes_.clear();
  sums_.clear();
}

bool KnownLines::SameCover(const std::uint8_t* values) const {
  // shifts_ rises, so one pass with l as its cursor compares both covers; a place covered on one
  // side only ends it.
  std::size_t l = 0;
  for (int m = 0; m < bytes_; ++m) {
    const bool covered = values[m] != kAbsent;
    const bool known = l < shifts_.size() && shifts_[l] == m;
    if (covered != known) return false;
    if (known) ++l;
  }
  return true;
}

bool KnownLines::Betters(const std::uint8_t* values, KnownLinesQuery& query) const {
  if (lines_ == 0) return false;
  const std::size_t lanes = shifts_.size();
  query.lanes.resize(lanes);
  int sum = 0;
  for (std::size_t l = 0; l < lanes; ++l) {
    const std::uint8_t v = values[shifts_[l]];
    if (v == kAbsent) return false;
    query.lanes[l] = v;
    sum += v;
  }
  // A line at least as large everywhere with a larger sum is larger somewhere.
  const auto above = std::partition_point(sums_.begin(), sums_.end(), [sum](int s) { return s > sum; });
  // With sums 20, 18, 18, 15 and a bound of sum 18 the limit is 1: only the first row can better
  // it, as an equal sum allows at most equality.
  const int limit = static_cast<int>(above - sums_.begin());
  if (limit == 0) return false;
  // The guess is checked on the values: one left by other lines can only
  // miss.
  if (query.last >= 0 && query.last < limit) {
    const std::uint8_t* line = lanes_.data() + static_cast<std::size_t>(query.last) * lanes;
    bool atLeast = true;
    for (std::size_t l = 0; l < lanes && atLeast; ++l) atLeast = line[l] >= query.lanes[l];
    if (atLeast) return true;
  }
  index_.All(limit, query.members);
  if (!index_.KeepAtLeast(query.lanes.data(), 0, static_cast<int>(lanes), query.members)) return false;
  ForEachMember(query.members, [&](int i) {
    query.last = i;
    return true;
  });
  return true;
}

bool ListMaxima(StrategyContext& ctx, StrategyList list, std::uint8_t* into) {
  if (!list) return false;
  const int bytes = PackedValueBytes(ctx);
  // The first line sets the absent places, and a later line that differs in them ends the scan
  // with `into` half done.
  std::copy_n(list->values, bytes, into);
  for (const Strategy* s = list; s; s = s->next) {
    if (!s->packedClean) return false;
    for (int m = 0; m < bytes; ++m) {
      const std::uint8_t v = s->values[m];
      if ((v == kAbsent) != (into[m] == kAbsent)) return false;
      if (v != kAbsent && v > into[m]) into[m] = v;
    }
  }
  return true;
}

// A 7 against kAbsent gives 7, and two absent values stay absent.
void LowerValues(std::uint8_t* into, const std::uint8_t* other, int bytes) {
  // kAbsent is the largest byte, so the smaller is the join's value.
  for (int m = 0; m < bytes; ++m) into[m] = std::min(into[m], other[m]);
}
