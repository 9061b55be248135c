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
  static void FillScreen(char c) {
    for (int row = 1; row <= con::kRows; ++row) {
      con::GotoXY(1, row);
      con::Write(std::string(row == con::kRows ? 79 : 80, c));
    }
  }
};

TEST_F(ErrorWindowTest, ShowsMessageInGreenAtColumns20To60AndRestoresTheCaller) {
  FillScreen('.');
  con::Window(5, 3, 30, 8);
  con::SetTextAttr(0x1E);
  con::GotoXY(4, 2);
  keys().QueueText("ok\r");
  ReportError("Empty trick");

  EXPECT_EQ(con::RowText(10).substr(18, 8), ".Error:.");
  EXPECT_EQ(con::RowText(11).substr(18, 15), ".  Empty trick.");
  EXPECT_EQ(con::RowText(12).substr(18, 4), ".ok.");  // typed keys are echoed
  EXPECT_EQ(con::ColourAt(20, 10), 2);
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
  EXPECT_EQ(ErrorReportCount(), 1);
}

TEST_F(ErrorWindowTest, LongMessageWrapsInsideTheWindow) {
  FillScreen('.');
  const std::string message = "onverwacht: hier hoort geen maximale strategy te bestaan.";
  keys().QueueKey(kKeyEnter);
  ReportError(message);
  // 41 columns: two spaces and the first 39 characters, then the rest.
  EXPECT_EQ(con::RowText(11).substr(19, 42), "  " + message.substr(0, 39) + ".");
  EXPECT_EQ(con::RowText(12).substr(19, message.size() - 39), message.substr(39));
  EXPECT_EQ(con::RowText(11).substr(0, 19), std::string(19, '.'));
}

TEST_F(ErrorWindowTest, WaitsForEnterAndNothingElse) {
  keys().QueueText("xyz");
  keys().QueueKey(kKeyEsc);
  EXPECT_THROW(ReportError("Div already present"), std::runtime_error);
}

TEST_F(ErrorWindowTest, ListenerTakesTheReportWithoutWindowOrKey) {
  static std::vector<std::string> heard;
  heard.clear();
  SetErrorListener([](std::string_view message) { heard.emplace_back(message); });
  ReportError("out of order");
  ReportError("Different Sets");
  EXPECT_EQ(heard, (std::vector<std::string>{"out of order", "Different Sets"}));
  EXPECT_EQ(ErrorReportCount(), 2);
  for (int row = 1; row <= con::kRows; ++row) EXPECT_EQ(Row(row), "");
  SetErrorListener(nullptr);
}

class MemoryGuardTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    // The guard's answer depends on the pool of spare layout nodes being empty.
    DisposeSpareNodes(ctx);
    mem::ResetForTests();
    mem::SetExhaustedHandler(HeapExhausted);
  }
  void TearDown() override {
    for (auto [block, size] : held_) mem::Release(block, size);
    ConsoleTest::TearDown();
  }
  // Takes blocks until exactly `bytes` are free.
  void LeaveFree(std::size_t bytes) {
    mem::SetBudget(mem::Held() + bytes + 4000);
    Hold(4000);
    ASSERT_EQ(mem::FreeMemory(), bytes);
  }
  void* Hold(std::size_t size) {
    void* block = mem::Allocate(size);
    if (block) held_.push_back({block, size});
    return block;
  }

 private:
  std::vector<std::pair<void*, std::size_t>> held_;
};

TEST_F(MemoryGuardTest, InitErrorReportingArmsTheGuardAndClearsTheScreen) {
  con::Write("old screen");
  SetMemoryOk(false);
  LeaveFree(10);  // too little, but nothing has checked yet
  mem::SetExhaustedHandler(nullptr);
  InitErrorReporting();
  EXPECT_TRUE(MemoryOk());
  EXPECT_EQ(Row(1), "");
  // The handler is installed: a request that cannot be met clears the flag.
  EXPECT_EQ(Hold(11), nullptr);
  EXPECT_FALSE(MemoryOk());
}

TEST_F(MemoryGuardTest, CheckMemoryWantsAtLeast1000BytesFree) {
  struct Case { std::size_t free; bool ok; };
  for (const Case c : {Case{999, false}, Case{1000, true}, Case{0, false}, Case{1001, true}}) {
    SetMemoryOk(!c.ok);
    LeaveFree(c.free);
    CheckMemory();
    EXPECT_EQ(MemoryOk(), c.ok) << c.free;
  }
}

TEST_F(MemoryGuardTest, CheckMemoryRearmsAfterMemoryRanOut) {
  LeaveFree(1500);
  EXPECT_EQ(Hold(2000), nullptr);
  EXPECT_FALSE(MemoryOk());
  CheckMemory();
  EXPECT_TRUE(MemoryOk());
}

TEST_F(MemoryGuardTest, FailedRequestWithEmptyPoolClearsTheFlagAndYieldsNull) {
  LeaveFree(100);
  const std::size_t heldBefore = mem::Held();
  EXPECT_EQ(mem::Allocate(101), nullptr);
  EXPECT_FALSE(MemoryOk());
  EXPECT_EQ(mem::Held(), heldBefore);
  EXPECT_EQ(ErrorReportCount(), 0);  // running out is not an error
  for (int row = 1; row <= con::kRows; ++row) EXPECT_EQ(Row(row), "");
}

TEST_F(MemoryGuardTest, HeapExhaustedWithNothingToFreeAnswersFail) {
  EXPECT_EQ(HeapExhausted(64), mem::Answer::kFail);
  EXPECT_FALSE(MemoryOk());
}

TEST_F(MemoryGuardTest, RequestThatFitsLeavesTheFlagAlone) {
  LeaveFree(100);
  EXPECT_NE(Hold(100), nullptr);
  EXPECT_TRUE(MemoryOk());
  EXPECT_EQ(mem::FreeMemory(), 0u);
}

}  // namespace
