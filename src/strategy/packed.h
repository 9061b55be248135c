// Arithmetic on packed trick values: one byte (lane) per layout, eight lanes
// to a 64-bit word, so that one operation treats eight layouts.
//
// Covered lanes hold trick counts, far below 0x80; kAbsent marks a layout
// not covered. The comparisons below rely on lanes below 0x80, so that no
// borrow crosses from one lane into the next; where absent lanes can occur
// the caller masks them first (MarkedLanes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

inline constexpr std::uint8_t kAbsent = 0xFF;  // packed value of a layout not covered
inline constexpr std::uint64_t kHighLanes = 0x8080808080808080ull;  // high bit of each byte

// Eight packed values read as one word.
inline std::uint64_t PackedWord(const std::uint8_t* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// The value in every lane.
inline constexpr std::uint64_t EveryLane(std::uint8_t value) {
  return 0x0101010101010101ull * value;
}

// High bits widened to their whole lanes (0x80 to 0xFF, 0 stays 0).
inline constexpr std::uint64_t WidenHighLanes(std::uint64_t high) { return (high >> 7) * 0xFF; }

// Lanes (0xFF) with the high bit set: the absent ones of a word whose
// covered lanes are trick counts.
inline constexpr std::uint64_t MarkedLanes(std::uint64_t v) {
  return WidenHighLanes(v & kHighLanes);
}

// Lanes (0xFF) holding exactly kAbsent, whatever the others hold.
inline constexpr std::uint64_t AbsentLanes(std::uint64_t v) {
  const std::uint64_t x = ~v;  // absent lanes are 0 here
  const std::uint64_t nonzero = (((x & ~kHighLanes) + ~kHighLanes) | x) & kHighLanes;
  return WidenHighLanes(~nonzero & kHighLanes);
}

// Lanes (high bit) where a >= b.
inline constexpr std::uint64_t LanesAtLeast(std::uint64_t a, std::uint64_t b) {
  return ((a | kHighLanes) - b) & kHighLanes;
}

// Lanes (high bit) where a > b.
inline constexpr std::uint64_t LanesAbove(std::uint64_t a, std::uint64_t b) {
  return ~LanesAtLeast(b, a) & kHighLanes;
}

// Lanes (high bit) where a > b and where a < b.
inline void CompareLanes(std::uint64_t a, std::uint64_t b, std::uint64_t& greater,
                         std::uint64_t& less) {
  const std::uint64_t aAtLeastB = LanesAtLeast(a, b);
  const std::uint64_t bAtLeastA = LanesAtLeast(b, a);
  greater = aAtLeastB & ~bAtLeastA;
  less = bAtLeastA & ~aAtLeastB;
}

// The smaller and the larger value of each lane.
inline constexpr std::uint64_t LaneMin(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t aAtLeast = WidenHighLanes(LanesAtLeast(a, b));
  return (b & aAtLeast) | (a & ~aAtLeast);
}
inline constexpr std::uint64_t LaneMax(std::uint64_t a, std::uint64_t b) {
  return LaneMin(a, b) ^ a ^ b;
}

// The smaller value of each lane, where a lane holds a value below 0x80 or
// kAbsent (above every value): the value of a join.
inline constexpr std::uint64_t LaneMinOrAbsent(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t absentA = MarkedLanes(a), absentB = MarkedLanes(b), neither = ~(absentA & absentB);
  // An absent lane takes the other's value; where both are absent neither
  // takes part and the lane stays absent.
  const std::uint64_t a2 = ((a & ~absentA) | (b & absentA)) & neither;
  const std::uint64_t b2 = ((b & ~absentB) | (a & absentB)) & neither;
  return LaneMin(a2, b2) | ~neither;
}

// The sum of the eight lanes (any byte values).
inline constexpr int LaneSum(std::uint64_t v) {
  // Bytes added in pairs, then fours, then all eight, in wider lanes.
  std::uint64_t sums = (v & 0x00FF00FF00FF00FFull) + ((v >> 8) & 0x00FF00FF00FF00FFull);
  sums = (sums & 0x0000FFFF0000FFFFull) + ((sums >> 16) & 0x0000FFFF0000FFFFull);
  return static_cast<int>((sums & 0xFFFFFFFFull) + (sums >> 32));
}

// Whether a is at least b in every lane of `words` words.
inline bool AllAtLeast(const std::uint64_t* a, const std::uint64_t* b, int words) {
  std::uint64_t missing = 0;
  for (int k = 0; k < words; ++k) missing |= ~LanesAtLeast(a[k], b[k]) & kHighLanes;
  return missing == 0;
}

// Where the lanes of `count` words lie whose region lanes are not 0, in
// bits from the first word's lane 0, appended to `shifts`.
template <typename Shifts>
void AppendLaneShifts(const std::uint64_t* regions, std::size_t count, Shifts& shifts) {
  for (std::size_t k = 0; k < count; ++k)
    for (int lane = 0; lane < 8; ++lane)
      if (regions[k] >> (8 * lane) & 0xFF) shifts.push_back(static_cast<int>(64 * k) + 8 * lane);
}

// The lanes of `words` at `shifts`, one byte each.
inline void GatherLanes(const std::uint64_t* words, const int* shifts, std::size_t count, std::uint8_t* into) {
  for (std::size_t l = 0; l < count; ++l)
    into[l] = static_cast<std::uint8_t>(words[shifts[l] / 64] >> (shifts[l] % 64));
}
