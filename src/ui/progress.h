// The progress of the cross products on the console, where the search is
// running: "(rows x columns)" and the row being joined, each erased when
// done, so that the screen is left as it was.
#pragma once

#include <cstdint>

#include "strategy/cross_progress.h"

class ConsoleCrossProgress final : public CrossProgress {
 public:
  void Started(std::uint64_t rows, std::uint64_t columns) override;
  void RowStarted(std::uint64_t row) override;
  void RowDone() override;
  void Finished() override;

 private:
  bool shown_ = false;    // products below ten joins pass too quickly to show
  int sizesWidth_ = 0;    // characters of "(rows x columns)"
  int counterWidth_ = 0;  // characters of the row counter
};
