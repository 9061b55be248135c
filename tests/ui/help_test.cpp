#include "ui/help.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/console.h"
#include "screen_recorder.h"
#include "ui/entry.h"
#include "ui/keys.h"

namespace {

using screen_recorder::RecordingBackend;
using screen_recorder::Screen;

class HelpTest : public ::testing::Test {
 protected:
  void SetUp() override { keys_ = &screen_recorder::UseRecordingConsole(); }
  void TearDown() override { con::SetBackend(nullptr); }

  // Marks on every cell, in a colour of their own, so that a cell the help
  // window fails to put back shows.
  static void FillScreen() {
    con::Window(1, 1, 80, 25);
    con::SetTextAttr(0x5E);
    for (int row = 1; row <= 25; ++row) {
      con::GotoXY(1, row);
      // The last cell is set apart: written, it would scroll the screen.
      con::Write(std::string(row == 25 ? 79 : 80, static_cast<char>('a' + row % 26)));
    }
    con::SetTextAttr(7);
  }

  RecordingBackend& keys() { return *keys_; }

 private:
  RecordingBackend* keys_ = nullptr;
};

// Every key of the topic stands on a line of its own in the window.
void ExpectWindowOf(const Screen& shot, HelpTopic topic) {
  const int titleRow = shot.RowWith(std::string(HelpTitle(topic)));
  ASSERT_GT(titleRow, 0) << HelpTitle(topic);
  int row = titleRow + 2;
  for (const KeyHelp& key : HelpKeys(topic)) {
    EXPECT_NE(shot.rows[static_cast<std::size_t>(row - 1)].find(std::string(key.does)),
              std::string::npos)
        << key.does;
    if (!key.keys.empty()) {
      EXPECT_NE(shot.rows[static_cast<std::size_t>(row - 1)].find(std::string(key.keys)),
                std::string::npos)
          << key.keys;
    }
    ++row;
  }
  EXPECT_GT(shot.RowWith("any key closes this window"), row - 1);
}

TEST_F(HelpTest, EveryTopicFitsAndPutsTheScreenBackWhole) {
  const HelpTopic topics[] = {HelpTopic::kCards,      HelpTopic::kKnownCount, HelpTopic::kTricksNeeded,
                              HelpTopic::kContract,   HelpTopic::kDoubled,    HelpTopic::kYesNo,
                              HelpTopic::kLinePrompt, HelpTopic::kDefence,    HelpTopic::kTrickWon,
                              HelpTopic::kFinished,   HelpTopic::kFreePlay};
  for (const HelpTopic topic : topics) {
    SCOPED_TRACE(std::string(HelpTitle(topic)));
    FillScreen();
    // A caller's window, colour and cursor of its own.
    con::Window(10, 22, 70, 24);
    con::GotoXY(5, 2);
    con::SetTextAttr(0x0A);
    const Screen before = screen_recorder::Photograph();
    keys().shots.clear();
    keys().Key('z');
    ShowHelp(topic);
    ASSERT_EQ(keys().shots.size(), 1u);
    const Screen& open = keys().shots[0];
    ExpectWindowOf(open, topic);
    // The window leaves the last row and the last column alone.
    EXPECT_EQ(open.rows[24], before.rows[24]);
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(open.rows[static_cast<std::size_t>(row - 1)][79],
                                                  before.rows[static_cast<std::size_t>(row - 1)][79]);
    EXPECT_TRUE(screen_recorder::Photograph() == before);
    EXPECT_EQ(con::WindowLeft(), 10);
    EXPECT_EQ(con::WindowTop(), 22);
    EXPECT_EQ(con::WhereX(), 5);
    EXPECT_EQ(con::WhereY(), 2);
    EXPECT_EQ(con::TextAttr(), 0x0A);
  }
}

// F1, and "?" where the dialog has no use for it, show the dialog's keys;
// the key that closes the window does nothing else, and the dialog goes on
// as if neither had been pressed.
TEST_F(HelpTest, EveryDialogShowsItsKeysAndGoesOnAsBefore) {
  struct Case {
    const char* name;
    HelpTopic topic;
    std::function<int()> run;
    std::function<bool()> unchanged;
  };
  Holding holding;
  std::uint8_t number = 0, level = 0;
  std::int8_t denomination = 0;
  bool doubled = false, redoubled = false, flag = false;
  const std::vector<Case> cases = {
      {"cards", HelpTopic::kCards,
       [&] {
         holding = "AK";
         con::Write("North: ");
         return EditHolding(holding, "");
       },
       [&] { return holding == "AK"; }},
      {"known count", HelpTopic::kKnownCount,
       [&] {
         number = 4;
         return ChooseNumber("Known Cards West: ", number, 0, 13);
       },
       [&] { return number == 4; }},
      {"tricks needed", HelpTopic::kTricksNeeded,
       [&] {
         number = 3;
         return ChooseTricksNeeded(number, 1, 10);
       },
       [&] { return number == 3; }},
      {"contract", HelpTopic::kContract,
       [&] {
         level = 3;
         denomination = 2;
         return ChooseContract(level, denomination);
       },
       [&] { return level == 3 && denomination == 2; }},
      {"doubled", HelpTopic::kDoubled,
       [&] {
         doubled = true;
         redoubled = false;
         return ChooseDoubled(doubled, redoubled);
       },
       [&] { return doubled && !redoubled; }},
      {"yes or no", HelpTopic::kYesNo,
       [&] {
         flag = true;
         return ChooseYesNo("Vulnerable: ", flag);
       },
       [&] { return flag; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    con::Reset();
    con::Window(2, 4, 40, 14);
    keys().shots.clear();
    // The closing keys are keys the dialog would act on.
    keys().Keys({kKeyF1, 'd', '?', '1', kKeyEnter});
    EXPECT_EQ(c.run(), kKeyEnter);
    EXPECT_TRUE(c.unchanged());
    ASSERT_EQ(keys().shots.size(), 5u);
    ExpectWindowOf(keys().shots[1], c.topic);
    ExpectWindowOf(keys().shots[3], c.topic);
    EXPECT_TRUE(keys().shots[2] == keys().shots[0]);
    EXPECT_TRUE(keys().shots[4] == keys().shots[0]);
  }
}

}  // namespace
