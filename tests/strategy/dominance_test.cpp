// The dominance index against comparing every vector with the question.

#include "strategy/dominance.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/memory.h"
#include "platform/workers.h"

namespace {

// Vectors lie one after another in a flat array, so lane l of vector i is at i * lanes + l. Values
// are stored in bytes, which keeps top at 255 or below.
struct IndexCase {
  int vectors, lanes, top;  // values 0..top
  bool constantLane;        // lane 0 the same in every vector
  // Needs top of at least 1, since the other values are reduced modulo top.
  bool topLast = false;     // only the last vector reaches `top`, in every lane
};

class DominanceIndexTest : public ::testing::TestWithParam<IndexCase> {};

TEST_P(DominanceIndexTest, AnswersAsComparingEveryVector) {
  const IndexCase c = GetParam();
  mem::Budget budget(std::size_t{64} << 20);
  mem::ScratchHome home;
  home.Bind(budget);
  // Seeding from the case's own sizes makes a failing case repeat with the same values and
  // questions.
  std::mt19937 random(static_cast<std::uint32_t>(c.vectors * 131 + c.lanes * 7 + c.top));
  std::uniform_int_distribution<int> value(0, c.top);
  std::vector<std::uint8_t> values(static_cast<std::size_t>(c.vectors) * static_cast<std::size_t>(c.lanes));
  for (std::size_t i = 0; i < values.size(); ++i)
    values[i] = static_cast<std::uint8_t>(c.constantLane && i % static_cast<std::size_t>(c.lanes) == 0 ? c.top
                                                                                                      : value(random));
  if (c.topLast) {
    const std::size_t last = values.size() - static_cast<std::size_t>(c.lanes);
    // The remainder turns top into 0 and leaves smaller values alone: with top 3, the first 8999
    // of 9000 vectors hold 0 to 2. An at-least question with a 3 in a compared lane can then be
    // met by the last vector alone.
    for (std::size_t i = 0; i < values.size(); ++i)
      values[i] = static_cast<std::uint8_t>(i >= last ? c.top : values[i] % c.top);
  }
  WorkerPool pool(4);
  // The same values are indexed without a pool and then with one, and both must agree with the
  // plain comparison.
  for (WorkerPool* threads : {static_cast<WorkerPool*>(nullptr), &pool}) {
    DominanceIndex index(home);
    index.Build(values.data(), c.vectors, c.lanes, threads, &budget);
    MemberSet set(home);
    std::vector<std::uint8_t> query(static_cast<std::size_t>(c.lanes));
    for (int question = 0; question < 60; ++question) {
      // Half the questions are a vector of the set, so that some members
      // are found.
      const int from = question % 3 == 0 ? 1 : 0, to = c.lanes;
      for (int l = 0; l < c.lanes; ++l)
        query[static_cast<std::size_t>(l)] =
            question % 2 && c.vectors
                ? values[static_cast<std::size_t>(question % c.vectors) * static_cast<std::size_t>(c.lanes) +
                         static_cast<std::size_t>(l)]
                : static_cast<std::uint8_t>(value(random));
      // Every fourth question admits only the first half of the vectors. With a single vector the
      // limit is 0, so nothing may be found.
      const int limit = question % 4 == 3 ? c.vectors / 2 : c.vectors;
      for (const bool atMost : {false, true}) {
        // The Keep calls narrow the set, so it is refilled for each direction.
        index.All(limit, set);
        // The question pointer starts at lane `from`, not lane 0. With one lane and from 1 the
        // range is empty, and every vector below the limit qualifies.
        const std::uint8_t* asked = query.data() + from;
        const bool any =
            atMost ? index.KeepAtMost(asked, from, to, set) : index.KeepAtLeast(asked, from, to, set);
        bool expectedAny = false;
        for (int i = 0; i < limit; ++i) {
          bool meets = true;
          for (int l = from; l < to; ++l) {
            const int v = values[static_cast<std::size_t>(i) * static_cast<std::size_t>(c.lanes) +
                                 static_cast<std::size_t>(l)];
            const int q = query[static_cast<std::size_t>(l)];
            meets = meets && (atMost ? v <= q : v >= q);
          }
          expectedAny = expectedAny || meets;
          ASSERT_EQ(set.Has(i), meets) << "vector " << i << " question " << question << " at most " << atMost;
        }
        EXPECT_EQ(any, expectedAny);
      }
    }
  }
}

// 63, 64 and 65 vectors sit just below, on and just above a multiple of 64.
INSTANTIATE_TEST_SUITE_P(Sizes, DominanceIndexTest,
                         ::testing::Values(IndexCase{1, 1, 1, false}, IndexCase{63, 5, 3, false},
                                           IndexCase{64, 4, 2, true}, IndexCase{65, 9, 7, false},
                                           IndexCase{300, 17, 127, false}, IndexCase{1000, 3, 12, true},
                                           IndexCase{200, 40, 1, false},
                                           // Enough vectors for the threads to share the work.
                                           IndexCase{9000, 6, 5, false}, IndexCase{9000, 4, 3, false, true}));

}  // namespace
