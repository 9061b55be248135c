// The batch command's answer to a heap that runs out (a `ulimit -v`, say)
// inside the standard library's containers, which the memory budget does not
// see. While a HeapGuard lives, a request of operator new that cannot be met
// first gets the engine's spare nodes back, then the reserve the guard holds
// for this moment, with the memory guard lowered so that the analysis winds
// down and releases its lists as it does at the budget. Only when the reserve
// is spent too does the request end in std::bad_alloc.
#pragma once

#include "search/analysis.h"

class HeapGuard {
 public:
  explicit HeapGuard(AnalysisContext& ctx);
  ~HeapGuard();
  HeapGuard(const HeapGuard&) = delete;
  HeapGuard& operator=(const HeapGuard&) = delete;

  // Takes a reserve again after an analysis spent it, where the heap has it.
  void Rearm();
};
