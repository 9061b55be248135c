#include "app/batch_heap.h"

#include <cstdlib>
#include <new>

#include "layouts/layout_list.h"

namespace {

// Enough for the containers of the search to finish the step they are in
// once the memory guard is down. Address space only: its pages are never
// touched.
constexpr std::size_t kReserveSize = std::size_t{8} << 20;

// The handler of operator new is one for the process; so is the batch
// command's analysis it serves.
void* g_reserve = nullptr;
AnalysisContext* g_context = nullptr;
std::new_handler g_previous = nullptr;

void OutOfHeap() {
  if (g_context && DisposeSpareNodes(*g_context)) return;  // operator new asks again
  if (g_reserve) {
    std::free(g_reserve);
    g_reserve = nullptr;
    if (g_context) g_context->memory.SetOk(false);
    return;
  }
  throw std::bad_alloc();
}

}  // namespace

HeapGuard::HeapGuard(AnalysisContext& ctx) {
  g_context = &ctx;
  Rearm();
  g_previous = std::set_new_handler(OutOfHeap);
}

HeapGuard::~HeapGuard() {
  std::set_new_handler(g_previous);
  std::free(g_reserve);
  g_reserve = nullptr;
  g_context = nullptr;
}

void HeapGuard::Rearm() {
  if (!g_reserve) g_reserve = std::malloc(kReserveSize);
}
