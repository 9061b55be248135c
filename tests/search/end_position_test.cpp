#include "search/end_position.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "cards/cards.h"
#include "search/analysis.h"

namespace {
// The sanitizer build runs the same comparison on fewer positions.
#ifdef QUORVANE_SANITIZED
constexpr int kRandomPositions = 3000;
#else
constexpr int kRandomPositions = 30000;
#endif
}  // namespace

namespace {

// The count needs nothing of an analysis but the place its reports go.
class EndPositionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx.reports.SetHook([this](std::string_view message) { reports_.emplace_back(message); });
  }

  std::vector<std::string>& Reports() { return reports_; }

  AnalysisContext ctx;

 private:
  std::vector<std::string> reports_;
};

TEST_F(EndPositionTest, CountsTheWorkedPositions) {
  struct Case {
    const char *north, *east, *south, *west;
    int tricks;
  };
  const Case cases[] = {
      {"AQ", "K3", "54", "", 1},    // the king sits over the ace-queen
      {"AQ", "", "54", "K3", 2},    // South plays before West: the finesse wins
      {"AKQ", "J", "2", "", 3},     // two tricks counted by the cut, one searched
      {"A2", "KQJ", "3", "", 1},    // the defender's surplus card is cut away
      {"KQ", "A2", "43", "", 1},
      {"", "KQ", "A2", "", 1},      // South leads: East plays last
      {"AKQJ", "", "", "5432", 4},
      {"", "", "32", "AKQ", 0},
      {"T98", "AKQJ", "765", "", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TricksNS(ctx, c.north, c.east, c.south, c.west), c.tricks)
        << c.north << " " << c.east << " " << c.south << " " << c.west;
  }
  EXPECT_TRUE(Reports().empty());
}

TEST_F(EndPositionTest, CountsATrickInProgress) {
  // South has led the 4, West has shown out, North and East still to play.
  EXPECT_EQ(TricksNSLed(ctx, "AQ", "K3", "5", "", '4'), 1);
  // North has led the ace with East out; West keeps his king for North's queen.
  EXPECT_EQ(TricksNSLed(ctx, "Q", "", "4", "K3", 'A'), 1);
  // The led ace wins at once; the rest depends on the cut of North's surplus.
  EXPECT_EQ(TricksNSLed(ctx, "", "", "KQJ", "2", 'A'), 3);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(EndPositionTest, BothDefendersVoidIsReportedAndCountsTheLongerHand) {
  EXPECT_EQ(TricksNS(ctx, "AK", "", "Q", ""), 2);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0], "TricksNS called with both void");

  // With a trick on the table the led card is one of South's cards.
  Reports().clear();
  EXPECT_EQ(TricksNSLed(ctx, "AK", "", "5", "", '4'), 2);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0], "TricksNS called with both void");
}

TEST_F(EndPositionTest, NeitherDefenderVoidIsReportedAndReusesThePreviousHands) {
  ASSERT_EQ(TricksNS(ctx, "AKQ", "J", "2", ""), 3);  // leaves the hands cut to A, J, 2
  EXPECT_EQ(TricksNS(ctx, "AQ", "K3", "54", "J2"), 1);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0], "TricksNS called without void");
}

// A plain double-dummy count of the same model, with no bounds, no cuts and
// every legal card tried: North-South lead every trick, from the hand before
// the live defender while it has cards, else from the hand after him; the
// void defender discards and never wins; the defender minimises. Hands are
// sets of rank indices (0 the ace), so a lower index is a higher card; the
// counts of positions already met are remembered to keep it quick.
class PlainCount {
 public:
  static int Lead(const std::string& before, const std::string& defender,
                  const std::string& after) {
    Memo().clear();
    return Lead(MaskOf(before), MaskOf(defender), MaskOf(after));
  }

  // after has led `led`; before and then the defender play to it.
  static int Led(const std::string& before, const std::string& defender,
                 const std::string& after, char led) {
    Memo().clear();
    const Mask b = MaskOf(before), d = MaskOf(defender), a = MaskOf(after);
    const int c = Index(led);
    if (b == 0) return LastHand(b, d, a, c);
    int best = 0;
    for (int i = 0; i < 13; ++i)
      if (b & Bit(i)) best = std::max(best, LastHand(b ^ Bit(i), d, a, std::min(c, i)));
    return best;
  }

 private:
  using Mask = std::uint64_t;
  static Mask Bit(int i) { return Mask{1} << i; }
  static int Index(char card) { return static_cast<int>(kRanks.find(card)); }
  static Mask MaskOf(const std::string& hand) {
    Mask m = 0;
    for (char c : hand) m |= Bit(Index(c));
    return m;
  }
  static std::unordered_map<Mask, int>& Memo() {
    static std::unordered_map<Mask, int> memo;
    return memo;
  }

  static int Lead(Mask b, Mask d, Mask a) {
    if (b == 0 && a == 0) return 0;
    const Mask key = b | d << 13 | a << 26;
    const auto found = Memo().find(key);
    if (found != Memo().end()) return found->second;
    int best = 0;
    for (int i = 0; i < 13; ++i) {
      if (b != 0) {
        if (b & Bit(i)) best = std::max(best, SecondHand(b ^ Bit(i), d, a, i));
      } else if (a & Bit(i)) {
        best = std::max(best, LastHand(b, d, a ^ Bit(i), i));
      }
    }
    Memo()[key] = best;
    return best;
  }

  // before's lead c; the defender plays, then after.
  static int SecondHand(Mask b, Mask d, Mask a, int c) {
    if (d == 0) return ThirdHand(b, d, a, c, false);
    int worst = 99;
    for (int i = 0; i < 13; ++i) {
      if (!(d & Bit(i))) continue;
      const bool defenderAhead = i < c;
      worst = std::min(worst, ThirdHand(b, d ^ Bit(i), a, defenderAhead ? i : c, defenderAhead));
    }
    return worst;
  }

  static int ThirdHand(Mask b, Mask d, Mask a, int best, bool defenderAhead) {
    if (a == 0) return (defenderAhead ? 0 : 1) + Lead(b, d, a);
    int result = 0;
    for (int j = 0; j < 13; ++j) {
      if (!(a & Bit(j))) continue;
      const bool nsWin = !defenderAhead || j < best;
      result = std::max(result, (nsWin ? 1 : 0) + Lead(b, d, a ^ Bit(j)));
    }
    return result;
  }

  // North-South's best card c is on the table; the defender plays last.
  static int LastHand(Mask b, Mask d, Mask a, int c) {
    if (d == 0) return 1 + Lead(b, d, a);
    int worst = 99;
    for (int i = 0; i < 13; ++i)
      if (d & Bit(i)) worst = std::min(worst, (i < c ? 0 : 1) + Lead(b, d ^ Bit(i), a));
    return worst;
  }
};

struct RandomPosition {
  std::string before, defender, after;
};

// Deals a random subset of the thirteen cards to the three hands, the
// defender holding at least one card and North-South at least `nsMinimum`.
RandomPosition Deal(std::mt19937& rng, std::size_t nsMinimum) {
  for (;;) {
    RandomPosition p;
    const int total = std::uniform_int_distribution<int>(2, 13)(rng);
    std::string cards(kRanks);
    std::shuffle(cards.begin(), cards.end(), rng);
    cards.resize(static_cast<std::size_t>(total));
    std::sort(cards.begin(), cards.end(), [](char a, char b) { return IsHigher(a, b); });
    // Uneven hand sizes matter most (they exercise the cuts), so the chance of
    // each hand varies from deal to deal.
    const int wb = std::uniform_int_distribution<int>(1, 6)(rng);
    const int wd = std::uniform_int_distribution<int>(1, 6)(rng);
    const int wa = std::uniform_int_distribution<int>(1, 6)(rng);
    std::discrete_distribution<int> pick({double(wb), double(wd), double(wa)});
    for (char c : cards) {
      switch (pick(rng)) {
        case 0: p.before += c; break;
        case 1: p.defender += c; break;
        default: p.after += c; break;
      }
    }
    if (!p.defender.empty() && p.before.size() + p.after.size() >= nsMinimum) return p;
  }
}

TEST_F(EndPositionTest, AgreesWithAPlainCountOnRandomPositions) {
  std::mt19937 rng(20240611);
  int disagreements = 0;
  for (int n = 0; n < kRandomPositions; ++n) {
    const RandomPosition p = Deal(rng, 1);
    const int expected = PlainCount::Lead(p.before, p.defender, p.after);
    // West void: North before East, South after; East void: South, West, North.
    const bool westVoid = n % 2 == 0;
    const int counted = westVoid ? TricksNS(ctx, p.before, p.defender, p.after, "")
                                 : TricksNS(ctx, p.after, "", p.before, p.defender);
    if (counted != expected && ++disagreements <= 20) {
      ADD_FAILURE() << "before " << p.before << " defender " << p.defender << " after "
                    << p.after << (westVoid ? " (West void)" : " (East void)") << ": counted "
                    << counted << ", plain count " << expected;
    }
  }
  EXPECT_EQ(disagreements, 0);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(EndPositionTest, TrickInProgressAgreesWithAPlainCountOnRandomPositions) {
  std::mt19937 rng(777);
  int disagreements = 0;
  for (int n = 0; n < kRandomPositions; ++n) {
    RandomPosition p = Deal(rng, 1);
    if (p.after.empty()) std::swap(p.after, p.before);
    const std::size_t ledAt =
        std::uniform_int_distribution<std::size_t>(0, p.after.size() - 1)(rng);
    const char led = p.after[ledAt];
    p.after.erase(ledAt, 1);
    const int expected = PlainCount::Led(p.before, p.defender, p.after, led);
    const bool westVoid = n % 2 == 0;
    const int counted = westVoid ? TricksNSLed(ctx, p.before, p.defender, p.after, "", led)
                                 : TricksNSLed(ctx, p.after, "", p.before, p.defender, led);
    if (counted != expected && ++disagreements <= 20) {
      ADD_FAILURE() << "before " << p.before << " defender " << p.defender << " after "
                    << p.after << " led " << led << (westVoid ? " (West void)" : " (East void)")
                    << ": counted " << counted << ", plain count " << expected;
    }
  }
  EXPECT_EQ(disagreements, 0);
  EXPECT_TRUE(Reports().empty());
}

}  // namespace
