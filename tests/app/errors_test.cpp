/*
 * Checks how reported errors reach the screen and how the memory budget raises and drops its guard
 * flag. The window tests install ShowErrorWindow as the report hook and queue keys before
 * reporting, because Report does not return until the window has read Enter. They then compare
 * screen cells, colours and the caller's console state. The memory tests start with no spare
 * layout nodes, set the limit relative to what is already held, and give their blocks back at the
 * end.
 */
#include "app/errors.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "layouts/layout_list.h"
#include "platform/console.h"
#include "platform/memory.h"
#include "test_support.h"
#include "ui/keys.h"

namespace {

class ErrorWindowTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    ctx.reports.SetHook(ShowErrorWindow);
  }
  static void FillScreen(char c) {
    for (int row = 1; row <= con::kRows; ++row) {
      con::GotoXY(1, row);
      // The bottom row gets 79 characters, leaving the screen's final cell alone so that the text
      // never runs past the end of the screen.
      con::Write(std::string(row == con::kRows ? 79 : 80, c));
    }
  }
};

TEST_F(ErrorWindowTest, ShowsMessageInGreenAtColumns20To60AndRestoresTheCaller) {
  FillScreen('.');
  // Window, colour and cursor are all set to unusual values, so the comparisons further down can
  // tell restoring from resetting.
  con::Window(5, 3, 30, 8);
  con::SetTextAttr(0x1E);
  con::GotoXY(4, 2);
  keys().QueueText("ok\r");
  ctx.reports.Report("Empty trick");

  // RowText counts from 0 and columns from 1, so index 18 is column 19. The dots on both sides
  // show that only the cells under the text were overwritten.
  EXPECT_EQ(con::RowText(10).substr(18, 8), ".Error:.");
  EXPECT_EQ(con::RowText(11).substr(18, 15), ".  Empty trick.");
  EXPECT_EQ(con::RowText(12).substr(18, 4), ".ok.");  // typed keys are echoed
  EXPECT_EQ(con::ColourAt(20, 10), 2);
  // Column 24 holds the p of "Empty", behind the two spaces of indent.
  EXPECT_EQ(con::ColourAt(24, 11), 2);
  EXPECT_EQ(con::RowText(9), std::string(80, '.'));
  EXPECT_EQ(con::RowText(13), std::string(80, '.'));  // the window is not cleared

  EXPECT_EQ(con::TextAttr(), 0x1E);
  EXPECT_EQ(con::WindowLeft(), 5);
  EXPECT_EQ(con::WindowTop(), 3);
  EXPECT_EQ(con::WindowRight(), 30);
  EXPECT_EQ(con::WindowBottom(), 8);
  EXPECT_EQ(con::WhereX(), 4);
  EXPECT_EQ(con::WhereY(), 2);
  EXPECT_EQ(keys().Pending(), 0u);
  EXPECT_EQ(ctx.reports.Count(), 1);
}

TEST_F(ErrorWindowTest, LongMessageWrapsInsideTheWindow) {
  FillScreen('.');
  const std::string message = "onverwacht: hier hoort geen maximale strategy te bestaan.";
  keys().QueueKey(kKeyEnter);
  ctx.reports.Report(message);
  // 41 columns: two spaces and the first 39 characters, then the rest.
  EXPECT_EQ(con::RowText(11).substr(19, 42), "  " + message.substr(0, 39) + ".");
  // The message has 57 characters, so 18 remain. They start at column 20 without indent, and the
  // break falls inside "strategy".
  EXPECT_EQ(con::RowText(12).substr(19, message.size() - 39), message.substr(39));
  EXPECT_EQ(con::RowText(11).substr(0, 19), std::string(19, '.'));
}

TEST_F(ErrorWindowTest, WaitsForEnterAndNothingElse) {
  keys().QueueText("xyz");
  keys().QueueKey(kKeyEsc);
  // The exception comes from the key queue running dry, which shows that the window was still
  // waiting after Esc.
  EXPECT_THROW(ctx.reports.Report("Div already present"), std::runtime_error);
}

TEST_F(ErrorWindowTest, ListenerTakesTheReportWithoutWindowOrKey) {
  // Static because the hook's lambda captures nothing; cleared since it outlives a single run of
  // the test.
  static std::vector<std::string> heard;
  heard.clear();
  ctx.reports.SetHook([](std::string_view message) { heard.emplace_back(message); });
  ctx.reports.Report("out of order");
  ctx.reports.Report("Different Sets");
  EXPECT_EQ(heard, (std::vector<std::string>{"out of order", "Different Sets"}));
  EXPECT_EQ(ctx.reports.Count(), 2);
  for (int row = 1; row <= con::kRows; ++row) EXPECT_EQ(Row(row), "");
}

class MemoryGuardTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    // The guard's answer depends on the pool of spare layout nodes being empty.
    DisposeSpareNodes(ctx);
  }
  void TearDown() override {
    for (auto [block, size] : held_) ctx.memory.Release(block, size);
    ConsoleTest::TearDown();
  }
  // Takes blocks until exactly `bytes` are free.
  void LeaveFree(std::size_t bytes) {
    // With 1000 bytes wanted, the limit becomes the held amount plus 5000, and the 4000 block then
    // leaves 1000. Working from the current amount lets a test call this repeatedly while earlier
    // blocks are still held.
    ctx.memory.SetLimit(ctx.memory.Held() + bytes + 4000);
    Hold(4000);
    ASSERT_EQ(ctx.memory.FreeMemory(), bytes);
  }
  void* Hold(std::size_t size) {
    void* block = ctx.memory.Allocate(size);
    // A refused request is not recorded, so TearDown releases only real blocks.
    if (block) held_.push_back({block, size});
    return block;
  }

 private:
  // The size is kept with each block because Release has to be told it.
  std::vector<std::pair<void*, std::size_t>> held_;
};

TEST_F(MemoryGuardTest, FreshContextHasTheGuardUpAndTakesBackSpareNodesWhenShort) {
  AnalysisContext fresh;
  EXPECT_TRUE(fresh.memory.Ok());
  LayoutList list = NewLayoutNode(fresh, 1, 0, NewLayoutNode(fresh, 2, 0, nullptr));
  ReleaseLayoutList(fresh, list);  // two spare nodes, still held by the budget
  ASSERT_EQ(SpareNodeCount(fresh), 2);
  fresh.memory.SetLimit(fresh.memory.Held());
  // Only the spare nodes going back to the heap make room for the request.
  void* block = fresh.memory.Allocate(8);
  EXPECT_NE(block, nullptr);
  EXPECT_TRUE(fresh.memory.Ok());
  EXPECT_EQ(SpareNodeCount(fresh), 0);
  fresh.memory.Release(block, 8);
}

TEST_F(MemoryGuardTest, CheckMemoryWantsAtLeast1000BytesFree) {
  struct Case { std::size_t free; bool ok; };
  for (const Case c : {Case{999, false}, Case{1000, true}, Case{0, false}, Case{1001, true}}) {
    // The flag starts as the opposite of the expected answer, so a Check that did nothing would
    // fail in every case.
    ctx.memory.SetOk(!c.ok);
    LeaveFree(c.free);
    ctx.memory.Check();
    EXPECT_EQ(ctx.memory.Ok(), c.ok) << c.free;
  }
}

TEST_F(MemoryGuardTest, CheckMemoryRearmsAfterMemoryRanOut) {
  LeaveFree(1500);
  // The refused request takes nothing, so 1500 bytes stay free, enough for Check to raise the flag
  // again.
  EXPECT_EQ(Hold(2000), nullptr);
  EXPECT_FALSE(ctx.memory.Ok());
  ctx.memory.Check();
  EXPECT_TRUE(ctx.memory.Ok());
}

TEST_F(MemoryGuardTest, FailedRequestWithEmptyPoolClearsTheFlagAndYieldsNull) {
  LeaveFree(100);
  const std::size_t heldBefore = ctx.memory.Held();
  // One byte more than is free, and SetUp emptied the pool, so there are no spare nodes to give
  // back.
  EXPECT_EQ(ctx.memory.Allocate(101), nullptr);
  EXPECT_FALSE(ctx.memory.Ok());
  EXPECT_EQ(ctx.memory.Held(), heldBefore);
  EXPECT_EQ(ctx.reports.Count(), 0);  // running out is not an error
  for (int row = 1; row <= con::kRows; ++row) EXPECT_EQ(Row(row), "");
}

TEST_F(MemoryGuardTest, RequestThatFitsLeavesTheFlagAlone) {
  LeaveFree(100);
  // A request for exactly what is free still fits: the limit itself may be reached.
  EXPECT_NE(Hold(100), nullptr);
  EXPECT_TRUE(ctx.memory.Ok());
  EXPECT_EQ(ctx.memory.FreeMemory(), 0u);
}

}  // namespace
