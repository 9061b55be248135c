// The figures of the choices at a point of the play: restricted analyses
// from the start, which must agree with the whole analysis and with each
// other as the play goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "layouts/masks.h"
#include "search/analysis.h"
#include "search/choices.h"

namespace {

struct ProblemCase {
  const char* north;
  const char* south;
  int knownWest = 0, knownEast = 0;
  const char* westHas = "";
  std::uint16_t westLengths = kAnyWestLength;
  int entriesNorth = kUnlimitedEntries, entriesSouth = kUnlimitedEntries;
  Seat start = kNone;
};

Problem MakeProblem(const ProblemCase& c) {
  Problem p;
  p.north = c.north;
  p.south = c.south;
  p.knownWest = c.knownWest;
  p.knownEast = c.knownEast;
  p.conditions.westHas = c.westHas;
  p.conditions.westLengths = c.westLengths;
  p.entries.north = c.entriesNorth;
  p.entries.south = c.entriesSouth;
  p.entries.start = c.start;
  return p;
}

std::string Name(const ProblemCase& c) { return std::string(c.north) + " - " + c.south; }

std::string Figures(const GoalTotals& t) {
  std::string text;
  for (const std::int32_t e : t.element) text += std::to_string(e) + " ";
  return text;
}

const Choice* Find(const ChoiceTable& table, char card) {
  for (const Choice& choice : table.choices)
    if (choice.card == card) return &choice;
  return nullptr;
}

// At every turn of random walks: at the first card the largest figure of
// each goal is the results table's, and the first card of every line best
// for a goal has it; at declarer's later turns the largest figure is the
// figure of the defender's card just played; at a defender's turn no card
// gives declarer less than the card that led to it (his best card is the
// smallest). An analysis of the cards left as a new combination, or one that
// let the defender's card on the path go free, breaks the equalities.
TEST(ChoicesTest, FiguresAgreeWithTheAnalysisOnRandomWalks) {
  const ProblemCase cases[] = {
      {"AQ2", "543"},
      {"AKT32", "654"},
      {"KJT", "432"},
      {"AJ9", "K32"},
      {"KQ9", "8765"},
      {"AT92", "Q3", 0, 0, "", kAnyWestLength, 1, kUnlimitedEntries, kSouth},
      {"AQ93", "842", 0, 0, "J"},
      {"KJ82", "A93", 0, 0, "", 0x0018},  // West holds 3 or 4
      {"QJ42", "A53", 4, 2},
      {"K872", "QJ3", 0, 0, "", kAnyWestLength, kUnlimitedEntries, 0, kNorth},
  };
  std::mt19937 random(35);
  for (const ProblemCase& c : cases) {
    AnalysisContext ctx;
    ctx.threads = 3;
    AnalysisResult result = RunAnalysis(ctx, MakeProblem(c));
    ASSERT_TRUE(result.complete) << Name(c);
    for (int walk = 0; walk < 3; ++walk) {
      std::string played;
      GoalTotals led{};
      for (int turn = 0;; ++turn) {
        SCOPED_TRACE(Name(c) + " after \"" + PlayText(played) + "\"");
        const ChoiceTable table = AnalyseChoices(ctx, played);
        ASSERT_TRUE(table.complete);
        if (table.over) break;
        ASSERT_FALSE(table.choices.empty());
        for (int e = 0; e <= 10; ++e) {
          std::int32_t largest = 0, smallest = INT32_MAX;
          for (const Choice& choice : table.choices) {
            largest = std::max(largest, choice.best.element[e]);
            smallest = std::min(smallest, choice.best.element[e]);
          }
          if (turn == 0) {
            EXPECT_EQ(largest, result.best[static_cast<std::size_t>(e)]) << "element " << e;
          } else if (table.declarer) {
            EXPECT_EQ(largest, led.element[e]) << "element " << e;
          } else {
            EXPECT_GE(smallest, led.element[e]) << "element " << e;
          }
          EXPECT_EQ(BestFigure(table, e), table.declarer ? largest : smallest);
        }
        if (turn == 0) {
          for (int g = 0; g <= 10; ++g)
            for (const char letter : result.goalLines[static_cast<std::size_t>(g)]) {
              if (letter < 'A' || letter > 'Z') continue;
              const Choice* first = Find(table, LineOf(result.lineTable, letter)->card);
              ASSERT_NE(first, nullptr) << "line " << letter;
              EXPECT_EQ(first->best.element[g], result.best[static_cast<std::size_t>(g)])
                  << "line " << letter << ", goal " << g;
            }
        }
        const Choice& chosen = table.choices[random() % table.choices.size()];
        led = chosen.best;
        played += chosen.card;
        ASSERT_EQ(CheckPlay(ctx, played), "") << Figures(led);
      }
    }
    ReleaseResult(ctx, result);
    EXPECT_EQ(ctx.reports.Count(), 0);
    EXPECT_EQ(ctx.memory.Held(), 0u);
  }
}

// On the path the search shares a card's results with an equivalent one,
// and keeps of the lines off the path only the best totals, where the rest
// of the path allows it: the figures are those of the plain restricted
// search, which does neither. (Keeping the best totals below a card that
// has equivalents lost figures: the defender's choice between the two takes
// the worse line layout by layout, not the worse total.)
TEST(ChoicesTest, ShortcutsOnThePathGiveThePlainFigures) {
  const ProblemCase cases[] = {
      {"AJ8", "K93"}, {"KJ7", "A98"}, {"AQ9", "J3"}, {"QJ42", "A53"}, {"KT8", "Q95"}, {"A84", "Q7"},
  };
  std::mt19937 random(11);
  for (const ProblemCase& c : cases) {
    AnalysisContext fast, plain;
    plain.plainForcedSearch = true;
    fast.threads = plain.threads = 2;
    AnalysisResult fastResult = RunAnalysis(fast, MakeProblem(c));
    AnalysisResult plainResult = RunAnalysis(plain, MakeProblem(c));
    for (int walk = 0; walk < 4; ++walk) {
      std::string played;
      for (;;) {
        SCOPED_TRACE(Name(c) + " after \"" + PlayText(played) + "\"");
        const ChoiceTable table = AnalyseChoices(fast, played);
        const ChoiceTable reference = AnalyseChoices(plain, played);
        ASSERT_TRUE(table.complete && reference.complete);
        ASSERT_EQ(table.choices.size(), reference.choices.size());
        for (std::size_t i = 0; i < table.choices.size(); ++i)
          EXPECT_EQ(Figures(table.choices[i].best), Figures(reference.choices[i].best))
              << table.choices[i].card;
        if (table.over) break;
        played += table.choices[random() % table.choices.size()].card;
        ASSERT_EQ(CheckPlay(fast, played), "");
      }
    }
    ReleaseResult(fast, fastResult);
    ReleaseResult(plain, plainResult);
  }
}

// C(26,13) = 10400600 deals of the 26 cards of the defenders' two hands; a
// split with West holding w given cards of the suit has C(26 - m, 13 - w)
// of them, m the missing cards.
//
// AQ2 - 543, two tricks (KJT9876 missing): the queen led from North loses
// the queen to the king wherever it is (East covers, or West wins it), so
// 0. A low card from South toward the AQ wins when West holds the king (1/2,
// the finesse), and when East holds the bare king, which falls under the
// ace taken on the way: C(19,12) / C(26,13) = 50388 / 10400600 = 39/8050.
// Together 4025/8050 + 39/8050 = 2032/4025 (50.4845%), the table's best.
//
// AK1032 - 654, five tricks (QJ987 missing): every card must fall. Cashing
// the ace first wins only against QJ doubleton on either side, 2 x
// C(21,11) / C(26,13) = 2 x 352716 / 10400600 = 78/1150 = 39/575 (6.7826%).
// Running the 10 at once (a low card from South, the 10 if West plays low)
// wins against QJ, QJ9, QJ8 and QJ7 with West: 4 x 39/1150 = 78/575
// (13.5652%), the table's best; the 10 led from North is covered: 0.
//
// After a low card from South and West's 6 (West then plays a card of
// JT9876 wherever he holds one), North's queen, the finesse at once, wins
// just when West holds the king: 1/2. The ace (or the 2) keeps the bare king
// with East too, the finesse coming on the next lead: 2032/4025 again. The
// earlier cards on the path count: a line that cashed the ace first is no
// line of the queen here.
//
// KJ10 - 432, two tricks (AQ98765 missing): the first lead toward the
// honours (a low card from South, finessing twice) wins whenever West holds
// the queen: 1/2. The king led from North wins only against the queen
// bare on either side (it falls under the king or beside the ace): 2 x
// 39/8050 = 39/4025 (0.9689%).
TEST(ChoicesTest, HandWorkedFigures) {
  struct Case {
    const char* north;
    const char* south;
    const char* play;  // before the card
    int goal;
    char card;
    std::int64_t numerator, denominator;  // the chance of the goal
  };
  const Case cases[] = {
      {"AQ2", "543", "", 2, 'Q', 0, 1},
      {"AQ2", "543", "", 2, '5', 2032, 4025},
      {"AQ2", "543", "", 2, 'A', 2032, 4025},
      {"AQ2", "543", "56", 2, 'Q', 1, 2},
      {"AQ2", "543", "56", 2, 'A', 2032, 4025},
      {"AQ2", "543", "56", 2, '2', 2032, 4025},
      {"AKT32", "654", "", 5, 'A', 39, 575},
      {"AKT32", "654", "", 5, '6', 78, 575},
      {"AKT32", "654", "", 5, 'T', 0, 1},
      {"KJT", "432", "", 2, '4', 1, 2},
      {"KJT", "432", "", 2, 'K', 39, 4025},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.north) + " - " + c.south + " after \"" + c.play + "\", " + c.card);
    AnalysisContext ctx;
    Problem problem;
    problem.north = c.north;
    problem.south = c.south;
    AnalysisResult result = RunAnalysis(ctx, problem);
    ASSERT_TRUE(result.complete);
    const ChoiceTable table = AnalyseChoices(ctx, c.play);
    const Choice* choice = Find(table, c.card);
    ASSERT_NE(choice, nullptr);
    const std::int64_t total = TotalWeight(ctx);
    EXPECT_EQ(choice->best.element[c.goal] * c.denominator, c.numerator * total);
    // The best card has the results table's figure (here the defence has
    // given nothing away).
    EXPECT_EQ(BestFigure(table, c.goal), result.best[static_cast<std::size_t>(c.goal)]);
    ReleaseResult(ctx, result);
  }
}

// A bad card of the play is named, with why it cannot be played there.
TEST(ChoicesTest, ABadPlayNamesItsFirstBadCard) {
  struct Case {
    ProblemCase problem;
    const char* play;
    const char* message;  // "" for a good play
  };
  const Case cases[] = {
      {{"AQ2", "543"}, "5 6 Q K", ""},
      {{"AQ2", "543"}, "5 6 Q", ""},
      {{"AQ2", "543"}, "6", "card 1 of the play, '6': neither North nor South holds it"},
      {{"AQ2", "543"}, "5 4", "card 2 of the play, '4': West is to play, and South holds it"},
      {{"AQ2", "543"}, "5 6 K", "card 3 of the play, 'K': North is to play, and does not hold it"},
      // The play ends at a show-out, whose tricks are counted at once.
      {{"AQ2", "543"}, "5 -", ""},
      {{"AQ2", "543"}, "5 - Q K",
       "card 3 of the play, 'Q': the play of the suit has ended before it"},
      // West holds the jack: East may not play it, nor show out first.
      {{"AQ93", "842", 0, 0, "J"}, "2 6 Q J",
       "card 4 of the play, 'J': no layout still possible lets East play it here"},
      {{"AQ93", "842", 0, 0, "J"}, "2 - ",
       "card 2 of the play, '-': no layout still possible lets West show out here"},
      // No entry to South: the second lead cannot come from there.
      {{"AT92", "Q3", 0, 0, "", kAnyWestLength, 1, 0, kNorth}, "A 4 3 5 Q",
       "card 5 of the play, 'Q': South has no entry left to lead it"},
      // South's hand is out after one card: its '-' is put in.
      {{"AKQ2", "3"}, "3 4 A 5 K 6", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Name(c.problem) + ": \"" + c.play + "\"");
    AnalysisContext ctx;
    AnalysisResult result = RunAnalysis(ctx, MakeProblem(c.problem));
    ASSERT_TRUE(result.complete);
    std::string cards;
    ASSERT_EQ(ParsePlay(c.play, cards), "");
    EXPECT_EQ(CheckPlay(ctx, cards), c.message);
    ReleaseResult(ctx, result);
  }
  std::string cards;
  EXPECT_EQ(ParsePlay("5 10 t 3", cards), "");
  EXPECT_EQ(cards, "5TT3");
  EXPECT_EQ(ParsePlay("5 11", cards),
            "card 2 of the play, '11': not a card (AKQJT98765432, 10 for the ten, - for a show-out)");
}

// The figures are the same on any number of threads, and the choices of a
// turn side by side give what they give one at a time.
TEST(ChoicesTest, FiguresDoNotDependOnTheThreads) {
  std::string figures[2];
  for (const int threads : {1, 4}) {
    AnalysisContext ctx;
    ctx.threads = threads;
    Problem problem;
    problem.north = "AJ93";
    problem.south = "K842";
    AnalysisResult result = RunAnalysis(ctx, problem);
    ASSERT_TRUE(result.complete);
    for (const char* play : {"", "2 5", "2 5 J Q", "K 5 3 6 4"}) {
      std::string cards;
      ASSERT_EQ(ParsePlay(play, cards), "");
      ASSERT_EQ(CheckPlay(ctx, cards), "") << play;
      const ChoiceTable table = AnalyseChoices(ctx, cards);
      for (const Choice& choice : table.choices)
        figures[threads == 1 ? 0 : 1] += std::string(1, choice.card) + " " + Figures(choice.best) + "\n";
    }
    ReleaseResult(ctx, result);
  }
  EXPECT_EQ(figures[0], figures[1]);
}

}  // namespace
