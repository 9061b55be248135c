#include "app/menu.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/errors.h"
#include "layouts/layout_list.h"
#include "platform/console.h"
#include "platform/memory.h"
#include "test_support.h"
#include "ui/analysis_test_support.h"
#include "ui/keys.h"
#include "ui/options.h"

namespace {

class MenuTest : public ConsoleTest {
 protected:
  SaveSettings settings_;

  // Every row of the screen not listed must be blank.
  static void ExpectOnlyRows(const std::map<int, std::string>& rows) {
    for (int row = 1; row <= con::kRows; ++row) {
      const auto it = rows.find(row);
      EXPECT_EQ(Row(row), it == rows.end() ? "" : it->second) << "row " << row;
    }
  }
  static void ExpectRowColour(int row, int colour) {
    const std::string text = Row(row);
    for (int col = 1; col <= static_cast<int>(text.size()); ++col) {
      if (text[col - 1] != ' ') {
        EXPECT_EQ(con::ColourAt(col, row), colour) << row << ":" << col;
      }
    }
  }
};

const std::map<int, std::string> kMenuRows = {
    {9, "                Select one of the following options"},
    {11, "                1. Standard suit combination analysis"},
    {12, "                2. Standard + matchpoint analysis"},
    {13, "                3. Standard + imp analysis"},
    {15, "                4. Information and instructions"},
    {16, "                5. Save analysis options"},
    {17, "                6. About"},
    {25, " select 1, 2, 3, 4, 5 or 6, or press \"Esc\" to exit"},
};

TEST_F(MenuTest, MenuScreenRowByRowInWhite) {
  // Leftovers of an earlier screen in another colour and window.
  con::Window(3, 3, 50, 20);
  con::TextColor(8);
  con::Write("left over");
  keys().QueueKey('1');
  EXPECT_EQ(SelectMenuOption(), '1');
  ExpectOnlyRows(kMenuRows);
  for (const auto& [row, text] : kMenuRows) ExpectRowColour(row, 15);
  // No line end after the last line: the cursor waits behind it.
  EXPECT_EQ(con::WindowLeft() + con::WhereX() - 1, static_cast<int>(kMenuRows.at(25).size()) + 1);
  EXPECT_EQ(con::WindowTop() + con::WhereY() - 1, 25);
}

TEST_F(MenuTest, MenuReturnsDigitsOneToSixAndEscAndTreatsEnterAsOne) {
  struct Case { int key; int result; };
  const Case cases[] = {{'1', '1'}, {'2', '2'}, {'3', '3'}, {'4', '4'}, {'5', '5'},
                        {'6', '6'}, {kKeyEsc, kKeyEsc}, {kKeyEnter, '1'}};
  for (const Case& c : cases) {
    keys().QueueKey(c.key);
    EXPECT_EQ(SelectMenuOption(), c.result) << c.key;
    EXPECT_EQ(keys().Pending(), 0u);
  }
}

TEST_F(MenuTest, MenuIgnoresEveryOtherKey) {
  for (int key : std::initializer_list<int>{'0', '7', '9', 'a', ' ', kKeyBackspace, kKeyUp, kKeyPgDn, kKeyF1}) keys().QueueKey(key);
  keys().QueueKey('3');
  EXPECT_EQ(SelectMenuOption(), '3');
  EXPECT_EQ(keys().Pending(), 0u);
}

TEST_F(MenuTest, AboutScreenRowByRow) {
  keys().QueueKey(kKeyEnter);
  ShowAbout();
  const std::string rule = std::string(11, ' ') + std::string(59, '-') + " ";
  EXPECT_EQ(Row(2), "                Evaluation of suit combinations in Bridge");
  EXPECT_EQ(con::RowText(4).substr(0, 71), rule);
  EXPECT_EQ(con::RowText(10).substr(0, 71), rule);
  for (int row = 5; row <= 9; ++row) {
    const std::string text = con::RowText(row);
    EXPECT_EQ(text.substr(0, 12), std::string(12, ' ')) << row;
    EXPECT_EQ(text.substr(71), std::string(9, ' ')) << row;
    EXPECT_EQ(text.find_first_not_of(" 0"), std::string::npos) << row;
    EXPECT_NE(text.find('0'), std::string::npos) << row;
  }
  EXPECT_EQ(Row(12), "                Quorvane 1.4.3, developed by:");
  for (int row = 13; row <= 18; ++row) {
    const std::string text = con::RowText(row);
    EXPECT_EQ(text.substr(0, 18), std::string(18, ' ')) << row;
    EXPECT_NE(text[18], ' ') << row;
  }
  EXPECT_EQ(Row(25), " press \"Enter\" to continue");
  for (int row : {1, 3, 11, 19, 20, 21, 22, 23, 24}) EXPECT_EQ(Row(row), "") << row;
  for (int row : {2, 4, 5, 12, 13, 25}) ExpectRowColour(row, 15);
}

TEST_F(MenuTest, AboutLeavesOnEnterOrEscOnly) {
  keys().QueueText(" 1x");
  keys().QueueKey(kKeyUp);
  keys().QueueKey(kKeyCtrlK);
  keys().QueueKey(kKeyF1);
  EXPECT_THROW(ShowAbout(), std::runtime_error);  // still waiting when the keys ran out
  EXPECT_EQ(Row(25), " press \"Enter\" to continue");

  for (int key : {kKeyEnter, kKeyEsc}) {
    keys().QueueKey(kKeyDown);
    keys().QueueKey(key);
    keys().QueueKey('z');
    ShowAbout();
    EXPECT_EQ(keys().Pending(), 1u) << key;
    EXPECT_EQ(GetKey(), 'z');
  }
}

TEST_F(MenuTest, HelpNoticeRowByRowKeepingTheColour) {
  con::TextColor(14);
  keys().QueueKey('q');
  ShowHelpNotice();
  EXPECT_EQ(Row(4), "  Please open the file \"QuorvaneHelp.txt\".");
  // The build puts the help file beside the programs, the tests' included.
  EXPECT_EQ(Row(5), "  It should be in the same directory as \"quorvane\".");
  EXPECT_EQ(con::RowText(6).substr(0, 47), "  You may download the file from internet, see ");
  const std::string address = con::RowText(7);
  EXPECT_EQ(address.substr(0, 4), "    ");
  EXPECT_NE(address[4], ' ');
  EXPECT_EQ(Row(25), " press \"Enter\" to continue");
  for (int row : {1, 2, 3, 8, 12, 24}) EXPECT_EQ(Row(row), "") << row;
  for (int row : {4, 5, 6, 7, 25}) ExpectRowColour(row, 14);
}

TEST_F(MenuTest, HelpNoticeNamesTheHelpFileThatIsThere) {
  keys().QueueKey(kKeyEnter);
  ShowHelpNotice();
  const std::string row = Row(7);
  ASSERT_EQ(row.substr(0, 4), "    ");
  const std::string path = row.substr(4);
  const std::string name = "/QuorvaneHelp.txt";
  ASSERT_GE(path.size(), name.size());
  EXPECT_EQ(path.substr(path.size() - name.size()), name);
  EXPECT_LE(con::RowText(7).find_last_not_of(' '), 78u);  // one row, never wrapped
  // A path too long for the row is shown by its end, after "...".
  if (path.rfind("...", 0) != 0) {
    EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
  }
}

TEST_F(MenuTest, HelpNoticeLeavesOnAnyOneKeyEvenATwoPartOne) {
  for (int key : std::initializer_list<int>{kKeyEnter, 'x', kKeyEsc, kKeyUp, kKeyF1, kKeyPgDn}) {
    keys().QueueKey(key);
    keys().QueueKey('z');
    ShowHelpNotice();
    EXPECT_EQ(keys().Pending(), 1u) << key;
    EXPECT_EQ(GetKey(), 'z');
  }
}

TEST_F(MenuTest, HelpNoticeFromTheMenuThenBackToTheMenu) {
  keys().QueueKey(kKeyEnter);  // About
  keys().QueueKey('4');
  EXPECT_THROW(RunMainMenu(ctx, settings_), std::runtime_error);  // waiting on the help notice
  EXPECT_EQ(Row(4), "  Please open the file \"QuorvaneHelp.txt\".");

  keys().QueueKey(kKeyEnter);  // About
  keys().QueueKey('4');
  keys().QueueKey(kKeyLeft);   // leaves the notice
  EXPECT_THROW(RunMainMenu(ctx, settings_), std::runtime_error);  // waiting on the menu
  ExpectOnlyRows(kMenuRows);
}

TEST_F(MenuTest, OptionSixShowsAboutAgain) {
  keys().QueueKey(kKeyEnter);
  keys().QueueKey('6');
  EXPECT_THROW(RunMainMenu(ctx, settings_), std::runtime_error);
  EXPECT_EQ(Row(2), "                Evaluation of suit combinations in Bridge");

  keys().QueueKey(kKeyEnter);
  keys().QueueKey('6');
  keys().QueueKey(kKeyEnter);
  keys().QueueKey(kKeyEsc);
  RunMainMenu(ctx, settings_);
  EXPECT_EQ(keys().Pending(), 0u);
}

TEST_F(MenuTest, MenuStartsWithAboutAndEndsOnEsc) {
  keys().QueueKey('x');  // ignored by About
  keys().QueueKey(kKeyEsc);  // leaves About for the menu
  keys().QueueKey(kKeyEsc);
  RunMainMenu(ctx, settings_);
  EXPECT_EQ(keys().Pending(), 0u);
  ExpectOnlyRows(kMenuRows);
}

// The option chosen decides the analysis: the matchpoint one names its best
// lines in the results table, the IMP one asks for the contract before it
// analyses anything.
TEST_F(MenuTest, AnalysisOptionsChooseTheAnalysis) {
  struct Case { int key; bool mpBest, results; };
  const Case cases[] = {{'1', false, true}, {kKeyEnter, false, true}, {'2', true, true},
                        {'3', false, false}};
  for (const Case& c : cases) {
    keys().QueueKey(kKeyEnter);
    keys().QueueKey(c.key);
    keys().QueueText("AKQ2\r543\r");
    // Whatever the analysis asks next has no key queued.
    EXPECT_THROW(RunMainMenu(ctx, settings_), std::runtime_error);
    std::string screen;
    for (int row = 1; row <= con::kRows; ++row) screen += Row(row) + "\n";
    EXPECT_EQ(screen.find("Goal Succ prob") != std::string::npos, c.results) << c.key;
    EXPECT_EQ(screen.find("mp-best") != std::string::npos, c.mpBest) << c.key;
    con::Reset();
  }
}

// The menu hands the options screen and the analyses the same settings:
// writing switched on there makes the next analysis end with the save
// question, and the file written is the settings' own.
TEST_F(MenuTest, OptionsConfirmedFromTheMenuHoldForTheAnalysesThatFollow) {
  analysis_support::TempDir dir;
  ASSERT_TRUE(dir.ok());
  settings_.iniPath = dir.File(kIniFileName);
  keys().QueueKey(kKeyEnter);  // About
  keys().QueueText("50\r");    // writing on, confirmed
  keys().QueueText("1AKQ2\r543\r");
  keys().QueueKey(kKeyEsc);  // leaves the line prompt
  // The save question has no key queued.
  EXPECT_THROW(RunMainMenu(ctx, settings_), std::runtime_error);
  EXPECT_TRUE(settings_.options.writeEnabled);
  bool asked = false;
  for (int row = 1; row <= con::kRows; ++row)
    asked = asked || Row(row).find("Save analysis to file: No") != std::string::npos;
  EXPECT_TRUE(asked);
  EXPECT_NE(analysis_support::ReadWholeFile(settings_.iniPath).find("\r\n0+\r\n"),
            std::string::npos);
}

// Keys from a list; when a given key is handed out, a block of memory is
// taken and held, as a leaking module would.
class LeakingBackend final : public con::Backend {
 public:
  LeakingBackend(mem::Budget& memory, std::deque<int> keys, int leakOnKey, std::size_t leakSize)
      : memory_(memory), keys_(std::move(keys)), leakOnKey_(leakOnKey), leakSize_(leakSize) {}
  int ReadRawChar() override {
    if (keys_.empty()) throw std::runtime_error("no key queued");
    const int c = keys_.front();
    keys_.pop_front();
    if (c == leakOnKey_ && !held_) held_ = memory_.Allocate(leakSize_);
    return c;
  }
  void Present(bool) override {}
  void* held() const { return held_; }
  std::size_t pending() const { return keys_.size(); }

 private:
  mem::Budget& memory_;
  std::deque<int> keys_;
  int leakOnKey_;
  std::size_t leakSize_;
  void* held_ = nullptr;
};

class RunProgramTest : public ConsoleTest {
 protected:
  LeakingBackend& Install(std::deque<int> keys, int leakOnKey, std::size_t leakSize) {
    auto backend = std::make_unique<LeakingBackend>(ctx.memory, std::move(keys), leakOnKey, leakSize);
    LeakingBackend& ref = *backend;
    con::SetBackend(std::move(backend));
    con::Reset();
    return ref;
  }
};

TEST_F(RunProgramTest, BlockStillHeldAtExitIsReportedAsALeak) {
  // Enter leaves About, Esc ends the menu, Enter closes the error window.
  LeakingBackend& backend = Install({kKeyEnter, kKeyEsc, kKeyEnter}, kKeyEsc, 123);
  EXPECT_EQ(RunProgram(ctx), 0);
  ASSERT_NE(backend.held(), nullptr);
  EXPECT_EQ(backend.pending(), 0u);
  EXPECT_EQ(ctx.reports.Count(), 1);
  EXPECT_EQ(con::RowText(10).substr(19, 6), "Error:");
  EXPECT_EQ(con::RowText(11).substr(19, 25), "  Er lekt geheugen! (123)");
  EXPECT_EQ(con::ColourAt(22, 11), 2);
  ctx.memory.Release(backend.held(), 123);
}

TEST_F(RunProgramTest, NoReportWhenEverythingWasReleased) {
  LeakingBackend& backend = Install({kKeyEnter, kKeyEsc}, -1, 0);
  EXPECT_EQ(RunProgram(ctx), 0);
  EXPECT_EQ(backend.pending(), 0u);
  EXPECT_EQ(ctx.reports.Count(), 0);
  EXPECT_EQ(ctx.memory.Held(), 0u);
  EXPECT_TRUE(ctx.memory.Ok());
}

}  // namespace
