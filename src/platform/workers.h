// A fixed set of threads that share out the items of one loop at a time.
//
// The caller takes part as worker 0 and gets control back only when every
// item is done, so that what the items wrote is complete and visible to it.
// Which worker runs which item varies from run to run: an item's work must
// depend on the item alone, and each worker write only its own scratch and
// the item's own results. Then the outcome is the same for any number of
// threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class WorkerPool {
 public:
  using Task = std::function<void(int worker, int item)>;

  // `threads` in all, the caller's included; at least one. Never throws for
  // a thread that cannot be started.
  explicit WorkerPool(int threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // The threads that run, and those asked for (more, when the system would
  // not start them all).
  int Threads() const { return static_cast<int>(threads_.size()) + 1; }
  int Asked() const { return asked_; }
  // Runs task(worker, item) for every item of [0, items). The task must not
  // throw.
  void Run(int items, const Task& task);
  // The same in two steps: Start hands the items to the other threads and
  // returns at once, so that the caller can do other work meanwhile; Finish
  // takes part in what is left (as worker 0) and returns when every item is
  // done. Nothing else may run on the pool in between. With no other thread
  // Start does nothing and Finish runs every item.
  void Start(int items, const Task& task);
  void Finish();

 private:
  void Serve(int worker);
  void Work(int worker);

  int asked_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const Task* task_ = nullptr;
  int items_ = 0;
  std::uint64_t round_ = 0;  // raised for every Run: the threads' signal
  int busy_ = 0;             // threads still in the current round
  bool stopping_ = false;
  std::atomic<int> next_{0};
  std::atomic<bool> relayed_{false};  // the round's wake-up passed on to every thread
};

namespace mem {
class Budget;
}

// Runs task(worker, item) for items [0, items) on the pool's threads (the
// caller's alone when there is no pool). Items the task may lose to memory:
// once one ran out (std::bad_alloc) the items left are skipped, as they are
// once `budget` is stopped (its analysis is abandoned), and the bad_alloc is
// thrown here when all are done.
void RunItems(WorkerPool* pool, int items, const mem::Budget* budget, const WorkerPool::Task& task);

// RunItems in two steps (WorkerPool::Start and Finish): the items are under
// way from construction, and Finish throws what RunItems would. Finish must
// be called before the end, but for an unwinding stack (the items are then
// waited for, and a failure among them is let go).
class ItemsInFlight {
 public:
  ItemsInFlight(WorkerPool* pool, int items, const mem::Budget* budget, WorkerPool::Task task);
  ~ItemsInFlight();
  ItemsInFlight(const ItemsInFlight&) = delete;
  ItemsInFlight& operator=(const ItemsInFlight&) = delete;

  void Finish();

 private:
  WorkerPool* pool_;
  int items_;
  const mem::Budget* budget_;
  WorkerPool::Task task_;
  WorkerPool::Task guarded_;
  std::atomic<bool> failed_{false};
  bool finished_ = false;
};

// RunItems over [0, count) in stretches of `stretch`: fill(begin, end) for
// each, on the pool's threads only when there is more than one stretch.
template <typename Fill>
void RunStretches(WorkerPool* pool, std::size_t count, std::size_t stretch, const mem::Budget* budget, Fill fill) {
  const auto stretches = static_cast<int>((count + stretch - 1) / stretch);
  RunItems(stretches > 1 ? pool : nullptr, stretches, budget, [&](int, int item) {
    const std::size_t begin = static_cast<std::size_t>(item) * stretch;
    fill(begin, std::min(count, begin + stretch));
  });
}

// The number of threads "all cores" means here (at least one).
int HardwareThreads();

// The address space the process may map in all (its limit), or the largest
// size_t when it has none.
std::size_t AddressSpaceLimit();
