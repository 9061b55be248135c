// Dynamic memory under an explicit budget. Every record and node of an
// analysis is allocated here, so that "free memory" (budget minus bytes held)
// is exact, the leak check at exit sees every block, and the budget can be
// made small in tests. When a request cannot be met the exhaustion handler is
// asked whether to retry (it freed something) or fail (the result is null).
#pragma once

#include <cstddef>
#include <new>
#include <utility>

namespace mem {

constexpr std::size_t kDefaultBudget = std::size_t{1} << 30;  // 1 GiB

enum class Answer { kRetry, kFail };
using ExhaustedHandler = Answer (*)(std::size_t requestSize);

void SetBudget(std::size_t bytes);
std::size_t Budget();
std::size_t Held();
std::size_t Peak();
void ResetPeak();
std::size_t FreeMemory();  // budget minus held, 0 when over
std::size_t Requests();    // heap requests made so far (the node pool avoids them)

void SetExhaustedHandler(ExhaustedHandler handler);

// Null when the request cannot be met and the handler answers fail.
void* Allocate(std::size_t size);
void Release(void* block, std::size_t size);
// Gives the kept released blocks back to the heap.
void TrimPools();

// Budget back to the default, counters to zero, no handler. Tests call it;
// blocks still held are forgotten by the counters, not freed.
void ResetForTests();

template <class T, class... Args>
T* New(Args&&... args) {
  void* block = Allocate(sizeof(T));
  return block ? ::new (block) T{std::forward<Args>(args)...} : nullptr;
}

template <class T>
void Delete(T* object) {
  if (!object) return;
  object->~T();
  Release(object, sizeof(T));
}

}  // namespace mem
