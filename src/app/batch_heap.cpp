#include "app/batch_heap.h"

#include <cstdlib>
#include <new>

#include "app/errors.h"
#include "layouts/layout_list.h"

namespace {

// Enough for the containers of the search to finish the step they are in
// once the memory guard is down. Address space only: its pages are never
// touched.
constexpr std::size_t kReserveSize = std::size_t{8} << 20;

void* g_reserve = nullptr;
std::new_handler g_previous = nullptr;

void OutOfHeap() {
  if (DisposeSpareNodes()) return;  // operator new asks again
  if (g_reserve) {
    std::free(g_reserve);
    g_reserve = nullptr;
    SetMemoryOk(false);
    return;
  }
  throw std::bad_alloc();
}

}  // namespace

HeapGuard::HeapGuard() {
  Rearm();
  g_previous = std::set_new_handler(OutOfHeap);
}

HeapGuard::~HeapGuard() {
  std::set_new_handler(g_previous);
  std::free(g_reserve);
  g_reserve = nullptr;
}

void HeapGuard::Rearm() {
  if (!g_reserve) g_reserve = std::malloc(kReserveSize);
}
