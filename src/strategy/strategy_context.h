// The strategy layer's part of an analysis: the scoring the evaluation
// compares lines by. Extends the layouts' state.
#pragma once

#include <cstdint>

#include "layouts/layout_context.h"
#include "scoring/contract.h"

struct Strategy;

// Standard (neither flag), matchpoint or IMP scoring, with the IMP
// analysis's contract and tricks needed.
struct SpecialState {
  bool matchpoint = false;
  bool imp = false;
  Contract contract;
  std::uint8_t tricksNeeded = 0;
  // The opponent that refuted the last domination test, tried first by the
  // next one.
  const Strategy* reference = nullptr;
};

struct StrategyContext : LayoutContext {
  SpecialState special;
};
