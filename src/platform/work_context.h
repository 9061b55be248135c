// What every layer of an analysis may use: the memory budget it allocates
// from and the place its consistency reports go. The contexts of the layers
// above extend it with their own state.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/memory.h"

// Internal inconsistencies: conditions that correct callers never produce.
// Each one is counted and handed to the hook the program installed (the
// interactive program shows it in a window, the batch command on standard
// error); the caller carries on.
class ErrorReports {
 public:
  using Hook = std::function<void(std::string_view message)>;

  void SetHook(Hook hook) { hook_ = std::move(hook); }
  void Report(std::string_view message) {
    ++count_;
    if (hook_) hook_(message);
  }
  int Count() const { return count_; }
  void ResetCount() { count_ = 0; }

 private:
  Hook hook_;
  int count_ = 0;
};

struct WorkContext {
  WorkContext() = default;
  WorkContext(const WorkContext&) = delete;
  WorkContext& operator=(const WorkContext&) = delete;

  mem::Budget memory;
  ErrorReports reports;
  // Threads the analysis may use, the caller's included. Its results do not
  // depend on it.
  int threads = 1;
  // The size of work (joins of a cross product) from which it is shared out
  // over the threads: waking them costs more than a small one's work.
  std::uint64_t parallelFrom = std::uint64_t{1} << 16;
  // Words of the marks of beaten joins a cross product makes at a time (16
  // MiB): a bounded room however many rows and columns it has.
  std::size_t markWords = std::size_t{1} << 21;
  // Working room of the combinations kept from one to the next (64 MiB):
  // beyond it the room goes back to the budget for the lists.
  std::size_t keptScratch = std::size_t{64} << 20;
};
