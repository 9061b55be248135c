#include "platform/workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(WorkerPoolTest, EveryItemRunsOnceOnAWorkerOfThePool) {
  for (int threads : {1, 2, 7}) {
    WorkerPool pool(threads);
    ASSERT_EQ(pool.Threads(), threads);
    // Many short rounds one after the other: a round that started before
    // the last one ended, or a thread that missed its wake-up, shows as a
    // count other than one or as a hang.
    for (int items : {0, 1, 3, 64, 1000}) {
      for (int round = 0; round < 50; ++round) {
        std::vector<std::atomic<int>> runs(static_cast<std::size_t>(items));
        std::atomic<bool> badWorker{false};
        pool.Run(items, [&](int worker, int item) {
          if (worker < 0 || worker >= threads) badWorker = true;
          runs[static_cast<std::size_t>(item)].fetch_add(1);
        });
        for (int item = 0; item < items; ++item)
          ASSERT_EQ(runs[static_cast<std::size_t>(item)].load(), 1)
              << threads << " threads, " << items << " items, item " << item;
        ASSERT_FALSE(badWorker);
      }
    }
  }
}

TEST(WorkerPoolTest, AWorkerKeepsItsOwnScratch) {
  // What a worker writes to its own slot needs no lock: the totals come out
  // right only if no two threads ever share a worker number at once.
  WorkerPool pool(4);
  std::vector<long> perWorker(4, 0);
  pool.Run(100000, [&](int worker, int item) { perWorker[static_cast<std::size_t>(worker)] += item; });
  long total = 0;
  for (long part : perWorker) total += part;
  EXPECT_EQ(total, 100000L * 99999 / 2);
}

// Items under way while the caller does other work: every item runs once
// whether or not the caller ever takes part, with no pool at all too, and
// one pool serves such rounds one after the other.
TEST(WorkerPoolTest, ItemsInFlightRunOnceWhileTheCallerWorks) {
  for (int threads : {1, 2, 7}) {
    auto pool = threads > 1 ? std::make_unique<WorkerPool>(threads) : nullptr;
    for (int items : {0, 1, 5, 500}) {
      for (int round = 0; round < 20; ++round) {
        std::vector<std::atomic<int>> runs(static_cast<std::size_t>(items));
        ItemsInFlight flight(pool.get(), items, nullptr,
                             [&](int, int item) { runs[static_cast<std::size_t>(item)].fetch_add(1); });
        long callersWork = 0;
        for (int k = 0; k < 1000; ++k) callersWork += k;
        flight.Finish();
        ASSERT_EQ(callersWork, 499500);
        for (int item = 0; item < items; ++item)
          ASSERT_EQ(runs[static_cast<std::size_t>(item)].load(), 1)
              << threads << " threads, " << items << " items, item " << item;
      }
    }
  }
}

TEST(WorkerPoolTest, ItemsInFlightReportARunOutOfMemoryAtTheFinish) {
  for (int threads : {1, 4}) {
    auto pool = threads > 1 ? std::make_unique<WorkerPool>(threads) : nullptr;
    std::atomic<int> ran{0};
    ItemsInFlight flight(pool.get(), 200, nullptr, [&](int, int item) {
      ran.fetch_add(1);
      if (item == 3) throw std::bad_alloc();
      // Items that take a while, so that the other threads cannot have
      // taken every one before the run-out is seen (on a loaded machine
      // they could, with items of no work at all).
      if (item > 3) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
    EXPECT_THROW(flight.Finish(), std::bad_alloc) << threads << " threads";
    EXPECT_LT(ran.load(), 200) << "the items after a run-out are skipped";
  }
  // A caller that fails before its Finish still has every item done when
  // the flight ends, so that nothing the items use is gone under them.
  WorkerPool pool(4);
  std::vector<int> seen(300, 0);
  try {
    ItemsInFlight flight(&pool, 300, nullptr, [&](int, int item) { seen[static_cast<std::size_t>(item)] = 1; });
    throw std::runtime_error("the caller's own failure");
  } catch (const std::runtime_error&) {
  }
  for (int item = 0; item < 300; ++item) ASSERT_EQ(seen[static_cast<std::size_t>(item)], 1) << item;
  pool.Run(10, [](int, int) {});  // the pool is free again
}

}  // namespace
