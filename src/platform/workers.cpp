#include "platform/workers.h"

#include <sys/resource.h>

#include <algorithm>
#include <limits>
#include <exception>
#include <new>

#include "platform/memory.h"

WorkerPool::WorkerPool(int threads) : asked_(threads) {
  // A thread the system will not start (no room for its stack, a limit on
  // processes) leaves the work to those that started.
  threads_.reserve(static_cast<std::size_t>(std::max(threads - 1, 0)));
  for (int worker = 1; worker < threads; ++worker) {
    try {
      threads_.emplace_back([this, worker] { Serve(worker); });
    } catch (const std::exception&) {
      break;
    }
  }
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void WorkerPool::Work(int worker) {
  for (int item = next_.fetch_add(1, std::memory_order_relaxed); item < items_;
       item = next_.fetch_add(1, std::memory_order_relaxed))
    (*task_)(worker, item);
}

void WorkerPool::Serve(int worker) {
  std::uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || round_ != seen; });
      if (stopping_) return;
      seen = round_;
    }
    // The first thread up wakes the others: waking them all takes the
    // waker a while, better spent by a thread that has no other work yet.
    if (!relayed_.exchange(true, std::memory_order_relaxed)) wake_.notify_all();
    Work(worker);
    {
      std::lock_guard lock(mutex_);
      if (--busy_ == 0) done_.notify_one();
    }
  }
}

void WorkerPool::Run(int items, const Task& task) {
  if (items <= 0) return;
  if (threads_.empty() || items == 1) {
    for (int item = 0; item < items; ++item) task(0, item);
    return;
  }
  Start(items, task);
  Finish();
}

void WorkerPool::Start(int items, const Task& task) {
  {
    std::lock_guard lock(mutex_);
    task_ = &task;
    items_ = std::max(items, 0);
    next_.store(0, std::memory_order_relaxed);
    busy_ = static_cast<int>(threads_.size());
    if (threads_.empty()) return;
    relayed_.store(false, std::memory_order_relaxed);
    ++round_;
  }
  wake_.notify_one();
}

void WorkerPool::Finish() {
  if (!task_) return;
  Work(0);
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return busy_ == 0; });
  task_ = nullptr;
}

namespace {

// A task's items as RunItems runs them: skipped once one ran out of memory
// or the budget's analysis was stopped.
void RunGuarded(const WorkerPool::Task& task, const mem::Budget* budget, std::atomic<bool>& failed, int worker,
                int item) {
  if (failed.load(std::memory_order_relaxed) || (budget && budget->Stopped())) return;
  try {
    task(worker, item);
  } catch (const std::bad_alloc&) {
    failed.store(true, std::memory_order_relaxed);
  }
}

}  // namespace

void RunItems(WorkerPool* pool, int items, const mem::Budget* budget, const WorkerPool::Task& task) {
  std::atomic<bool> failed{false};
  auto guarded = [&](int worker, int item) { RunGuarded(task, budget, failed, worker, item); };
  if (pool) {
    pool->Run(items, guarded);
  } else {
    for (int item = 0; item < items; ++item) guarded(0, item);
  }
  if (failed.load()) throw std::bad_alloc();
}

ItemsInFlight::ItemsInFlight(WorkerPool* pool, int items, const mem::Budget* budget, WorkerPool::Task task)
    : pool_(pool), items_(items), budget_(budget), task_(std::move(task)) {
  guarded_ = [this](int worker, int item) { RunGuarded(task_, budget_, failed_, worker, item); };
  if (pool_) pool_->Start(items_, guarded_);
}

ItemsInFlight::~ItemsInFlight() {
  if (finished_) return;
  try {
    Finish();
  } catch (const std::bad_alloc&) {
    // Only while unwinding: the caller has a failure of its own to handle.
  }
}

void ItemsInFlight::Finish() {
  finished_ = true;
  if (pool_) {
    pool_->Finish();
  } else {
    for (int item = 0; item < items_; ++item) guarded_(0, item);
  }
  if (failed_.load()) throw std::bad_alloc();
}

int HardwareThreads() { return std::max(1u, std::thread::hardware_concurrency()); }

std::size_t AddressSpaceLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur >= std::numeric_limits<std::size_t>::max())
    return std::numeric_limits<std::size_t>::max();
  return static_cast<std::size_t>(limit.rlim_cur);
}
