// The keys of the line prompt and the walk that change what the screen
// shows: Tab and "?" with a letter for the right-hand panel, F1 and "?" for
// the help window, and the note on a defence that gave a trick away.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cards/deal.h"
#include "cards/play.h"
#include "layouts/layout_list.h"
#include "platform/text_output.h"
#include "screen_recorder.h"
#include "strategy/payoff.h"
#include "strategy/tables.h"
#include "ui/echo.h"
#include "ui/help.h"
#include "ui/keys.h"
#include "ui/line_words.h"
#include "ui/panel.h"
#include "ui/panel_views.h"
#include "ui/walk.h"

namespace {

using screen_recorder::RecordingBackend;
using screen_recorder::Screen;

const std::string kOther = "press \"Esc\" to quit this line or \"Enter\" for other defence";

// Everything of the deal and the trick state a walk may touch.
std::string DealImage(const DealContext& ctx) {
  std::string image;
  for (Seat seat = kNorth; seat <= kWest; ++seat) {
    const HandRecord& hand = ctx.hands[seat];
    image += hand.holding + '/' + hand.played + '/' + hand.trickCard + '/' +
             std::to_string(hand.tricksWon) + ' ';
  }
  image += std::to_string(ctx.play.toPlay) + ' ' + std::to_string(ctx.play.trickCount) + ' ' +
           std::to_string(ctx.play.autoComplete) + ' ' + std::to_string(ctx.play.echoDepth);
  for (int k = 1; k <= 13; ++k)
    image += std::to_string(ctx.play.trickLeader[k]) + std::to_string(ctx.play.trickWinner[k]);
  return image;
}

std::string Panel(const Screen& shot, int row) { return shot.Cut(row, 41, 80); }
std::string Message(const Screen& shot, int line) { return shot.Cut(21 + line, 10, 70); }

class LinePromptTest : public ::testing::Test {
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

  void Analyse(const char* north, const char* south, Scoring scoring = Scoring::kStandard) {
    ReleaseResult(ctx, result_);
    Problem problem;
    problem.north = north;
    problem.south = south;
    problem.scoring = scoring;
    result_ = RunAnalysis(ctx, problem);
    ASSERT_TRUE(result_.complete);
    SetEchoDepth(ctx, 10);
    start_ = DealImage(ctx);
  }

  // Runs the line prompt with the whole result over the keys; it must use
  // them all and leave the deal at the start of play.
  void Run(std::initializer_list<int> codes) {
    keys_->shots.clear();
    keys_->Keys(codes);
    SelectLine(ctx, panel, result_);
    EXPECT_EQ(keys_->Pending(), 0u);
    EXPECT_EQ(DealImage(ctx), start_);
    EXPECT_EQ(con::RowTextTrimmed(16), "");
  }

  const Screen& Shot(std::size_t i) const { return keys_->shots.at(i); }
  std::vector<std::string> PanelRows(const Screen& shot) const {
    std::vector<std::string> rows;
    for (int row = 2; row <= 18; ++row) rows.push_back(Panel(shot, row));
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
  }
  const AnalysisResult& result() const { return result_; }
  RecordingBackend& keys() { return *keys_; }

  AnalysisContext ctx;
  LayoutPanelRecord panel;

 private:
  ConsoleEcho echo_;
  RecordingBackend* keys_ = nullptr;
  AnalysisResult result_;
  std::string start_;
};

TEST_F(LinePromptTest, TabShowsTheStrategyGoalTableWithTheNumbersOfTheFile) {
  Analyse("AQ92", "J43");
  Run({kKeyTab, kKeyTab, kKeyTab, kKeyEsc});
  // The layout table, the goal table, the layouts again (no payoffs in a
  // standard analysis).
  EXPECT_EQ(Panel(Shot(0), 2), "West   - East     prob.  ABC");
  EXPECT_EQ(PanelRows(Shot(1)),
            (std::vector<std::string>{"% of deals with N+ tricks; avg tricks",
                                      "          4        3       avg",
                                      "A    8.7205% 68.3292%   2.7705",
                                      "B    1.6149% 71.8012%   2.7342",
                                      "C    1.6149% 71.8012%   2.7342",
                                      "",
                                      "2 tricks: 100% by every line"}));
  EXPECT_EQ(PanelRows(Shot(2)), PanelRows(Shot(0)));
  EXPECT_TRUE(Shot(2) == Shot(0));
  EXPECT_TRUE(Shot(3) == Shot(1));
  // Every number is the one the analysis file's table has.
  StringOut file("\n");
  WriteStrategyGoalTable(ctx, file, result().lineTable, result().goalLines);
  std::istringstream lines(file.Text());
  std::string heading, row;
  std::getline(lines, heading);
  for (int i = 0; i < 3 && std::getline(lines, row); ++i) {
    std::istringstream fileNumbers(row.substr(1)), panelNumbers(Panel(Shot(1), 4 + i).substr(1));
    std::string a, b;
    while (fileNumbers >> a && panelNumbers >> b) EXPECT_EQ(a, b) << row;
  }
  // The message area and the left half are as the line prompt has them.
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(Shot(1).Cut(r, 1, 40), Shot(0).Cut(r, 1, 40)) << r;
}

TEST_F(LinePromptTest, MatchpointsAddThePayoffTableAndBlocksKeepToThePanel) {
  Analyse("AQ92", "J43", Scoring::kMatchpoint);
  Run({kKeyTab, kKeyTab, kKeyTab, kKeyEsc});
  EXPECT_EQ(PanelRows(Shot(2)), (std::vector<std::string>{"% of deals row beats column, net",
                                                          "         A       B       C",
                                                          "A     0.00%   3.63%   3.63%",
                                                          "B    -3.63%   0.00%   0.00%",
                                                          "C    -3.63%   0.00%   0.00%"}));
  EXPECT_EQ(Panel(Shot(3), 2), "West   - East     prob.  ABC");

  // Many lines: four columns to a block, each row within 39 columns.
  Analyse("AT98", "K432", Scoring::kMatchpoint);
  const PanelText goals = GoalTableText(ctx, result());
  const PanelText payoffs = PayoffTableText(ctx, result().lineTable);
  EXPECT_EQ(payoffs.heading, "% of deals row beats column, net");
  int letters = 0;
  for (const Strategy* s : result().lineTable) letters += s != nullptr;
  ASSERT_GT(letters, 4);
  for (const PanelText* text : {&goals, &payoffs})
    for (const PanelRow& row : text->rows) EXPECT_LE(row.text.size(), 39u) << row.text;
  const std::size_t blocks = static_cast<std::size_t>((letters + 3) / 4);
  EXPECT_EQ(payoffs.rows.size(), blocks * static_cast<std::size_t>(letters + 1) + blocks - 1);

  // At IMPs the cells are IMPs per board, as in the file.
  Analyse("AQ92", "J43", Scoring::kImp);
  const PanelText imps = PayoffTableText(ctx, result().lineTable);
  EXPECT_EQ(imps.heading, "IMPs won per board, row vs column");
  ASSERT_GE(imps.rows.size(), 2u);
  EXPECT_EQ(imps.rows[1].text.substr(0, 11), "A    0.0000");
}

TEST_F(LinePromptTest, GoalThatNoLineMakesIsNamedImpossible) {
  // A-10-9 opposite three small: no line makes a second trick.
  Analyse("AT9", "432");
  const PanelText goals = GoalTableText(ctx, result());
  ASSERT_FALSE(goals.rows.empty());
  EXPECT_EQ(goals.rows.back().text, "2 tricks: impossible");
}

TEST_F(LinePromptTest, WithoutTheResultTabChangesNothing) {
  Analyse("AQ92", "J43");
  keys().shots.clear();
  keys().Keys({kKeyTab, kKeyEsc});
  SelectLine(ctx, panel, result().lineTable);
  EXPECT_TRUE(keys().shots[1] == keys().shots[0]);
}

TEST_F(LinePromptTest, QuestionMarkAndALetterTellTheLineInWordsAndScroll) {
  Analyse("KT76", "J43");
  Run({'?', 'x', '?', kKeyEsc, '?', 'a', kKeyDown, kKeyPgDn, kKeyPgDn, kKeyPgDn, kKeyPgDn, kKeyPgDn,
       kKeyPgDn, kKeyPgDn, kKeyPgDn, kKeyPgUp, kKeyTab, kKeyEsc});
  EXPECT_EQ(Message(Shot(1), 1), "which line in words? [ABC]");
  // A key that is no letter of a line goes back to the prompt as it was.
  EXPECT_TRUE(Shot(2) == Shot(0));
  EXPECT_TRUE(Shot(4) == Shot(0));
  const PanelText words = WordsText(DescribeLetteredLine(ctx, result().lineTable, 'A'));
  ASSERT_GT(words.rows.size(), 16u);  // long enough to scroll
  const Screen& shown = Shot(6);
  EXPECT_EQ(Panel(shown, 2), "Line A in words, trick by trick");
  EXPECT_EQ(Panel(shown, 3), " 1 Lead low from South and finesse the");
  for (int r = 0; r < 15; ++r) EXPECT_EQ(Panel(shown, 3 + r), words.rows[static_cast<std::size_t>(r)].text);
  EXPECT_EQ(Panel(shown, 18), "PgDn   v PgDn  v  PgDn   v");
  // Down one row, then a page at a time to the end and a page back.
  EXPECT_EQ(Panel(Shot(7), 3), "PgUp   ^ PgUp  ^  PgUp   ^");
  EXPECT_EQ(Panel(Shot(7), 4), words.rows[2].text);
  const std::size_t last = words.rows.size() - 1;
  ASSERT_LT(last, 8u * 14u);  // the eight pages reach the end
  EXPECT_EQ(Panel(Shot(15), 18), words.rows[last].text);
  EXPECT_TRUE(Shot(14) == Shot(15)) << "scrolled past the end";
  EXPECT_EQ(Panel(Shot(16), 18), "PgDn   v PgDn  v  PgDn   v");
  // The parting with B stands at the end, after a blank row.
  std::size_t parting = 0;
  for (std::size_t i = 0; i < words.rows.size(); ++i)
    if (words.rows[i].text.rfind("A and B differ at trick 2: ", 0) == 0) parting = i;
  ASSERT_GT(parting, 0u);
  EXPECT_EQ(words.rows[parting - 1].text, "");
  EXPECT_EQ(words.rows[parting].sentence, -1);
  // Tab goes back to the layouts.
  EXPECT_EQ(Panel(Shot(17), 2), "West   - East     prob.  ABC");
}

TEST_F(LinePromptTest, WalkInWordsBrightensTheSentenceInPlay) {
  Analyse("AQ92", "J43");
  // Line A in words, then walk line A, and line B: the words follow the walk.
  Run({'?', 'a', 'a', kKeyEsc, 'b', kKeyEsc, kKeyEsc});
  const Screen& atLead = Shot(3);  // West to play after South's lead
  EXPECT_EQ(Message(atLead, 1), "select a card for West [KT8765 x -]");
  EXPECT_EQ(Panel(atLead, 2), "Line A in words, trick by trick");
  EXPECT_EQ(Panel(atLead, 3), " 1 Lead low from South and finesse the");
  EXPECT_EQ(atLead.Colour(44, 3), kWhite);
  EXPECT_EQ(atLead.Colour(44, 4), kWhite);  // the sentence goes on there
  const std::vector<TrickSentence> a = DescribeLetteredLine(ctx, result().lineTable, 'A').sentences;
  ASSERT_GT(a.size(), 2u);
  for (int row = 6; row <= 17; ++row) {
    SCOPED_TRACE(row);
    if (!Panel(atLead, row).empty()) {
      EXPECT_EQ(atLead.Colour(44, row), kDarkGrey);
    }
  }
  // Back at the prompt nothing is in play: all bright.
  EXPECT_EQ(Shot(4).Colour(44, 6), kWhite);
  EXPECT_EQ(Panel(Shot(5), 2), "Line B in words, trick by trick");
  EXPECT_EQ(Panel(Shot(5), 3), " 1 Lead low from South and finesse the");
  EXPECT_EQ(Panel(Shot(5), 4), "   queen.");
  EXPECT_EQ(Panel(Shot(6), 2), "Line B in words, trick by trick");

  // Into the second trick: East wins the 9 with the ten, and the lead of
  // the next trick lights the sentence for that case.
  Run({'?', 'a', 'a', '5', 't', kKeyEnter, kKeyEsc, kKeyEsc});
  const Screen& second = Shot(6);
  EXPECT_EQ(second.Cut(16, 2, 40).substr(0, 11), "Play: 459T;");
  int lit = 0;
  std::string litText;
  for (int row = 3; row <= 17; ++row)
    if (second.Colour(44, row) == kWhite && !Panel(second, row).empty() &&
        Panel(second, row).rfind("PgUp", 0) != 0) {
      ++lit;
      litText += Panel(second, row);
    }
  EXPECT_GT(lit, 0);
  EXPECT_EQ(litText.substr(0, 3), " 2 ") << litText;
  EXPECT_NE(litText.find("ten"), std::string::npos) << litText;
}

TEST_F(LinePromptTest, F1AndQuestionMarkShowTheKeysOfEachPromptOfTheWalk) {
  Analyse("AQ4", "32");
  // F1 at the line prompt; "?" and F1 at West's first card; F1 at the
  // trick's end and at the finished message. Each window is closed by a key
  // that would otherwise do something there.
  Run({kKeyF1, 'a', 'a', '?', kKeyEnter, kKeyF1, '6', '5', '6', kKeyF1, kKeyEsc, kKeyEnter, '-',
       kKeyF1, kKeyEnter, kKeyEsc, kKeyEsc});
  const struct {
    std::size_t shot;
    HelpTopic topic;
  } windows[] = {{1, HelpTopic::kLinePrompt}, {4, HelpTopic::kDefence}, {6, HelpTopic::kDefence},
                 {10, HelpTopic::kTrickWon}, {14, HelpTopic::kFinished}};
  for (const auto& w : windows) {
    SCOPED_TRACE(w.shot);
    EXPECT_GT(Shot(w.shot).RowWith(std::string(HelpTitle(w.topic))), 0);
    // Closed by the next key, which does nothing else: the screen is back.
    EXPECT_TRUE(Shot(w.shot + 1) == Shot(w.shot - 1));
  }
  EXPECT_EQ(Message(Shot(7), 1), "select a card for West [KJT98765 x -]");
  EXPECT_EQ(Message(Shot(8), 1), "select a card for East [KJT9876 x -]");
  EXPECT_EQ(Message(Shot(9), 1), "trick for None");
  EXPECT_EQ(Message(Shot(13), 1).rfind("Finished: ", 0), 0u);
}

TEST_F(LinePromptTest, FinishedMessageNamesTheDefenceThatGaveATrick) {
  Analyse("AQ4", "32");
  // South leads, West 5, North low, East wins with the jack; the queen
  // finesse, and East ducks with K-8 left; the ace.
  Run({'a', '5', 'j', kKeyEnter, '7', '8', kKeyEnter, '6', '-', kKeyEnter, kKeyEnter, kKeyEsc,
       kKeyEsc});
  const Screen& finished = Shot(10);
  EXPECT_EQ(finished.Cut(16, 2, 40), "Play: 354J;27Q8;A6--;");
  EXPECT_EQ(Message(finished, 1), "Finished: 2 tricks for declarer");
  EXPECT_EQ(Message(finished, 2), kOther);
  EXPECT_EQ(Message(finished, 3), "East's 8 gave a trick: best defence holds you to 1");
  // The review replayed the walk without a trace: the same defender again,
  // with the cards as they were.
  EXPECT_EQ(Message(Shot(11), 1), "select a card for West [KT9 x -]");
  EXPECT_EQ(Shot(11).Cut(16, 2, 40), "Play: 354J;27Q8;A6-");

  // Best defence: East keeps the king over the queen; no note.
  Run({'a', '5', '6', kKeyEnter, '7', 'k', kKeyEnter, kKeyEsc, kKeyEsc});
  for (const Screen& shot : keys().shots) EXPECT_EQ(Message(shot, 3), "") << Message(shot, 1);
}

TEST_F(LinePromptTest, NoteOnAnHonourThatFellForNothing) {
  Analyse("KJ2", "A43");
  // The ace; East drops the queen from Q-T-x, then the king and the jack.
  Run({'a', '7', 'q', kKeyEnter, 't', '6', kKeyEnter, '9', '5', kKeyEnter, kKeyEsc, kKeyEsc});
  const Screen& finished = keys().shots.at(keys().shots.size() - 2);
  EXPECT_EQ(Message(finished, 1), "Finished: 3 tricks for declarer");
  EXPECT_EQ(Message(finished, 3), "East's queen gave a trick: best defence holds you to 2");
}

}  // namespace

namespace {

// The number after `word` in the text, or -1.
int NumberAfter(const std::string& text, const std::string& word) {
  const std::size_t at = text.find(word);
  return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + word.size());
}

TEST_F(LinePromptTest, RandomKeysWithTheNewKeysEndAtTheStartOfPlay) {
  const int alphabet[] = {'a', 'b', 'c', 'd', 'A', 'B', 'K', 'Q', 'J', 'T', '9', '8', '7', '6',
                          '5', '4', '3', '2', 'x', 'x', '-', '?', '?', kKeyTab, kKeyF1,
                          kKeyBackspace, kKeyEnter, kKeyEnter, kKeyEnter, kKeyUp, kKeyDown,
                          kKeyPgUp, kKeyPgDn, kKeyEsc};
  std::mt19937 random(20250101);
  int notes = 0, texts = 0;
  const struct {
    const char* north;
    const char* south;
    Scoring scoring;
  } combinations[] = {{"AQ4", "32", Scoring::kStandard},
                      {"AQ92", "J43", Scoring::kMatchpoint},
                      {"KJ2", "A43", Scoring::kImp}};
  for (const auto& c : combinations) {
    SCOPED_TRACE(c.north);
    Analyse(c.north, c.south, c.scoring);
    keys().shots.clear();
    for (int i = 0; i < 3000; ++i) keys().Key(alphabet[random() % std::size(alphabet)]);
    for (int i = 0; i < 8; ++i) keys().Key(kKeyEsc);
    while (keys().Pending() > 0) {
      SelectLine(ctx, panel, result());
      ASSERT_EQ(con::RowTextTrimmed(16), "");
    }
    EXPECT_EQ(ctx.reports.Count(), 0);
    for (const Screen& shot : keys().shots) {
      const std::string first = Message(shot, 1), note = Message(shot, 3);
      texts += Panel(shot, 2).find("in words") != std::string::npos ||
               Panel(shot, 2).find("% of deals") != std::string::npos;
      if (note.empty()) continue;
      ++notes;
      // The note says the walk took more than best defence leaves.
      ASSERT_EQ(first.rfind("Finished: ", 0), 0u) << note;
      const int total = first.find("who takes") != std::string::npos
                            ? NumberAfter(first, "who takes ")
                            : NumberAfter(first, "Finished: ");
      EXPECT_LT(NumberAfter(note, "holds you to "), total) << first << " / " << note;
    }
  }
  EXPECT_GT(notes, 0);
  EXPECT_GT(texts, 0);
}

}  // namespace
