#include "app/analysis_loop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/errors.h"
#include "app/menu.h"
#include "cards/play.h"
#include "layouts/layout_list.h"
#include "platform/console.h"
#include "platform/memory.h"
#include "strategy/payoff.h"
#include "test_support.h"
#include "ui/analysis_file.h"
#include "ui/keys.h"
#include "ui/options.h"

namespace {

const std::string kLoopHint =
    " you can always go back with \"Esc\", or exit by pressing \"Esc\" a number of times";
const std::string kCalculating = "Quorvane is calculating ...";
const std::string kBreakOnly = "you can stop this with \"Ctrl+C\" only";
const std::string kEnterCards = "enter cards [AKQJT98765432 x]";
const std::string kSelectA = "select a line [A]";
const std::string kNewCombination = "press \"Esc\" for a new combination, \"F2\" for free play";
const std::string kSaveQuestion = "Save analysis to file: ";
const std::string kYesNoHint = "choose Yes/No with space bar";
const std::string kHeaderFirstLine = "Quorvane Analyses File";
const char kClub = 5;
const char kSpade = 6;

// The screen as it stood when the program asked for a key, and the length of
// the analysis file at that moment (-1: no file).
struct Shot {
  std::array<std::string, con::kRows + 1> rows;  // 1-based, 80 characters each
  long fileSize = -1;

  std::string Cut(int row, int from, int to) const {
    std::string text = rows[static_cast<std::size_t>(row)].substr(
        static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from + 1));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
  std::string Whole(int row) const { return Cut(row, 1, con::kColumns); }
  // The left half, where the entry, the summary and the results table stand.
  std::string Left(int row) const { return Cut(row, 2, 40); }
  // Line 1 or 2 of the message area.
  std::string Message(int line) const { return Cut(21 + line, 10, 70); }
  bool Shows(std::string_view text) const {
    for (int row = 1; row <= con::kRows; ++row)
      if (rows[static_cast<std::size_t>(row)].find(text) != std::string::npos) return true;
    return false;
  }
  std::string Dump() const {
    std::string out = "\n";
    for (int row = 1; row <= con::kRows; ++row) {
      out += '|';
      out += Whole(row);
      out += '\n';
    }
    return out;
  }
};

long FileSize(const char* name) {
  std::error_code error;
  const auto size = std::filesystem::file_size(name, error);
  return error ? -1 : static_cast<long>(size);
}

// Scripted keys. Each key handed out first photographs the screen, so a test
// can look at every prompt the loop showed. Running out of keys throws, as the
// scripted console does.
class LoopBackend final : public con::Backend {
 public:
  int ReadRawChar() override {
    if (!secondByte_) {
      Shot shot;
      for (int row = 1; row <= con::kRows; ++row) shot.rows[static_cast<std::size_t>(row)] = con::RowText(row);
      shot.fileSize = FileSize(kAnalysisFileName);
      shots.push_back(std::move(shot));
    }
    if (queue_.empty()) throw std::runtime_error("the analysis loop waits for a key but none is queued");
    const int c = queue_.front();
    queue_.pop_front();
    secondByte_ = c == 0;
    return c;
  }

  // Counts the calculations by the message that announces each of them; the
  // calculation reads no key, so only the screen updates can see it.
  void Present(bool) override {
    const bool shown = con::RowText(22).find(kCalculating) != std::string::npos;
    if (shown && !calculating_) ++calculations;
    if (shown) calculatingSecondLine = con::RowTextTrimmed(23);
    calculating_ = shown;
    // Ctrl+C as the terminal's handler gives it, in the middle of the search.
    if (shown && breakWhileCalculating && con::BreakStopsCalculation()) {
      con::RaiseBreak();
      breakWhileCalculating = false;
    }
  }

  // Queues a key and gives the number of the shot taken when it is asked for.
  int Press(int code) {
    const int index = keys_++;
    if (code >= 128) {
      queue_.push_back(0);
      queue_.push_back(code - 128);
    } else {
      queue_.push_back(code);
    }
    return index;
  }
  int Type(std::string_view text) {
    const int first = keys_;
    for (char c : text) Press(static_cast<unsigned char>(c));
    return first;
  }
  int PressTimes(int code, int times) {
    const int first = keys_;
    for (int i = 0; i < times; ++i) Press(code);
    return first;
  }
  std::size_t Pending() const { return queue_.size(); }
  // A fresh count of keys, shots and calculations for another run.
  void Restart() {
    shots.clear();
    keys_ = 0;
    calculations = 0;
  }

  std::vector<Shot> shots;
  int calculations = 0;
  bool breakWhileCalculating = false;
  std::string calculatingSecondLine;

 private:
  std::deque<int> queue_;
  int keys_ = 0;
  bool secondByte_ = false;
  bool calculating_ = false;
};

int reports = 0;
void CountReport(std::string_view) { ++reports; }

class AnalysisLoopTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    auto backend = std::make_unique<LoopBackend>();
    keys_ = backend.get();
    con::SetBackend(std::move(backend));
    con::Reset();
    InitPlayState(ctx);
    SetStandardMode(ctx);
    reports = 0;
    ctx.reports.SetHook(CountReport);

    // The analysis file lies in the current directory: a directory of our own.
    const char* base = std::getenv("QUORVANE_TEST_TMP");
    const std::filesystem::path root =
        base && *base ? std::filesystem::path(base) : std::filesystem::temp_directory_path();
    std::filesystem::create_directories(root);
    std::string pattern = (root / "quorvane-loop-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    oldDir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    settings_.iniPath = dir_ + "/" + kIniFileName;
  }

  void TearDown() override {
    EXPECT_EQ(reports, 0);
    std::error_code ignored;
    std::filesystem::current_path(oldDir_, ignored);
    std::filesystem::remove_all(dir_, ignored);
    ctx.memory.SetLimit(mem::kDefaultBudget);
    ConsoleTest::TearDown();
  }

  LoopBackend& keys() { return *keys_; }
  const Shot& At(int index) {
    static const Shot kNone{};
    if (index < 0 || static_cast<std::size_t>(index) >= keys_->shots.size()) {
      ADD_FAILURE() << "no key " << index << " was asked for";
      return kNone;
    }
    return keys_->shots[static_cast<std::size_t>(index)];
  }

  // North and South, each ended with Enter; gives the shot of North's prompt.
  int Combination(std::string_view north, std::string_view south) {
    const int first = keys_->Type(north);
    keys_->Press(kKeyEnter);
    keys_->Type(south);
    keys_->Press(kKeyEnter);
    return first;
  }

  // Runs the loop over the queued keys; it must use them all, hand back the
  // whole screen cleared and hold no more memory than before.
  Scoring scoring_ = Scoring::kStandard;
  SaveSettings settings_;

  void Run() {
    const std::size_t held = ctx.memory.Held();
    RunAnalysisLoop(ctx, settings_, scoring_);
    EXPECT_EQ(keys_->Pending(), 0u);
    EXPECT_EQ(ctx.memory.Held(), held);
    EXPECT_TRUE(ctx.memory.Ok());
    EXPECT_EQ(con::WindowLeft(), 1);
    EXPECT_EQ(con::WindowTop(), 1);
    EXPECT_EQ(con::WindowRight(), con::kColumns);
    EXPECT_EQ(con::WindowBottom(), con::kRows);
    for (int row = 1; row <= con::kRows; ++row) EXPECT_EQ(Row(row), "") << "row " << row;
  }

 private:
  std::string dir_;
  LoopBackend* keys_ = nullptr;
  std::filesystem::path oldDir_;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

int Occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST_F(AnalysisLoopTest, EscAtTheFirstPromptReturnsAClearedFullScreenHoldingNothing) {
  // Leftovers of the menu in a window of another size.
  con::Window(5, 5, 30, 10);
  con::Write("left over");
  const int north = keys().Press(kKeyEsc);
  Run();  // also: nothing more held than before
  EXPECT_EQ(con::WhereX(), 1);
  EXPECT_EQ(con::WhereY(), 1);
  EXPECT_EQ(keys().calculations, 0);

  const Shot& shot = At(north);
  EXPECT_EQ(shot.Whole(1), "");
  EXPECT_EQ(shot.Whole(2), " Suit Combination");
  EXPECT_EQ(shot.Whole(3), "");
  EXPECT_EQ(shot.Whole(4), " North:");
  EXPECT_EQ(shot.Whole(5), "") << "the leftovers were cleared";
  EXPECT_EQ(shot.Message(1), kEnterCards);
  EXPECT_EQ(shot.Whole(25), kLoopHint);
}

// Ctrl+C while the calculation runs stops it and goes back to the entry with
// the hands kept; the next calculation runs to the end, and everything the
// stopped one built is given back.
TEST_F(AnalysisLoopTest, BreakKeyStopsTheCalculationAndKeepsTheHands) {
  keys().breakWhileCalculating = true;
  keys().Type("KJ2");
  keys().Press(kKeyEnter);
  keys().Type("A43");
  keys().Press(kKeyEnter);
  const int again = keys().Press(kKeyEnter);       // North as it was
  const int againSouth = keys().Press(kKeyEnter);  // South as it was
  const int linePrompt = keys().Press(kKeyEsc);
  keys().PressTimes(kKeyEsc, 2);
  Run();
  EXPECT_EQ(keys().calculations, 2);
  const Shot& back = At(again);
  EXPECT_EQ(back.Left(4), "North: KJ2");
  EXPECT_EQ(At(againSouth).Left(5), "South: A43");
  EXPECT_FALSE(back.Shows("Goal Succ prob")) << back.Dump();
  EXPECT_FALSE(back.Shows("Not enough memory")) << back.Dump();
  EXPECT_FALSE(back.Shows("[]")) << "the deal diagram went with the calculation" << back.Dump();
  EXPECT_TRUE(At(linePrompt).Shows("Goal Succ prob")) << At(linePrompt).Dump();
  EXPECT_FALSE(con::BreakStopsCalculation()) << "outside a calculation Ctrl+C ends the run";
}

// North AKQ2 opposite 543 (defenders JT9876): the fourth trick needs the 3-3
// split, C(6,3)*C(20,10)/C(26,13) = 20*184756/10400600 = 35.5280%; the three
// top tricks come always, so 3 + 0.355280 = 3.3553 tricks.
// North AQ2 opposite 543 (defenders KJT9876): ace first, then towards the
// queen, makes two tricks when West holds the king (half the weight, by
// symmetry) or East holds it singleton, C(19,12)/C(26,13) = 50388/10400600 =
// 0.4845%: 50.4845%; the ace always, so 1 + 0.504845 = 1.5048 tricks.
TEST_F(AnalysisLoopTest, ScreensOfOneAnalysisFromEntryToTheLinePrompt) {
  struct Case {
    const char* north;
    const char* south;
    bool matchpoint;
    std::vector<std::string> table;
    char lead;  // line A's first card
  };
  const Case cases[] = {
      {"AKQ2", "543", false,
       {"Goal Succ prob Tricks Line", "  4   35.5280%        [A]", " max           3.3553 [A]"}, 'A'},
      {"AQ2", "543", false,
       {"Goal Succ prob Tricks Line", "  2   50.4845%        [A]", " max           1.5048 [A]"}, '2'},
      // The only line is also the matchpoint best; "max & mp-best" is padded to 14.
      {"AKQ2", "543", true,
       {"Goal Succ prob Tricks Line", "  4   35.5280%        [A]", "max & mp-best  3.3553 [A]"}, 'A'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.north) + " - " + c.south + (c.matchpoint ? " matchpoint" : ""));
    LoopBackend& k = keys();
    k.Restart();
    scoring_ = c.matchpoint ? Scoring::kMatchpoint : Scoring::kStandard;
    const int north = Combination(c.north, c.south);
    const int linePrompt = k.Press('a');  // walks line A
    const int defence = k.Press(kKeyEsc);  // leaves the line
    const int back = k.Press(kKeyEsc);     // leaves the line prompt
    k.Press(kKeyEsc);                      // empties North
    k.Press(kKeyEsc);                      // leaves the entry
    Run();
    EXPECT_EQ(k.calculations, 1);
    EXPECT_EQ(k.calculatingSecondLine, "         " + kBreakOnly);

    EXPECT_EQ(At(north).Message(1), kEnterCards);
    const Shot& shot = At(linePrompt);
    EXPECT_EQ(shot.Cut(2, 1, 40), " Suit Combination");
    EXPECT_EQ(shot.Whole(25), kLoopHint);
    EXPECT_EQ(shot.Left(4), std::string("North: ") + c.north);
    EXPECT_EQ(shot.Left(5), std::string("South: ") + c.south);
    EXPECT_EQ(shot.Left(6), "");
    for (std::size_t i = 0; i < c.table.size(); ++i)
      EXPECT_EQ(shot.Left(7 + static_cast<int>(i)), c.table[i]) << shot.Dump();
    EXPECT_EQ(shot.Left(7 + static_cast<int>(c.table.size())), "");
    // The calculating message gave way to the line prompt.
    EXPECT_EQ(shot.Message(1), kSelectA);
    EXPECT_EQ(shot.Message(2), kNewCombination);
    EXPECT_FALSE(shot.Shows(kCalculating));
    EXPECT_EQ(shot.Left(15), "Line:");
    EXPECT_EQ(shot.Cut(2, 41, 80).substr(0, 4), "West") << "the layout panel";
    EXPECT_EQ(shot.Left(18), std::string(13, ' ') + c.north) << "the deal diagram";

    // The walk got the lines of this analysis, and gave the line prompt back.
    EXPECT_EQ(At(defence).Left(15), "Line: A");
    EXPECT_EQ(At(defence).Left(16), std::string("Play: ") + c.lead);
    EXPECT_EQ(At(back).Message(1), kSelectA);
    EXPECT_EQ(At(back).Left(16), "");
  }
}

TEST_F(AnalysisLoopTest, ValuesCarryOverWithinOneCallAndStartAfreshInTheNext) {
  LoopBackend& k = keys();
  // First combination with known cards: South ended with Ctrl+K.
  k.Type("AKQ2");
  k.Press(kKeyEnter);
  k.Type("543");
  k.Press(kKeyCtrlK);
  k.Type("2");
  k.Press(kKeyEnter);
  k.Type("3");
  k.Press(kKeyEnter);
  k.Press(kKeyEsc);  // line prompt
  // The second starts from the first: keep everything.
  const int north = k.Press(kKeyEnter);
  const int south = k.Press(kKeyCtrlK);
  const int west = k.Press(kKeyEnter);
  const int east = k.Press(kKeyEnter);
  k.Press(kKeyEsc);  // line prompt
  k.Press(kKeyEsc);  // empties North
  k.Press(kKeyEsc);  // leaves
  Run();
  EXPECT_EQ(k.calculations, 2);
  EXPECT_EQ(At(north).Left(4), "North: AKQ2");
  EXPECT_EQ(At(north).Left(5), "");
  EXPECT_EQ(At(north).Message(1), kEnterCards);
  EXPECT_EQ(At(south).Left(5), "South: 543");
  EXPECT_EQ(At(west).Left(6), "Known Cards West:  2");
  EXPECT_EQ(At(east).Left(7), "Known Cards East:  3");

  // Back from the menu: everything starts empty again.
  k.Restart();
  const int north2 = k.Press(kKeyEnter);  // an empty North goes on to South
  const int south2 = k.Press(kKeyEsc);    // an empty South goes back to North
  k.Type("AQ2");
  k.Press(kKeyEnter);
  k.Type("543");
  k.Press(kKeyCtrlK);
  const int west2 = k.Press(kKeyEsc);  // back to the entry
  k.Press(kKeyEsc);                    // empties North
  k.Press(kKeyEsc);                    // leaves
  Run();
  EXPECT_EQ(k.calculations, 0);
  EXPECT_EQ(At(north2).Left(4), "North:");
  EXPECT_EQ(At(south2).Left(5), "South:");
  EXPECT_EQ(At(west2).Left(6), "Known Cards West:  0");
}

TEST_F(AnalysisLoopTest, NoSaveQuestionWhileWritingIsOff) {
  LoopBackend& k = keys();
  settings_.saveAnswer = true;  // would save at once if the question were asked
  Combination("AKQ2", "543");
  k.Press(kKeyEsc);  // line prompt
  const int next = k.Press(kKeyEsc);
  k.Press(kKeyEsc);
  Run();
  EXPECT_EQ(At(next).Message(1), kEnterCards);
  for (const Shot& shot : k.shots) EXPECT_FALSE(shot.Shows(kSaveQuestion)) << shot.Dump();
  EXPECT_EQ(FileSize(kAnalysisFileName), -1);
}

TEST_F(AnalysisLoopTest, SaveQuestionOffersTheLastAnswerAndOnlyEnterWithYesAppends) {
  settings_.options.writeEnabled = true;
  LoopBackend& k = keys();
  std::vector<int> questions, afterwards;
  auto analysis = [&](std::initializer_list<int> answer) {
    k.Press(kKeyEnter);  // North as before
    k.Press(kKeyEnter);  // South as before
    k.Press(kKeyEsc);    // line prompt
    bool first = true;
    for (int key : answer) {
      const int index = k.Press(key);
      if (first) questions.push_back(index);
      first = false;
    }
  };
  k.Type("AKQ2");
  k.Press(kKeyEnter);
  k.Type("543");
  k.Press(kKeyEnter);
  k.Press(kKeyEsc);  // line prompt
  questions.push_back(k.Press(' '));  // No to Yes
  k.Press(kKeyEnter);                 // saves
  analysis({kKeyEsc});                // Yes offered; Esc saves nothing
  analysis({'n', kKeyEnter});         // Yes offered; flipped to No
  analysis({' ', kKeyEnter});         // No offered; flipped to Yes: saves
  const int end = k.Press(kKeyEsc);
  k.Press(kKeyEsc);
  Run();
  EXPECT_EQ(k.calculations, 4);
  ASSERT_EQ(questions.size(), 4u);

  const char* offered[] = {"No", "Yes", "Yes", "No"};
  for (std::size_t i = 0; i < questions.size(); ++i) {
    const Shot& shot = At(questions[i]);
    EXPECT_EQ(shot.Left(4), "North: AKQ2") << i << shot.Dump();
    EXPECT_EQ(shot.Left(5), "South: 543") << i;
    EXPECT_EQ(shot.Left(6), "") << i;
    EXPECT_EQ(shot.Left(7), kSaveQuestion + offered[i]) << i;
    EXPECT_EQ(shot.Left(8), "") << i << ": the results table was cleared";
    EXPECT_EQ(shot.Message(1), kYesNoHint) << i;
  }
  // The file at each question, and at the entry after the last.
  const long first = At(questions[1]).fileSize;
  EXPECT_EQ(At(questions[0]).fileSize, -1);
  EXPECT_GT(first, 0);
  EXPECT_EQ(At(questions[2]).fileSize, first);
  EXPECT_EQ(At(questions[3]).fileSize, first);
  EXPECT_GT(At(end).fileSize, first);
  EXPECT_EQ(At(end).Message(1), kEnterCards);

  const std::string text = ReadFile(kAnalysisFileName);
  EXPECT_EQ(text.rfind(kHeaderFirstLine + "\r\n", 0), 0u) << text;
  EXPECT_EQ(Occurrences(text, kHeaderFirstLine), 1);
  EXPECT_EQ(Occurrences(text, "\r\nAKQ2 - 543\r\n"), 2);
  EXPECT_EQ(Occurrences(text, "\r\n  4   35.5280%        [A]\r\n"), 2);
  EXPECT_EQ(settings_.saveAnswer, true);
}

TEST_F(AnalysisLoopTest, TooLittleMemoryGivesTheMessageAndTheNextCombinationStillWorks) {
  // AJ8 - KT needs some 30 KiB, AKQ2 - 543 a few.
  const std::size_t held = ctx.memory.Held();
  ctx.memory.SetLimit(held + 16 * 1024);
  LoopBackend& k = keys();
  Combination("AJ8", "KT");
  const int pressEnter = k.Type("ok");  // typed on the "Press Enter" line
  k.Press(kKeyEnter);
  const int north = k.Press(kKeyEsc);  // empties North
  k.Type("AKQ2");
  k.Press(kKeyEnter);
  const int south = k.Press(kKeyEsc);  // empties South (T is left of KT)
  k.Type("543");
  k.Press(kKeyEnter);
  const int linePrompt = k.Press(kKeyEsc);
  k.Press(kKeyEsc);
  k.Press(kKeyEsc);
  Run();
  EXPECT_EQ(ctx.memory.Held(), held) << "everything of both analyses was released";
  EXPECT_EQ(k.calculations, 2);

  const Shot& shot = At(pressEnter);
  EXPECT_EQ(shot.Message(1), "") << shot.Dump();
  EXPECT_EQ(shot.Message(2), "");
  EXPECT_EQ(shot.Left(4), "North: AJ8");
  EXPECT_EQ(shot.Left(5), "South: KT");
  EXPECT_EQ(shot.Left(6), "");
  EXPECT_EQ(shot.Left(7), "Not enough memory for evaluating this");
  EXPECT_EQ(shot.Left(8), "suit combination. You may try a");
  EXPECT_EQ(shot.Left(9), "similar suit combination using more");
  EXPECT_EQ(shot.Left(10), "sequential cards in each hand.");
  EXPECT_EQ(shot.Left(11), "");
  EXPECT_EQ(shot.Left(12), "Press \"Enter\"");
  EXPECT_FALSE(shot.Shows("Goal Succ prob"));
  EXPECT_EQ(At(pressEnter + 1).Left(12), "Press \"Enter\"o") << "the typed line is echoed";

  EXPECT_EQ(At(north).Left(4), "North: AJ8");
  EXPECT_EQ(At(north).Message(1), kEnterCards);
  EXPECT_EQ(At(south).Left(5), "South: T");
  const Shot& results = At(linePrompt);
  EXPECT_EQ(results.Left(7), "Goal Succ prob Tricks Line") << results.Dump();
  EXPECT_EQ(results.Left(8), "  4   35.5280%        [A]");
  EXPECT_EQ(results.Left(9), " max           3.3553 [A]");
  EXPECT_EQ(results.Message(1), kSelectA);
}

TEST_F(AnalysisLoopTest, AMatchpointAnalysisWhoseLinesDoNotFitShowsTheBestLinesAndSaysSo) {
  // Every line of A963 - KJ7 takes some 20 MiB, its best lines far less.
  ctx.memory.SetLimit(ctx.memory.Held() + 2 * 1024 * 1024);
  scoring_ = Scoring::kMatchpoint;
  LoopBackend& k = keys();
  Combination("A963", "KJ7");
  const int linePrompt = k.Press(kKeyEsc);
  k.Press(kKeyEsc);
  k.Press(kKeyEsc);
  Run();
  const Shot& results = At(linePrompt);
  EXPECT_EQ(results.Left(7), "Goal Succ prob Tricks Line") << results.Dump();
  EXPECT_EQ(results.Left(8), "  4   20.5901%        [A]");
  EXPECT_EQ(results.Left(9), "  3   83.8509%        [BC]");
  EXPECT_EQ(results.Left(10), " max           3.0323 [A]");
  // Left of the layout panel, broken between words.
  EXPECT_EQ(results.Left(11), "The matchpoint comparison needs every");
  EXPECT_EQ(results.Left(12), "line: left out for lack of memory.");
  EXPECT_EQ(results.Left(13), "");
  EXPECT_FALSE(results.Shows("mp-best"));
}

class ImpLoopTest : public AnalysisLoopTest {
 protected:
  void SetUp() override {
    AnalysisLoopTest::SetUp();
    scoring_ = Scoring::kImp;
  }
};

TEST_F(ImpLoopTest, ContractDialogsInOrderThenTheSummaryAndTheImpBestLine) {
  settings_.options.writeEnabled = true;
  LoopBackend& k = keys();
  Combination("AKQ2", "543");
  const int contract = k.Type("4s");
  k.Press(kKeyEnter);
  const int doubled = k.Press(kKeyEnter);
  const int vulnerable = k.Press(kKeyEnter);
  const int tricks = k.PressTimes(kKeyLeft, 12);
  const int lowest = k.PressTimes(kKeyRight, 12);
  const int highest = k.PressTimes(kKeyLeft, 6);
  const int chosen = k.Press(kKeyEnter);
  const int linePrompt = k.Press(kKeyEsc);
  const int question = k.Press(kKeyEsc);  // saves nothing
  // A second combination offers the contract and tricks of the first.
  k.Press(kKeyEnter);
  k.Press(kKeyEnter);
  const int contract2 = k.Press(kKeyEnter);
  const int doubled2 = k.Press(kKeyEnter);
  k.Press(kKeyEnter);
  const int tricks2 = k.Press(kKeyEsc);  // back to the entry
  k.Press(kKeyEsc);
  k.Press(kKeyEsc);
  Run();
  EXPECT_EQ(k.calculations, 1);

  EXPECT_EQ(At(contract).Left(6), std::string("Contract: 1") + kClub);
  EXPECT_EQ(At(contract).Message(1), "choose contract with arrows up and down");
  EXPECT_EQ(At(doubled).Left(6), std::string("Contract: 4") + kSpade);
  EXPECT_EQ(At(doubled).Left(7), "Doubled: No");
  EXPECT_EQ(At(doubled).Message(1), "choose No/Doubled/Redoubled with arrows right and left");
  EXPECT_EQ(At(vulnerable).Left(8), "Vulnerable: No");
  EXPECT_EQ(At(vulnerable).Message(1), kYesNoHint);
  EXPECT_EQ(At(tricks).Left(9), "Tricks needed:  1");
  EXPECT_EQ(At(tricks).Message(1), "choose tricks needed from suit for contract");
  EXPECT_EQ(At(lowest).Left(9), "Tricks needed:  1");
  EXPECT_EQ(At(highest).Left(9), "Tricks needed: 10");
  EXPECT_EQ(At(chosen).Left(9), "Tricks needed:  4");

  const Shot& shot = At(linePrompt);
  const char* left[] = {"North: AKQ2",
                        "South: 543",
                        "",  // the contract line below, with its suit symbol
                        "Tricks needed: 4",
                        "",
                        "Goal Succ prob Tricks Line",
                        "  4   35.5280%        [A]",
                        "max & imp-best 3.3553 [A]",
                        ""};
  for (int i = 0; i < 9; ++i) {
    if (i == 2) {
      EXPECT_EQ(shot.Left(6), std::string("Contract: 4") + kSpade) << shot.Dump();
    } else {
      EXPECT_EQ(shot.Left(4 + i), left[i]) << shot.Dump();
    }
  }
  EXPECT_EQ(shot.Message(1), kSelectA);

  // The save question repeats the contract under the combination.
  const Shot& save = At(question);
  EXPECT_EQ(save.Left(4), "North: AKQ2") << save.Dump();
  EXPECT_EQ(save.Left(5), "South: 543");
  EXPECT_EQ(save.Left(6), std::string("Contract: 4") + kSpade);
  EXPECT_EQ(save.Left(7), "Tricks needed: 4");
  EXPECT_EQ(save.Left(8), "");
  EXPECT_EQ(save.Left(9), kSaveQuestion + "No");
  EXPECT_EQ(FileSize(kAnalysisFileName), -1);

  EXPECT_EQ(At(contract2).Left(6), std::string("Contract: 4") + kSpade);
  EXPECT_EQ(At(doubled2).Left(7), "Doubled: No");
  EXPECT_EQ(At(tricks2).Left(9), "Tricks needed:  4");
}

// The loop hands the whole result to the line prompt: Tab shows this
// analysis's tables in the right-hand panel, the payoffs in IMPs.
TEST_F(ImpLoopTest, TabAtTheLinePromptShowsTheTablesOfThisAnalysis) {
  LoopBackend& k = keys();
  Combination("AKQ2", "543");
  k.Type("4s");
  k.Press(kKeyEnter);
  k.Press(kKeyEnter);
  k.Press(kKeyEnter);
  k.PressTimes(kKeyRight, 3);
  k.Press(kKeyEnter);
  const int layouts = k.Press(kKeyTab);
  const int goals = k.Press(kKeyTab);
  const int payoffs = k.Press(kKeyTab);
  const int again = k.Press(kKeyEsc);
  k.Press(kKeyEsc);
  k.Press(kKeyEsc);
  Run();
  EXPECT_EQ(At(layouts).Cut(2, 41, 80).substr(0, 4), "West");
  EXPECT_EQ(At(goals).Cut(2, 41, 80), "% of deals with N+ tricks; avg tricks") << At(goals).Dump();
  EXPECT_EQ(At(goals).Cut(3, 41, 80), "          4       avg");
  EXPECT_EQ(At(goals).Cut(4, 41, 80), "A   35.5280%   3.3553");
  EXPECT_EQ(At(goals).Cut(6, 41, 80), "3 tricks: 100% by every line");
  EXPECT_EQ(At(payoffs).Cut(2, 41, 80), "IMPs won per board, row vs column");
  EXPECT_EQ(At(payoffs).Cut(4, 41, 80), "A    0.0000");
  EXPECT_EQ(At(again).Cut(2, 41, 80), At(layouts).Cut(2, 41, 80));
  // Only the panel changed.
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(At(payoffs).Left(row), At(layouts).Left(row));
  EXPECT_EQ(At(payoffs).Message(1), kSelectA);
}

TEST_F(ImpLoopTest, TricksNeededRunFromLongestHandPlusLevelMinusSevenToLevelPlusSix) {
  struct Case {
    char level;
    const char* lowest;
    const char* highest;
  };
  // AKQ2 - 543: the longest hand holds 4 cards.
  const Case cases[] = {{'4', " 1", "10"}, {'1', " 0", " 7"}, {'7', " 4", "13"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    LoopBackend& k = keys();
    k.Restart();
    Combination("AKQ2", "543");
    k.Press(c.level);
    k.Press(kKeyEnter);
    k.Press(kKeyEnter);  // not doubled
    k.Press(kKeyEnter);  // not vulnerable
    k.PressTimes(kKeyLeft, 15);
    const int lowest = k.PressTimes(kKeyRight, 15);
    const int highest = k.Press(kKeyEsc);  // no calculation: back to the entry
    const int north = k.Press(kKeyEsc);
    k.Press(kKeyEsc);
    Run();
    EXPECT_EQ(k.calculations, 0);
    EXPECT_EQ(At(lowest).Left(9), std::string("Tricks needed: ") + c.lowest);
    EXPECT_EQ(At(highest).Left(9), std::string("Tricks needed: ") + c.highest);
    EXPECT_EQ(At(north).Left(4), "North: AKQ2");
    EXPECT_EQ(At(north).Left(6), "") << "the entry area was cleared";
    EXPECT_EQ(At(north).Message(1), kEnterCards);
  }
}

TEST_F(ImpLoopTest, EscInAnyContractDialogGoesBackToTheEntryKeepingWhatWasChosen) {
  for (int dialog = 0; dialog < 4; ++dialog) {
    SCOPED_TRACE(dialog);
    LoopBackend& k = keys();
    k.Restart();
    Combination("AKQ2", "543");
    k.Type("4s");  // changes kept also when the dialog is left with Esc
    if (dialog > 0) k.Press(kKeyEnter);
    if (dialog > 1) k.Press('d');  // doubled
    if (dialog > 1) k.Press(kKeyEnter);
    if (dialog > 2) k.Press(' ');  // vulnerable
    if (dialog > 2) k.Press(kKeyEnter);
    k.Press(kKeyEsc);
    const int north = k.Press(kKeyEnter);
    k.Press(kKeyEnter);
    const int contract = k.Press(kKeyEnter);
    const int doubled = k.Press(kKeyEnter);
    const int vulnerable = k.Press(kKeyEsc);
    k.Press(kKeyEsc);
    k.Press(kKeyEsc);
    Run();
    EXPECT_EQ(k.calculations, 0);
    EXPECT_EQ(At(north).Left(4), "North: AKQ2") << At(north).Dump();
    EXPECT_EQ(At(north).Left(5), "");
    EXPECT_EQ(At(north).Message(1), kEnterCards);
    EXPECT_EQ(At(contract).Left(6), std::string("Contract: 4") + kSpade);
    EXPECT_EQ(At(doubled).Left(7), dialog > 1 ? "Doubled: Doubled" : "Doubled: No");
    EXPECT_EQ(At(vulnerable).Left(8), dialog > 2 ? "Vulnerable: Yes" : "Vulnerable: No");
  }
}

}  // namespace
