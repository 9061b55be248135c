// What a cross product tells of its progress while it runs: a large one
// takes long enough for the person waiting to want to see it move.
#pragma once

#include <cstdint>

// The calls come in this order: Started, then RowStarted and RowDone for
// every row (a strategy of the first list, joined with every column, a
// strategy of the second), then Finished. Cross products that have nothing
// to join (an empty list) make no calls.
class CrossProgress {
 public:
  virtual ~CrossProgress() = default;
  virtual void Started(std::uint64_t rows, std::uint64_t columns) = 0;
  // Rows are counted from 1.
  virtual void RowStarted(std::uint64_t row) = 0;
  virtual void RowDone() = 0;
  virtual void Finished() = 0;
};
