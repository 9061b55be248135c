// Free play from the line prompt: every card chosen by the user, each
// choosable card with its figure for the goal shown, the best one lit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cards/play.h"
#include "screen_recorder.h"
#include "ui/echo.h"
#include "ui/help.h"
#include "ui/keys.h"
#include "ui/panel.h"
#include "ui/walk.h"

namespace {

using screen_recorder::RecordingBackend;
using screen_recorder::Screen;

std::string DealImage(const DealContext& ctx) {
  std::string image;
  for (Seat seat = kNorth; seat <= kWest; ++seat) {
    const HandRecord& hand = ctx.hands[seat];
    image += hand.holding + '/' + hand.played + '/' + hand.trickCard + '/' + std::to_string(hand.tricksWon) + ' ';
  }
  return image + std::to_string(ctx.play.toPlay) + ' ' + std::to_string(ctx.play.trickCount) + ' ' +
         std::to_string(ctx.play.echoDepth);
}

std::string Message(const Screen& shot, int line) { return shot.Cut(21 + line, 10, 70); }

class FreePlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    keys_ = &screen_recorder::UseRecordingConsole();
    ctx.echo = &echo_;
  }
  void TearDown() override {
    ReleaseResult(ctx, result_);
    DisposeSpareNodes(ctx);
    EXPECT_EQ(ctx.reports.Count(), 0);
    con::SetBackend(nullptr);
  }

  void Analyse(const Problem& problem) {
    result_ = RunAnalysis(ctx, problem);
    ASSERT_TRUE(result_.complete);
    SetEchoDepth(ctx, 10);
    start_ = DealImage(ctx);
  }

  // The line prompt over the keys, which must all be used; the deal is at
  // the start of play afterwards.
  void Run(std::initializer_list<int> codes) {
    keys_->shots.clear();
    keys_->Keys(codes);
    SelectLine(ctx, panel, result_);
    EXPECT_EQ(keys_->Pending(), 0u);
    EXPECT_EQ(DealImage(ctx), start_);
    EXPECT_EQ(con::RowTextTrimmed(16), "");
  }

  const Screen& Shot(std::size_t i) const { return keys_->shots.at(i); }
  // The panel's rows, and which of its card rows are lit.
  std::vector<std::string> PanelRows(const Screen& shot) const {
    std::vector<std::string> rows;
    for (int row = 2; row <= 18; ++row) rows.push_back(shot.Cut(row, 41, 80));
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
  }
  std::string Lit(const Screen& shot) const {
    std::string lit;
    for (int row = 5; row <= 18 && !shot.Cut(row, 41, 80).empty(); ++row)
      lit += shot.Colour(41, row) == kWhite ? '*' : '.';
    return lit;
  }

  AnalysisContext ctx;
  LayoutPanelRecord panel;

 private:
  ConsoleEcho echo_;
  RecordingBackend* keys_ = nullptr;
  AnalysisResult result_;
  std::string start_;
};

Problem Standard(const char* north, const char* south) {
  Problem p;
  p.north = north;
  p.south = south;
  return p;
}

// F2 at the line prompt: declarer's and the defenders' cards are chosen in
// turn, each with its figure; Tab goes on to the expected tricks, Backspace
// takes a card back, Esc leaves, and the line prompt names the key.
TEST_F(FreePlayTest, EveryCardShowsItsFigureAndTheBestIsLit) {
  Analyse(Standard("AQ2", "543"));
  Run({kKeyF2, '5', '6', kKeyTab, kKeyTab, kKeyBackspace, kKeyEsc, kKeyEsc});
  EXPECT_EQ(Message(Shot(0), 2), "press \"Esc\" for a new combination, \"F2\" for free play");
  const std::vector<std::string> first = {
      "Free play: 2 tricks",
      "Best for declarer: the largest",
      "",
      "A   North   50.4845%",
      "Q   North    0.0000%",
      "2   North   50.4845%",
      "5   South   50.4845%",
      "4   South   50.4845%",
      "3   South   50.4845%",
  };
  EXPECT_EQ(PanelRows(Shot(1)), first);
  EXPECT_EQ(Lit(Shot(1)), "*.****");
  EXPECT_EQ(Message(Shot(1), 1), "select a lead for North or South [AQ2 - 543]");
  // West's turn: every card but the king is one choice of his.
  EXPECT_EQ(Message(Shot(2), 1), "select a card for West [KJT9876 x -]");
  EXPECT_EQ(PanelRows(Shot(2))[1], "Best defence: the smallest");
  // After West's 6 the queen at once is worse than the ace.
  const std::vector<std::string> third = {
      "Free play: 2 tricks",         "Best for declarer: the largest", "",
      "A   North   50.4845%",         "Q   North   50.0000%",           "2   North   50.4845%",
  };
  EXPECT_EQ(PanelRows(Shot(3)), third);
  EXPECT_EQ(Lit(Shot(3)), "*.*");
  EXPECT_EQ(Shot(3).Cut(16, 2, 40), "Play: 56");
  EXPECT_EQ(PanelRows(Shot(4))[0], "Free play: expected tricks");
  EXPECT_EQ(PanelRows(Shot(4))[4], "Q   North   1.5000");
  EXPECT_EQ(PanelRows(Shot(5))[0], "Free play: 2 tricks");
  // Backspace: West chooses again.
  EXPECT_EQ(Message(Shot(6), 1), "select a card for West [KJT9876 x -]");
  EXPECT_EQ(Shot(6).Cut(16, 2, 40), "Play: 5");
}

// A card that no layout still possible allows is not offered: with the jack
// placed with West, East may not play it (where the line's walk offers it and
// then says the defence is impossible), and West may not show out.
TEST_F(FreePlayTest, CardsNoLayoutAllowsAreNotOffered) {
  Problem problem = Standard("AQ93", "842");
  problem.conditions.westHas = "J";
  Analyse(problem);
  Run({kKeyF2, '2', '-', '6', 'Q', 'J', kKeyEsc, kKeyEsc});
  EXPECT_EQ(Message(Shot(2), 1), "select a card for West [KJT765 x]");
  // West may not show out: the prompt stays.
  EXPECT_EQ(Message(Shot(3), 1), Message(Shot(2), 1));
  EXPECT_EQ(Message(Shot(5), 1), "select a card for East [KT75 x -]");
  EXPECT_EQ(Message(Shot(6), 1), Message(Shot(5), 1));
  EXPECT_EQ(Shot(6).Cut(16, 2, 40), "Play: 26Q");
}

// The end of the play names declarer's tricks; the F1 window shows the keys
// of free play.
TEST_F(FreePlayTest, TheEndOfThePlayAndTheHelpWindow) {
  Analyse(Standard("AQ2", "543"));
  Run({kKeyF2, '5', '-', kKeyF1, ' ', kKeyEsc, kKeyEsc});
  EXPECT_EQ(Message(Shot(3), 1), "Finished: 1 trick for declarer");
  EXPECT_EQ(PanelRows(Shot(3))[1], "The play of the suit has ended.");
  EXPECT_GE(Shot(4).RowWith(std::string(HelpTitle(HelpTopic::kFreePlay))), 0);
}

}  // namespace
