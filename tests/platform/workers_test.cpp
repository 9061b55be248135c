#include "platform/workers.h"

#include <gtest/gtest.h>

#include <atomic>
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

}  // namespace
