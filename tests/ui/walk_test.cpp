/*
 * Walks through lines of play with scripted keys and checks what stands on the screen at each
 * prompt. A backend feeds the keys and takes a Snapshot before it hands one over, so the record
 * has one entry for each key asked for. Analyse or HandBuiltDeal must run first, because they set
 * up the line table and keep an image of the deal. Script then queues its keys, calls SelectLine,
 * compares the snapshots with the expected steps and checks that the deal is back as the image had
 * it. If the keys run out, an exception ends the walk instead of leaving it waiting.
 */
#include "ui/walk.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/errors.h"
#include "cards/deal.h"
#include "cards/play.h"
#include "layouts/layout_list.h"
#include "layouts/masks.h"
#include "platform/console.h"
#include "platform/memory.h"
#include "search/search.h"
#include "strategy/evaluate.h"
#include "strategy/payoff.h"
#include "strategy/strategy.h"
#include "test_support.h"
#include "ui/echo.h"
#include "ui/keys.h"
#include "ui/panel.h"

namespace {

const std::string kNewCombination = "press \"Esc\" for a new combination";
const std::string kUndo = "or press \"Backspace\" to undo last defence";
const std::string kOther = "press \"Esc\" to quit this line or \"Enter\" for other defence";
const std::string kEnter = "press \"Enter\"";
const std::string kImpossible = "Impossible defence: probability of this defence is zero";

// Columns are 1-based and both ends count: Cut(22, 10, 70) starts at offset 9 and takes 61
// characters. Trailing blanks go, so a blank field equals the empty string.
std::string Cut(int row, int from, int to) {
  std::string text = con::RowText(row).substr(static_cast<std::size_t>(from - 1),
                                              static_cast<std::size_t>(to - from + 1));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// What the screen showed when the program asked for a key.
struct Snapshot {
  std::string first, second;  // the message area
  std::string lineRow, playRow;
  std::string panelHeader, panelFirstRow;
  std::string cellColours;  // the nine line cells of the first class row
};

Snapshot Take() {
  Snapshot s;
  s.first = Cut(22, 10, 70);
  s.second = Cut(23, 10, 70);
  s.lineRow = Cut(15, 2, 40);
  s.playRow = Cut(16, 2, 40);
  s.panelHeader = Cut(2, 41, 80);
  s.panelFirstRow = Cut(3, 41, 80);
  // The line cells begin after 40 screen columns and 25 columns of panel text. A colour other than
  // white or dark grey becomes '?', so it cannot pass for either of them.
  for (int column = 66; column <= 74; ++column)
    s.cellColours += con::ColourAt(column, 3) == kWhite ? 'W' : con::ColourAt(column, 3) == kDarkGrey ? 'g' : '?';
  return s;
}

// Scripted keys that photograph the screen each time a key is asked for.
class RecordingBackend final : public con::Backend {
 public:
  int ReadRawChar() override {
    // An extended key is read in two parts, 0 and then its scan code. The picture is taken before
    // the first part alone, so one key press gives one snapshot.
    if (!inKey_) snapshots.push_back(Take());
    if (queue_.empty()) throw std::runtime_error("the walk waits for a key but none is queued");
    const int c = queue_.front();
    queue_.pop_front();
    inKey_ = c == 0;
    return c;
  }
  void Present(bool) override {}

  void Key(int code) {
    // Codes from 128 up are extended keys and are queued as 0 and code - 128, so Pending counts
    // such a key as two until its first half is read.
    if (code >= 128) {
      queue_.push_back(0);
      queue_.push_back(code - 128);
    } else {
      queue_.push_back(code);
    }
  }
  std::size_t Pending() const { return queue_.size(); }

  std::vector<Snapshot> snapshots;

 private:
  std::deque<int> queue_;
  bool inKey_ = false;
};

// Everything of the deal and the trick state a walk may touch.
std::string DealImage(const DealContext& ctx) {
  // The text serves for comparison alone. '0' plus a number stays distinct even beyond 9: thirteen
  // tricks won would appear as '='.
  std::string image;
  for (Seat seat = kNorth; seat <= kWest; ++seat) {
    const HandRecord& hand = ctx.hands[seat];
    image += SeatName(seat);
    image += ':';
    image += hand.holding;
    image += '/';
    image += hand.played;
    image += '/';
    image += hand.trickCard;
    image += '/';
    image += static_cast<char>('0' + hand.tricksWon);
    image += ' ';
  }
  // The echo depth is part of the image, so the image has to be taken after SetEchoDepth, or a
  // walk that restored everything would still seem to have changed something.
  for (int value : {ctx.play.toPlay, static_cast<int>(ctx.play.trickCount),
                    static_cast<int>(ctx.play.autoComplete), static_cast<int>(ctx.play.echoDepth)}) {
    image += std::to_string(value);
    image += ' ';
  }
  // Tricks are numbered from 1, so element 0 of both arrays is left out.
  for (int k = 1; k <= 13; ++k) {
    image += static_cast<char>('0' + ctx.play.trickLeader[k]);
    image += static_cast<char>('0' + ctx.play.trickWinner[k]);
  }
  return image;
}

// A prompt the walk is expected to show, and the key pressed at it.
struct Step {
  // Both texts must equal their whole message row; an additional word on the screen is a failure.
  std::string first;
  std::string second;
  int key;
  std::string playRow = "*";  // "*": not checked
};

class WalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto backend = std::make_unique<RecordingBackend>();
    // The raw pointer is taken before ownership moves to the console. It is good for as long as
    // this backend stays installed, which is until the end of TearDown.
    keys_ = backend.get();
    con::SetBackend(std::move(backend));
    con::Reset();
    InitPlayState(ctx);
    SetStandardMode(ctx);
    // As in the analysis loop, the cards played show at the cursor.
    ctx.echo = &echo_;
  }

  void TearDown() override {
    // Strategies from both sources go back before the spare nodes are disposed of, and the reports
    // are counted after that, so that trouble in the release is noticed too.
    ReleaseResult(ctx, analysis_);
    ReleaseStrategyList(ctx, list_);
    DisposeSpareNodes(ctx);
    EXPECT_EQ(ctx.reports.Count(), 0);
    con::SetBackend(nullptr);
  }

  // The full analysis of a combination: search and evaluation.
  void Analyse(const char* north, const char* south, int knownWest = 0, int knownEast = 0) {
    ReleaseResult(ctx, analysis_);
    ReleaseStrategyList(ctx, list_);
    Problem problem;
    problem.north = north;
    problem.south = south;
    problem.knownWest = knownWest;
    problem.knownEast = knownEast;
    analysis_ = RunAnalysis(ctx, problem);
    // This copies the table of pointers while the strategies stay with analysis_. A test can blank
    // an entry here without changing what ReleaseResult gets.
    lines = analysis_.lineTable;
    ASSERT_TRUE(ctx.memory.Ok());
    SetEchoDepth(ctx, 10);
    start_ = DealImage(ctx);
  }

  // The full analysis of a problem with conditions or entries.
  void Analyse(const Problem& problem) {
    ReleaseResult(ctx, analysis_);
    ReleaseStrategyList(ctx, list_);
    analysis_ = RunAnalysis(ctx, problem);
    lines = analysis_.lineTable;
    ASSERT_TRUE(ctx.memory.Ok());
    SetEchoDepth(ctx, 10);
    start_ = DealImage(ctx);
  }

  // A line made by hand: the given first card and tree, 2 tricks on every
  // layout.
  Strategy* AddLine(char letter, char card, PlayTreeNode* tree) {
    // The layouts are those of the current deal, so HandBuiltDeal has to come first. The letter
    // also gives the place in the table: 'C' goes to index 2.
    LayoutList all = AllLayouts(ctx);
    SetLayoutValues(2, all);
    list_ = NewStrategy(ctx, all, card, tree, 0, 0, list_);
    list_->letter = letter;
    lines[static_cast<std::size_t>(letter - 'A')] = list_;
    return list_;
  }
  void HandBuiltDeal(const char* north, const char* south) {
    ReleaseResult(ctx, analysis_);
    ReleaseStrategyList(ctx, list_);
    SetUpDeal(ctx, north, south, 0, 0);
    // After the releases above the old entries point to strategies that are gone, so the table is
    // emptied before AddLine fills it again.
    lines = {};
    SetEchoDepth(ctx, 10);
    start_ = DealImage(ctx);
  }

  // Runs SelectLine over the keys of the steps and checks every prompt.
  void Script(const std::vector<Step>& steps) {
    // All keys are queued before the walk begins, so the last step has to be one that ends
    // SelectLine: Esc at the line prompt.
    for (const Step& step : steps) keys_->Key(step.key);
    SelectLine(ctx, panel, lines);
    // Equal counts show that no prompt was left out or added, and they keep the index below in
    // range. Snapshots pile up from call to call, so a test that runs several scripts clears them
    // in between.
    ASSERT_EQ(keys_->snapshots.size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const Snapshot& shot = keys_->snapshots[i];
      EXPECT_EQ(shot.first, steps[i].first) << "prompt " << i;
      EXPECT_EQ(shot.second, steps[i].second) << "prompt " << i;
      if (steps[i].playRow != "*") {
        EXPECT_EQ(shot.playRow, steps[i].playRow) << "prompt " << i;
      }
    }
    ExpectStartOfPlay();
  }

  void ExpectStartOfPlay() {
    EXPECT_EQ(DealImage(ctx), start_);
    EXPECT_EQ(Cut(15, 2, 40), "");
    EXPECT_EQ(Cut(16, 2, 40), "");
    EXPECT_EQ(panel.currentLine, nullptr);
  }

  // The play row must be empty here, so a script that comes back to this prompt also checks that
  // the cards were wiped from the screen.
  static Step LinePrompt(const std::string& letters, int key) {
    return {"select a line [" + letters + "]", kNewCombination, key, ""};
  }
  // Pass false for undo at the first defence of a line: nothing can be taken back yet, so the
  // second message row has to be blank.
  static Step Defence(const char* seat, const std::string& choices, bool undo, int key,
                      std::string playRow = "*") {
    return {std::string("select a card for ") + seat + " [" + choices + "]", undo ? kUndo : "", key,
            std::move(playRow)};
  }
  static Step Trick(const char* winner, int key) { return {std::string("trick for ") + winner, kEnter, key}; }
  static Step Finished(const std::string& text, int key) { return {text, kOther, key}; }
  static Step Impossible(int key) { return {kImpossible, kOther, key}; }

  RecordingBackend& keys() { return *keys_; }

  AnalysisContext ctx;
  LineTableArray lines{};
  LayoutPanelRecord panel;  // as the last SelectLine left it

 private:
  ConsoleEcho echo_;
  RecordingBackend* keys_ = nullptr;
  AnalysisResult analysis_;  // lines of a full analysis
  StrategyList list_ = nullptr;  // lines made by hand
  std::string start_;
};

TEST_F(WalkTest, EntriesShowWhereTheyAreUsedAndWhereThePlayEnds) {
  const std::string entry = "entry to South used; ";
  struct Case {
    const char* north;
    const char* south;
    int entriesNorth, entriesSouth;
    Seat start;
    std::vector<Step> steps;
  };
  // The play row lists the cards in the order played, with ';' between tricks. In the first case
  // South leads the 4, 'x' gives West's lowest card, the 5, North puts in the queen and East's 'x'
  // becomes the 6: "45Q6". The 3 after the semicolon is South's next lead, for which the second
  // entry is used.
  const std::vector<Case> cases = {
      // Both finesses of the queen and the jack are led from South, each with
      // one of its two entries.
      {"AQJ", "432", kUnlimitedEntries, 2, kNorth,
       {LinePrompt("A", 'a'),
        {entry + "select a card for West [KT98765 x -]", "", 'x', "Play: 4"},
        Defence("East", "KT9876 x -", true, 'x', "Play: 45Q"), Trick("North", kKeyEnter),
        {entry + "select a card for West [KT987 x -]", kUndo, 'x', "Play: 45Q6;3"},
        Defence("East", "KT98 x -", true, kKeyEsc, "Play: 45Q6;37J"), LinePrompt("A", kKeyEsc)}},
      // Starting in South, the ace takes North's king and North cannot be
      // reached again.
      {"KQJT9", "2", 0, kUnlimitedEntries, kSouth,
       {LinePrompt("A", 'a'), Defence("West", "A876543 x -", false, 'a', "Play: 2"),
        Defence("East", "876543 x -", true, 'x', "Play: 2AK"), Trick("West", kKeyEnter),
        Finished("Finished: 0 tricks for declarer (no entry left)", kKeyEsc),
        LinePrompt("A", kKeyEsc)}},
      // North, where declarer starts, has no card and South no entry.
      {"", "AKQJT", kUnlimitedEntries, 0, kNorth,
       {LinePrompt("A", 'a'), Finished("Finished: 0 tricks for declarer (no entry left)", kKeyEsc),
        LinePrompt("A", kKeyEsc)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.north) + " - " + c.south);
    keys().snapshots.clear();
    Problem problem;
    problem.north = c.north;
    problem.south = c.south;
    problem.entries.north = c.entriesNorth;
    problem.entries.south = c.entriesSouth;
    problem.entries.start = c.start;
    Analyse(problem);
    Script(c.steps);
    // The image of the deal does not contain the entries used, so their return to zero is checked
    // here.
    EXPECT_EQ(ctx.play.entriesUsed[kNorth] + ctx.play.entriesUsed[kSouth], 0);
  }
}

// A card placed with West is searched apart from the card next to it, so
// the line has an answer of its own to each, and the walk takes it.
TEST_F(WalkTest, PlacedCardAndItsNeighbourGetTheirOwnAnswers) {
  for (const bool placed : {false, true}) {
    Problem problem;
    problem.north = "AJT";
    problem.south = "543";
    if (placed) problem.conditions.westHas = "K";
    Analyse(problem);
    ASSERT_NE(LineOf(lines, 'A'), nullptr);
    const Strategy& line = *LineOf(lines, 'A');
    // The walk down the siblings below is about West's choices, so the first card must come from
    // South and leave West next to play. The assertion guards this.
    PlayCard(ctx, line.card);
    ASSERT_EQ(SeatToPlay(ctx), kWest);
    std::string answered;
    // Siblings are the different defences at one point of play; the loop gathers those among them
    // that name the king or the queen.
    for (const PlayTreeNode* node = line.tree; node; node = node->sibling)
      if (node->defence == 'K' || node->defence == 'Q') answered += node->defence;
    PlayBackCard(ctx);
    // Unplaced, the king is the queen's equal and only the queen is searched.
    EXPECT_EQ(answered.find('K') != std::string::npos, placed) << answered;
    EXPECT_NE(answered.find('Q'), std::string::npos) << answered;
  }
}

TEST_F(WalkTest, SameForDefendersSkipsOnlyCardsNorthSouthDoNotHold) {
  struct Case {
    const char* north;
    const char* south;
    char a, b;
    bool same;
  };
  // Two cards are the same when no card of North or South lies between them. With AQ2 and J3, the
  // ten and the eight enclose just the missing 9, but the king and the ten enclose the queen and
  // the jack. Small cards are the exception: 7 and 5 are the same although South holds the 6. A
  // show-out matches nothing but itself.
  const Case cases[] = {
      {"AQT98", "6432", '5', '5', true},   {"AQT98", "6432", '-', '-', true},
      {"AQT98", "6432", '5', '-', false},  {"AQT98", "6432", '-', 'K', false},
      {"AQT98", "6432", 'K', 'J', false},  // North's queen lies between
      {"AQT98", "6432", '7', '5', true},   // both small cards
      {"AQT98", "6432", 'J', '7', false},  {"AKQ2", "543", 'J', '6', true},
      {"AKQ2", "543", 'T', 'J', true},     {"AQ2", "J3", 'K', 'T', false},
      {"AQ2", "J3", 'T', '8', true},       {"AQ2", "J3", 'K', '4', false},
  };
  for (const Case& c : cases) {
    SetUpDeal(ctx, c.north, c.south, 0, 0);
    EXPECT_EQ(SameForDefenders(ctx, c.a, c.b), c.same) << c.north << " " << c.a << c.b;
    // The answer must not depend on the order of the two cards.
    EXPECT_EQ(SameForDefenders(ctx, c.b, c.a), c.same) << c.north << " " << c.b << c.a;
  }
  // A card North has played still belongs to him; one a defender has played
  // does not.
  SetEchoDepth(ctx, 0);
  SetUpDeal(ctx, "AQ2", "J3", 0, 0);
  // North plays the queen, East the 9, South the 3 and West the 4. The queen still separates king
  // and ten, while the 9 does not come between ten and eight.
  for (char card : {'Q', '9', '3', '4'}) PlayCard(ctx, card);
  EXPECT_FALSE(SameForDefenders(ctx, 'K', 'T'));
  EXPECT_TRUE(SameForDefenders(ctx, 'T', '8'));
  for (int i = 0; i < 4; ++i) PlayBackCard(ctx);
}

TEST_F(WalkTest, LinePromptOffersTheLettersThereAreAndIgnoresOthers) {
  Analyse("KJ9", "432");
  ASSERT_NE(LineOf(lines, 'D'), nullptr);
  // This leaves a gap in the table, so the prompt has to list the letters that have a line, "ABD",
  // and must refuse 'c'.
  lines['C' - 'A'] = nullptr;
  const Strategy& b = *LineOf(lines, 'B');
  const std::string choices = std::string(HandText(ctx, kEast)) + " x -";
  // K, J and 9 are North's cards, after which East is next. A lead from South's 432 makes West the
  // first defender.
  const char* seat = b.card == 'K' || b.card == 'J' || b.card == '9' ? "East" : "West";
  Script({LinePrompt("ABD", 'c'), LinePrompt("ABD", kKeyDown), LinePrompt("ABD", 'b'),
          Defence(seat, choices, false, kKeyEsc, std::string("Play: ") + b.card),
          LinePrompt("ABD", kKeyEsc)});
  // The letter appears once the line is chosen and goes again at the line prompt, where the label
  // alone remains.
  EXPECT_EQ(keys().snapshots[3].lineRow, "Line: B");
  EXPECT_EQ(keys().snapshots[4].lineRow, "Line:");
}

TEST_F(WalkTest, WalkingToTheEndShowsEachFinishedForm) {
  struct Case {
    const char* north;
    const char* south;
    std::vector<Step> steps;
  };
  // The final message adds the tricks already won to those still to come. In the AQT98 case that
  // is walked to its end, the queen and the ace have won two tricks and three more follow, which
  // makes 5. With tricks won before, the text says "more"; the single ace gives plain "1 trick".
  // Capital letters are accepted like small ones, for the line as well as for 'X'.
  const std::vector<Case> cases = {
      {"A", "2",
       {LinePrompt("A", 'a'), Defence("East", "KQJT9876543 x -", false, 'x', "Play: A"),
        Defence("West", "KQJT987654 x -", true, 'x', "Play: A32"), Trick("North", kKeyEnter),
        Finished("Finished: 1 trick for declarer", kKeyEsc), LinePrompt("A", kKeyEsc)}},
      {"2", "3",
       {LinePrompt("A", 'a'), Defence("East", "AKQJT987654 x -", false, 'X', "Play: 2"),
        Defence("West", "AKQJT98765 x -", true, 'x', "Play: 243"), Trick("None", kKeyEnter),
        Finished("Finished: 0 tricks for declarer", kKeyEsc), LinePrompt("A", kKeyEsc)}},
      // West shows out in the second trick, leaving North's queen to win.
      {"AKQ", "2",
       {LinePrompt("A", 'a'), Defence("East", "JT9876543 x -", false, 'x'),
        Defence("West", "JT987654 x -", true, 'x'), Trick("North", kKeyEnter),
        Defence("East", "JT98765 x -", true, '5', "Play: A324;K"),
        Defence("West", "JT9876 x -", true, '-', "Play: A324;K5-"), Trick("North", kKeyEnter),
        Finished("Finished: 1 more trick for declarer who takes 3 tricks", kKeyEnter),
        Defence("West", "JT9876 x -", true, kKeyEsc, "Play: A324;K5-"), LinePrompt("A", kKeyEsc)}},
      {"AQT98", "6432",
       {LinePrompt("AB", 'A'), Defence("West", "KJ75 x -", false, '5'),
        Defence("East", "KJ7 x -", true, '7', "Play: 45Q"), Trick("North", kKeyEnter),
        Defence("East", "KJ x -", true, 'j', "Play: 45Q7;A"),
        Defence("West", "K x -", true, 'k', "Play: 45Q7;AJ6"), Trick("North", kKeyEnter),
        Finished("Finished: 3 more tricks for declarer who takes 5 tricks", kKeyEsc),
        LinePrompt("AB", kKeyEsc)}},
      // West shows out at once: the count runs with the trick still open.
      {"AQT98", "6432",
       {LinePrompt("AB", 'a'), Defence("West", "KJ75 x -", false, '-'),
        Finished("Finished: 3 more tricks for declarer who takes 3 tricks", kKeyEsc),
        LinePrompt("AB", kKeyEsc)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.north) + " - " + c.south);
    keys().snapshots.clear();
    Analyse(c.north, c.south);
    Script(c.steps);
  }
}

TEST_F(WalkTest, BackspaceTakesBackDefencesAtBothPrompts) {
  Analyse("AQT98", "6432");
  // Backspace at a trick prompt takes back the last defender's card and asks him again. At a
  // defence prompt it goes to the defence before, even across a trick: from "45QK;A" back to
  // East's choice after "45Q". At the first defence there is none before it, so the key leads to
  // the line prompt, though the message does not offer it.
  Script({LinePrompt("AB", 'a'), Defence("West", "KJ75 x -", false, '5', "Play: 4"),
          Defence("East", "KJ7 x -", true, '7', "Play: 45Q"), Trick("North", kKeyBackspace),
          // The same defender again, then back to West, then out of the line.
          Defence("East", "KJ7 x -", true, 'k', "Play: 45Q"), Trick("East", kKeyEnter),
          Defence("East", "J7 x -", true, kKeyBackspace, "Play: 45QK;A"),
          Defence("East", "KJ7 x -", true, kKeyBackspace, "Play: 45Q"),
          Defence("West", "KJ75 x -", false, kKeyBackspace, "Play: 4"), LinePrompt("AB", kKeyEsc)});
}

TEST_F(WalkTest, ImpossibleDefenceCanBeWithdrawnOrEndTheLine) {
  // West holds thirteen cards of the other suits and so none of this one.
  Analyse("AQT98", "6432", 13, 0);
  // Any card from West is impossible here, and '-' is the one defence that can happen. Enter asks
  // West again, Backspace at this first defence leaves the line, and so does Esc.
  Script({LinePrompt("A", 'a'), Defence("West", "KJ75 x -", false, 'k'), Impossible(kKeyEnter),
          Defence("West", "KJ75 x -", false, 'x', "Play: 4"), Impossible(kKeyBackspace),
          LinePrompt("A", 'a'), Defence("West", "KJ75 x -", false, '-'),
          Finished("Finished: 3 more tricks for declarer who takes 3 tricks", kKeyEnter),
          Defence("West", "KJ75 x -", false, 'j'), Impossible(kKeyEsc), LinePrompt("A", kKeyEsc)});
}

TEST_F(WalkTest, BackspaceAtAnImpossibleDefenceReturnsToTheDefenderBefore) {
  // West holds at most one card of the suit.
  Analyse("AQT98", "6432", 12, 0);
  // The keys and play rows below hold just for a line that starts with the ace, so another choice
  // by the search stops the test here.
  ASSERT_EQ(LineOf(lines, 'A')->card, 'A');
  // West's one possible card is the 7 in the first trick, so his king in the second is impossible.
  // Backspace withdraws the king together with East's jack and asks East again, whereas Enter
  // would ask West.
  Script({LinePrompt("A", 'a'), Defence("East", "KJ75 x -", false, '5'),
          Defence("West", "KJ7 x -", true, '7'), Trick("North", kKeyEnter),
          Defence("East", "KJ x -", true, 'j', "Play: A547;T"),
          Defence("West", "K x -", true, 'k'), Impossible(kKeyBackspace),
          Defence("East", "KJ x -", true, kKeyEsc, "Play: A547;T"), LinePrompt("A", kKeyEsc)});
}

TEST_F(WalkTest, EscDeepInsideALineUnwindsEverything) {
  Analyse("AQT98", "6432");
  // Esc is pressed once in the middle of the second trick and once at a trick prompt. Each time
  // the next prompt is the line prompt with an empty play row, and another line can be chosen at
  // once.
  Script({LinePrompt("AB", 'b'), Defence("West", "KJ75 x -", false, '5'),
          Defence("East", "KJ7 x -", true, '7'), Trick("North", kKeyEnter),
          Defence("West", "KJ x -", true, 'j'), Defence("East", "K x -", true, kKeyEsc),
          LinePrompt("AB", 'a'), Defence("West", "KJ75 x -", false, 'j'),
          Defence("East", "K75 x -", true, '5'), Trick("North", kKeyEsc), LinePrompt("AB", kKeyEsc)});
}

TEST_F(WalkTest, ShowOutIsRefusedOnceThePartnerIsOutAndXPlaysTheLowestCard) {
  HandBuiltDeal("AKQ", "2");
  // After East's 3 West shows out; declarer leads the king, East follows.
  PlayTreeNode* east = NewPlayTreeNode(ctx, '4', '-', nullptr, nullptr);
  // The tree is built from its end, since a node takes the one that follows it as an argument.
  // Read forwards it says: East 3, South 2, West shows out, the king is led, East 4, and South has
  // no card left.
  PlayTreeNode* west = NewPlayTreeNode(ctx, '-', 'K', east, nullptr);
  AddLine('A', 'A', NewPlayTreeNode(ctx, '3', '2', west, nullptr));
  // West is out after the first trick, so the missing cards must be with East and his '-' is
  // refused: the same prompt comes again with the play row unchanged. 'X' then plays the 4, the
  // lowest card left once the 3 has gone. West can only show out again, and his prompt offers
  // nothing else.
  Script({LinePrompt("A", 'a'), Defence("East", "JT9876543 x -", false, 'x'),
          Defence("West", "JT987654 x -", true, '-', "Play: A32"), Trick("North", kKeyEnter),
          Defence("East", "JT987654 x -", true, '-', "Play: A32-;K"),
          Defence("East", "JT987654 x -", true, 'X', "Play: A32-;K"),
          Defence("West", "-", true, '-', "Play: A32-;K4-"), Trick("North", kKeyEnter),
          Finished("Finished: 1 more trick for declarer who takes 3 tricks", kKeyEsc),
          LinePrompt("A", kKeyEsc)});
}

TEST_F(WalkTest, PanelColumnsKeepTheWalkedLineInView) {
  struct Case {
    int lineCount;
    int walked;
    const char* columns;
    const char* bright;  // colours of the cells of the first class row
  };
  // Nine columns fit. The walked line is put in the middle where possible: F has index 5, and 5 -
  // 4 = 1 starts the view at B. Near the ends the view stops at the border, so K starts it at D,
  // the last start for twelve lines, and B starts it at A.
  for (const Case& c : {Case{12, 'K', "DEFGHIJKL", "gggggggWg"}, Case{12, 'B', "ABCDEFGHI", "gWggggggg"},
                        Case{12, 'F', "BCDEFGHIJ", "ggggWgggg"}, Case{5, 'E', "ABCDE", "ggggW"},
                        Case{5, 'A', "ABCDE", "Wgggg"}}) {
    keys().snapshots.clear();
    HandBuiltDeal("AKQ", "2");
    // A line without a tree is enough, because the walk is left at the first defence, before an
    // answer is needed.
    for (int i = 0; i < c.lineCount; ++i) AddLine(static_cast<char>('A' + i), 'A', nullptr);
    std::string letters;
    for (int i = 0; i < c.lineCount; ++i) letters += static_cast<char>('A' + i);
    const int key = c.walked;
    Script({LinePrompt(letters, key), Defence("East", "JT9876543 x -", false, kKeyEsc),
            LinePrompt(letters, kKeyEsc)});
    // Snapshot 0 is the first line prompt, 1 the defence inside the line and 2 the line prompt
    // after Esc.
    const Snapshot& walk = keys().snapshots[1];
    EXPECT_EQ(walk.panelHeader, std::string("West   - East     prob.  ") + c.columns) << c.walked;
    // With five lines the other four cells have no line, so the comparison covers as many cells as
    // the case names.
    EXPECT_EQ(walk.cellColours.substr(0, std::string(c.bright).size()), c.bright) << c.walked;
    // At the line prompt every column is bright again.
    EXPECT_EQ(keys().snapshots[2].cellColours.substr(0, std::string(c.bright).size()),
              std::string(std::string(c.bright).size(), 'W'));
  }
}

TEST_F(WalkTest, ScrollKeysWorkAtEveryPromptAndLeaveItWaiting) {
  Analyse("AQ9", "T8");  // 28 classes
  const Step line = LinePrompt("A", kKeyDown);
  // A, Q and 9 are North's cards, so East answers them; otherwise South led and West comes first.
  // The test thus holds for whichever card the search chooses.
  const std::string seat = LineOf(lines, 'A')->card == 'A' || LineOf(lines, 'A')->card == 'Q' ||
                                   LineOf(lines, 'A')->card == '9'
                               ? "East"
                               : "West";
  const std::string choices = std::string(HandText(ctx, kEast)) + " x -";
  Script({line, LinePrompt("A", kKeyPgDn), LinePrompt("A", 'a'),
          Defence(seat.c_str(), choices, false, kKeyPgDn),
          Defence(seat.c_str(), choices, false, kKeyUp),
          Defence(seat.c_str(), choices, false, kKeyEsc), LinePrompt("A", kKeyEsc)});
  // Down and PgDn bring the top to 1 and then 9. Choosing the line keeps it there, the next PgDn
  // stops at 12 = 28 - 16, and Up gives 11.
  EXPECT_EQ(panel.top, 11);
  // One row down is enough to hide a class, so the mark already covers the first class row at the
  // second prompt.
  EXPECT_EQ(keys().snapshots[1].panelFirstRow, "PgUp   ^ PgUp  ^  PgUp   ^");
  EXPECT_NE(keys().snapshots[0].panelFirstRow, keys().snapshots[1].panelFirstRow);
}

TEST_F(WalkTest, RandomKeyStreamsAlwaysEndAtTheStartOfPlay) {
  // Keys listed more than once come up more often. Esc is there once and Enter three times, which
  // helps the streams to get deep into a line before they leave it. Keys such as 'z' and kKeyF1
  // have no use at these prompts and must do no harm.
  const int alphabet[] = {'a', 'b', 'c', 'd', 'e', 'A', 'B', 'C', 'D', 'E', 'K', 'Q', 'J',
                          'T', '9', '8', '7', '6', '5', '4', '3', '2', 'k', 'j', 't', 'x',
                          'X', '-', '-', 'x', kKeyBackspace, kKeyBackspace, kKeyEnter,
                          kKeyEnter, kKeyEnter, ' ', 'z', kKeyUp, kKeyDown, kKeyPgUp, kKeyPgDn,
                          kKeyLeft, kKeyF1, kKeyEsc};
  struct Combination {
    const char* north;
    const char* south;
    int knownWest, knownEast;
  };
  // A fixed seed gives the same keys in each run, so a failure can be repeated.
  std::mt19937 random(20240611);
  // The last two deals have known cards with a defender. Twelve with West leave room for one card
  // of the suit, so random defences soon become impossible.
  for (const Combination& c : {Combination{"AQT98", "6432", 0, 0}, Combination{"KJ9", "432", 0, 0},
                               Combination{"AJ8", "K943", 0, 0}, Combination{"AQT98", "6432", 12, 0},
                               Combination{"AQ9", "T8", 0, 3}}) {
    SCOPED_TRACE(c.north);
    Analyse(c.north, c.south, c.knownWest, c.knownEast);
    for (int i = 0; i < 4000; ++i)
      keys().Key(alphabet[random() % std::size(alphabet)]);
    // The random keys may stop in the middle of a line. One Esc then leaves the line and the next
    // ends SelectLine; those left over are used by further calls that end at once. Without them
    // the backend would throw on an empty queue.
    for (int i = 0; i < 4; ++i) keys().Key(kKeyEsc);
    int calls = 0;
    while (keys().Pending() > 0) {
      SelectLine(ctx, panel, lines);
      ++calls;
      // The check is made after each call, so a walk that fails to restore the deal is caught
      // before the next one starts from it.
      ASSERT_NO_FATAL_FAILURE(ExpectStartOfPlay());
    }
    EXPECT_GT(calls, 1);
    EXPECT_EQ(ctx.reports.Count(), 0);
  }
  // The streams reached every kind of prompt.
  int tricks = 0, finished = 0, impossible = 0, undoable = 0;
  // The snapshots are not cleared between the deals, so these counts cover all five streams
  // together.
  for (const Snapshot& shot : keys().snapshots) {
    // rfind with position 0 looks at the start of the text alone, and a true result adds 1.
    // Without these counts the test could pass although the keys had not got beyond the first
    // prompts.
    tricks += shot.first.rfind("trick for ", 0) == 0;
    finished += shot.first.rfind("Finished: ", 0) == 0;
    impossible += shot.first == kImpossible;
    undoable += shot.second == kUndo;
  }
  EXPECT_GT(tricks, 0);
  EXPECT_GT(finished, 0);
  EXPECT_GT(impossible, 0);
  EXPECT_GT(undoable, 0);
}

}  // namespace
