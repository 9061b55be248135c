#include "layouts/layout_table.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cards/deal.h"
#include "cards/play.h"
#include "layouts/layout_list.h"
#include "layouts/masks.h"
#include "platform/memory.h"
#include "platform/text_output.h"
#include "strategy/strategy.h"
#include "strategy/strategy_context.h"
#include "ui/layout_table_text.h"

namespace {

// Keeps the colour of every character written, so that dimming can be read
// back row by row: 'W' white, 'g' dark grey, '?' anything else.
class ColourOut final : public TextOut {
 public:
  void Write(std::string_view text) override {
    for (char c : text) {
      rows_.back().text += c;
      rows_.back().colours += colour_ == 15 ? 'W' : colour_ == 8 ? 'g' : '?';
    }
  }
  void WriteLn() override { rows_.emplace_back(); }
  void SetColour(int colour) override { colour_ = colour; }

  std::size_t RowCount() const { return rows_.size(); }
  const std::string& Text(std::size_t row) const { return rows_[row].text; }
  const std::string& Colours(std::size_t row) const { return rows_[row].colours; }

 private:
  struct Row {
    std::string text, colours;
  };
  std::vector<Row> rows_{1};
  int colour_ = -1;
};

std::vector<std::string> Rows(const std::string& text) {
  std::vector<std::string> rows(1);
  for (char c : text) {
    if (c == '\n')
      rows.emplace_back();
    else
      rows.back() += c;
  }
  return rows;
}

constexpr std::uint8_t kOmit = 254;  // the layout is left out of the line's list

// Unknown cards K J 7 5 with 7 as the small-card limit (North A Q T 9 8,
// South 6 4 3 2), nothing known about the other suits: class weights of
// 110, 286, 156, 143, 312, 143, ... over 2300.
class LayoutTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitPlayState(ctx);
    SetUpDeal(ctx, "AQT98", "6432", 0, 0);
    heldAtStart_ = ctx.memory.Held();
  }

  void TearDown() override {
    while (TrickCount(ctx) > 0 || SeatToPlay(ctx) != kNone) PlayBackCard(ctx);
    ReleaseStrategyList(ctx, owned_);
    DisposeSpareNodes(ctx);
    EXPECT_EQ(ctx.memory.Held(), heldAtStart_);
    EXPECT_EQ(ctx.reports.Count(), 0);
  }

  // A line whose value on each mask is given by valueOf (kOmit leaves the
  // layout out), stored under letter.
  Strategy* AddLine(char letter, const std::function<std::uint8_t(LayoutMask)>& valueOf) {
    LayoutList list = nullptr;
    for (int mask = LayoutCount(ctx) - 1; mask >= 0; --mask) {
      const std::uint8_t value = valueOf(static_cast<LayoutMask>(mask));
      if (value != kOmit) list = NewLayoutNode(ctx, static_cast<LayoutMask>(mask), value, list);
    }
    PlayTreeNode* tree = nullptr;
    Strategy* line = NewStrategy(ctx, list, '?', tree, 0, 0, owned_);
    owned_ = line;
    line->letter = letter;
    lines[static_cast<std::size_t>(letter - 'A')] = line;
    return line;
  }

  // The example line: 2 tricks everywhere but 1 when West holds J 7 5.
  Strategy* AddExampleLine(char letter) {
    return AddLine(letter, [](LayoutMask m) -> std::uint8_t { return m == 7 ? 1 : 2; });
  }

  // The lines are strategies, so the context is the strategy layer's.
  StrategyContext ctx;
  LineTableArray lines{};

 private:
  StrategyList owned_ = nullptr;
  std::size_t heldAtStart_ = 0;
};

TEST_F(LayoutTableTest, ExampleTableRowByRow) {
  AddExampleLine('A');
  StringOut out("\n");
  WriteLayoutTable(ctx, out, lines, 'A', 26, nullptr, 0, SmallCardLimit(ctx), LayoutCount(ctx));
  const std::vector<std::string> expected = {
      "West   - East     prob.  A",
      "       - KJxx    4.7826% 2",
      "x      - KJx    12.4348% 2",
      "xx     - KJ      6.7826% 2",
      "J      - Kxx     6.2174% 2",
      "Jx     - Kx     13.5652% 2",
      "Jxx    - K       6.2174% 1",
      "K      - Jxx     6.2174% 2",
      "Kx     - Jx     13.5652% 2",
      "Kxx    - J       6.2174% 2",
      "KJ     - xx      6.7826% 2",
      "KJx    - x      12.4348% 2",
      "KJxx   -         4.7826% 2",
  };
  EXPECT_EQ(Rows(out.Text()), expected);
  // The last row is left open.
  EXPECT_NE(out.Text().back(), '\n');
}

TEST_F(LayoutTableTest, CellsShowEmptyMixedAndLastDigit) {
  for (const auto& [value, shown] : std::vector<std::pair<int, char>>{
           {0, '0'}, {9, '9'}, {10, '0'}, {11, '1'}, {13, '3'}, {254, '.'}, {255, '?'}}) {
    EXPECT_EQ(ValueChar(static_cast<std::uint8_t>(value)), shown) << value;
  }
  // B: class 0 missing, class 1 (masks 1 and 2) mixed; C: 11 everywhere.
  AddExampleLine('A');
  AddLine('B', [](LayoutMask m) -> std::uint8_t { return m == 0 ? kOmit : m == 2 ? 3 : 2; });
  AddLine('C', [](LayoutMask) -> std::uint8_t { return 11; });
  const char limit = SmallCardLimit(ctx);
  EXPECT_EQ(ClassValue(ctx, 0, LayoutsOf(ctx, *lines[1]), limit, false), kClassEmpty);
  EXPECT_EQ(ClassValue(ctx, 2, LayoutsOf(ctx, *lines[1]), limit, false), kClassMixed);
  EXPECT_EQ(ClassValue(ctx, 5, LayoutsOf(ctx, *lines[1]), limit, false), 2);

  StringOut out("\n");
  WriteLayoutTable(ctx, out, lines, 'A', 26, nullptr, 0, limit, 3);
  const std::vector<std::string> rows = Rows(out.Text());
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], "West   - East     prob.  ABC");
  EXPECT_EQ(rows[1].substr(25), "2.1");
  EXPECT_EQ(rows[2].substr(25), "2?1");
  EXPECT_EQ(rows[3].substr(25), "221");
}

TEST_F(LayoutTableTest, LettersFirstColumnAndColumnLimitApplyToHeaderAndRowsAlike) {
  AddLine('A', [](LayoutMask) -> std::uint8_t { return 1; });
  AddLine('C', [](LayoutMask) -> std::uint8_t { return 3; });
  AddLine('D', [](LayoutMask) -> std::uint8_t { return 4; });
  struct Case {
    char first;
    int columns;
    const char* header;
    const char* cells;
  };
  for (const Case& c : {Case{'A', 26, "ACD", "134"}, Case{'A', 2, "AC", "13"},
                        Case{'B', 9, "CD", "34"}, Case{'D', 9, "D", "4"}, Case{'E', 9, "", ""}}) {
    StringOut out("\n");
    WriteLayoutTable(ctx, out, lines, c.first, c.columns, nullptr, 0, SmallCardLimit(ctx), 2);
    const std::vector<std::string> rows = Rows(out.Text());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], std::string("West   - East     prob.  ") + c.header) << c.first;
    EXPECT_EQ(rows[1].substr(25), c.cells) << c.first << c.columns;
    EXPECT_EQ(rows[2].substr(25), c.cells) << c.first << c.columns;
  }
}

TEST_F(LayoutTableTest, RowsStartAtTheClassOfAnyMemberAndStopAtTheLastClass) {
  AddExampleLine('A');
  const char limit = SmallCardLimit(ctx);
  struct Case {
    LayoutMask start;
    int maxRows;
    std::size_t rows;  // class rows written
    const char* firstRow;
  };
  for (const Case& c : {Case{6, 2, 2, "Jx     - Kx"}, Case{14, 16, 2, "KJx    - x"},
                        Case{0, 16, 12, "       - KJxx"}, Case{15, 0, 1, "KJxx   -"},
                        Case{9, 1, 1, "Kx     - Jx"}}) {
    StringOut out("\n");
    WriteLayoutTable(ctx, out, lines, 'A', 9, nullptr, c.start, limit, c.maxRows);
    const std::vector<std::string> rows = Rows(out.Text());
    ASSERT_EQ(rows.size(), c.rows + 1) << c.start;
    EXPECT_EQ(rows[1].substr(0, 15).find(c.firstRow), 0u) << c.start;
  }
}

TEST_F(LayoutTableTest, WeightsAndConsistencyFollowTheCardsShown) {
  const char limit = SmallCardLimit(ctx);
  EXPECT_EQ(ClassWeight(ctx, 0, limit), 110);
  EXPECT_EQ(ClassWeight(ctx, 2, limit), 286);
  EXPECT_EQ(ClassWeight(ctx, 13, limit), ClassWeight(ctx, 14, limit));
  EXPECT_EQ(ConsistentWeight(ctx), TotalWeight(ctx));
  EXPECT_TRUE(ClassConsistent(ctx, 7, limit));

  // South leads the 4, West shows the 5, North the queen, East the king.
  for (char card : {'4', '5', 'Q', 'K'}) PlayCard(ctx, card);
  ASSERT_EQ(TrickCount(ctx), 1);
  EXPECT_TRUE(ConsistentWithShown(ctx, 1));    // West 5, East K J 7
  EXPECT_FALSE(ConsistentWithShown(ctx, 2));   // West has the 7, not the 5
  EXPECT_FALSE(ConsistentWithShown(ctx, 9));   // the king with West
  EXPECT_EQ(ConsistentWeight(ctx), 143 + 156 + 156 + 143);  // masks 1, 3, 5, 7
  EXPECT_TRUE(ClassConsistent(ctx, 2, limit));  // through its other member, mask 1
  EXPECT_FALSE(ClassConsistent(ctx, 4, limit));
  EXPECT_FALSE(ClassConsistent(ctx, 13, limit));

  // From class 8 on nothing fits; class 7 does; the count bounds the walk.
  EXPECT_FALSE(AnyClassConsistent(ctx, 8, limit, 100));
  EXPECT_TRUE(AnyClassConsistent(ctx, 4, limit, 2));
  EXPECT_FALSE(AnyClassConsistent(ctx, 4, limit, 1));
  EXPECT_FALSE(AnyClassConsistent(ctx, 4, limit, 0));
}

TEST_F(LayoutTableTest, ShowOutMarksArePassedOverAndAnImpossibleShowingWeighsNothing) {
  // South leads the 4 and West shows out: East holds everything.
  for (char card : {'4', '-', 'Q', '5'}) PlayCard(ctx, card);
  std::string west, east;
  KnownCardTexts(ctx, west, east);
  ASSERT_NE(west.find('-'), std::string::npos);
  EXPECT_TRUE(ConsistentWithShown(ctx, 0));
  EXPECT_FALSE(ConsistentWithShown(ctx, 1));
  EXPECT_EQ(ConsistentWeight(ctx), LayoutWeight(ctx, 0));

  while (TrickCount(ctx) > 0) PlayBackCard(ctx);
  // West is known to hold thirteen cards of the other suits, so he holds none
  // of this one: any card he shows fits no layout of positive weight.
  SetUpDeal(ctx, "AQT98", "6432", 13, 0);
  EXPECT_EQ(ConsistentWeight(ctx), TotalWeight(ctx));
  for (char card : {'4', '5'}) PlayCard(ctx, card);
  EXPECT_EQ(ConsistentWeight(ctx), 0);
}

TEST_F(LayoutTableTest, HighlightDimsRowsThatNoLongerFitAndEveryOtherColumn) {
  // Class 1 (masks 1 and 2) differs only in the layout the play rules out.
  auto values = [](LayoutMask m) -> std::uint8_t { return m == 2 ? 3 : m == 10 ? 4 : 2; };
  AddLine('A', values);
  Strategy* walked = AddLine('B', values);
  AddLine('C', values);
  const char limit = SmallCardLimit(ctx);

  {
    ColourOut out;
    WriteLayoutTable(ctx, out, lines, 'A', 9, nullptr, 0, limit, 16);
    for (std::size_t row = 0; row < out.RowCount(); ++row)
      EXPECT_EQ(out.Colours(row), std::string(out.Text(row).size(), 'W')) << row;
    EXPECT_EQ(out.Text(2).substr(25), "???");
  }

  for (char card : {'4', '5', 'Q', 'K'}) PlayCard(ctx, card);
  ColourOut out;
  WriteLayoutTable(ctx, out, lines, 'A', 9, walked, 0, limit, 16);
  ASSERT_EQ(out.RowCount(), 13u);
  EXPECT_EQ(out.Colours(0), std::string(28, 'W'));
  const std::string fitRow = std::string(25, 'W') + "gWg";
  const std::string dimRow(28, 'g');
  const std::vector<LayoutMask> firsts = {0, 1, 3, 4, 5, 7, 8, 9, 11, 12, 13, 15};
  for (std::size_t i = 0; i < firsts.size(); ++i) {
    const bool fits = firsts[i] == 1 || firsts[i] == 3 || firsts[i] == 5 || firsts[i] == 7;
    EXPECT_EQ(out.Colours(i + 1), fits ? fitRow : dimRow) << "class " << firsts[i];
  }
  // A fitting row counts only its fitting layouts; a dimmed row all of them.
  EXPECT_EQ(out.Text(2).substr(25), "222");
  EXPECT_EQ(out.Text(8).substr(25), "???");
}

}  // namespace
