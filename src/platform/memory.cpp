#include "platform/memory.h"

#include <cstdlib>

namespace mem {
namespace {

struct Budgeted {
  std::size_t budget = kDefaultBudget;
  std::size_t held = 0;
  std::size_t peak = 0;
  std::size_t requests = 0;
  ExhaustedHandler handler = nullptr;
};

Budgeted& State() {
  static Budgeted state;
  return state;
}

}  // namespace

void SetBudget(std::size_t bytes) { State().budget = bytes; }
std::size_t Budget() { return State().budget; }
std::size_t Held() { return State().held; }
std::size_t Peak() { return State().peak; }
void ResetPeak() { State().peak = State().held; }
std::size_t Requests() { return State().requests; }

std::size_t FreeMemory() {
  const Budgeted& s = State();
  return s.held >= s.budget ? 0 : s.budget - s.held;
}

void SetExhaustedHandler(ExhaustedHandler handler) { State().handler = handler; }

void* Allocate(std::size_t size) {
  Budgeted& s = State();
  for (;;) {
    ++s.requests;
    if (size <= FreeMemory()) {
      if (void* block = std::malloc(size)) {
        s.held += size;
        if (s.held > s.peak) s.peak = s.held;
        return block;
      }
    }
    if (!s.handler || s.handler(size) == Answer::kFail) return nullptr;
  }
}

void Release(void* block, std::size_t size) {
  if (!block) return;
  std::free(block);
  State().held -= size;
}

void ResetForTests() { State() = Budgeted{}; }

}  // namespace mem
