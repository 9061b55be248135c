#include "cards/known_play.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "cards/play.h"
#include "search/analysis.h"
#include "search/end_position.h"

namespace {

#ifdef QUORVANE_SANITIZED
constexpr int kRandomPositions = 1000;
#else
constexpr int kRandomPositions = 10000;
#endif

class KnownPlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx.reports.SetHook([this](std::string_view message) { reports_.emplace_back(message); });
  }

  // One trick has been played and won by `onLead` (a defender: nobody may
  // lead free); the four hands hold what is left.
  void Position(const std::string& north, const std::string& east, const std::string& south,
                const std::string& west, Seat onLead, EntryLimits entries = {}) {
    const std::string hands[5] = {"", north, east, south, west};
    for (Seat seat = kNorth; seat <= kWest; ++seat) {
      ctx.hands[seat].holding = hands[seat];
      ctx.hands[seat].trickCard = '?';
    }
    ctx.play = PlayStateRecord{};
    ctx.play.trickCount = 1;
    ctx.play.trickLeader[1] = kNorth;
    ctx.play.trickWinner[1] = onLead;
    ctx.entries = entries;
  }

  // As Position, then `leader` (North or South) has led `led` and the void
  // defender has shown out; the partner and the live defender are to play.
  void Led(const std::string& north, const std::string& east, const std::string& south,
           const std::string& west, Seat leader, char led) {
    Position(north, east, south, west, leader);
    ctx.play.trickCount = 2;
    ctx.play.trickLeader[2] = leader;
    ctx.hands[leader].trickCard = led;
    const Seat voidDefender = NextSeat[leader];
    ctx.hands[voidDefender].trickCard = '-';
    ctx.play.toPlay = NextSeat[voidDefender];
  }

  AnalysisContext ctx;
  std::vector<std::string> reports_;
};

EntryLimits Entries(int north, int south) {
  EntryLimits e;
  e.north = north;
  e.south = south;
  return e;
}

TEST_F(KnownPlayTest, CountsTheEntriesOfWorkedPositions) {
  struct Case {
    const char *north, *east, *south, *west;
    Seat onLead;
    int northEntries, southEntries;
    int tricks;
    const char* why;
  };
  const Case cases[] = {
      {"5432", "", "A", "", kSouth, 0, kUnlimitedEntries, 1,
       "South cashes the ace and North is never reached"},
      {"5432", "", "A", "", kSouth, 1, kUnlimitedEntries, 4,
       "the ace, then North's entry and his three cards"},
      {"6543", "", "2", "", kSouth, 0, kUnlimitedEntries, 4,
       "North overtakes the two and stays on lead"},
      {"AQ", "", "54", "K3", kNorth, kUnlimitedEntries, 0, 1,
       "no way to South: the ace, and the queen loses to the king"},
      {"AQ", "", "54", "K3", kNorth, kUnlimitedEntries, 1, 2,
       "South's entry for the finesse, then the ace drops the king"},
      {"AQ", "", "54", "K3", kEast, kUnlimitedEntries, 0, 1,
       "after the defenders' trick only North can be reached"},
      {"AQ", "", "54", "K3", kEast, 0, 0, 0, "after the defenders' trick neither hand can lead"},
      {"AK", "", "", "", kSouth, 0, 5, 0, "South, on lead, has no card and North no entry"},
  };
  for (const Case& c : cases) {
    Position(c.north, c.east, c.south, c.west, c.onLead, Entries(c.northEntries, c.southEntries));
    EXPECT_EQ(KnownPositionTricks(ctx), c.tricks) << c.why;
  }
  EXPECT_TRUE(reports_.empty());
}

TEST_F(KnownPlayTest, UsesTheEntriesAlreadySpent) {
  Position("AQ", "", "54", "K3", kNorth, Entries(kUnlimitedEntries, 2));
  ctx.play.entriesUsed[kSouth] = 2;
  EXPECT_EQ(KnownPositionTricks(ctx), 1);  // both entries to South are gone
  ctx.play.entriesUsed[kSouth] = 1;
  EXPECT_EQ(KnownPositionTricks(ctx), 2);
}

TEST_F(KnownPlayTest, FinishesATrickInProgress) {
  // South has led the 4 with West out: East's king sits over North's AQ.
  Led("AQ", "K3", "5", "", kSouth, '4');
  EXPECT_EQ(KnownPositionTricks(ctx), 1);
  // East's ace takes North's king or queen; North's other honour then needs an
  // entry to lead it.
  Led("KQ", "A3", "5", "", kSouth, '4');
  EXPECT_EQ(KnownPositionTricks(ctx), 1);
  Led("KQ", "A3", "5", "", kSouth, '4');
  ctx.entries = Entries(0, 0);
  EXPECT_EQ(KnownPositionTricks(ctx), 0);
}

TEST_F(KnownPlayTest, BothDefendersHoldingCardsIsReported) {
  Position("AQ", "K3", "54", "J2", kNorth);
  KnownPositionTricks(ctx);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0], "KnownPositionTricks called without void");
}

// With unlimited entries the count is the end-position count of the search.
TEST_F(KnownPlayTest, AgreesWithTheEndPositionCountWhenEntriesAreUnlimited) {
  std::mt19937 rng(4711);
  int disagreements = 0;
  for (int n = 0; n < kRandomPositions; ++n) {
    std::string cards(kRanks);
    std::shuffle(cards.begin(), cards.end(), rng);
    cards.resize(std::uniform_int_distribution<std::size_t>(2, 13)(rng));
    std::sort(cards.begin(), cards.end(), [](char a, char b) { return IsHigher(a, b); });
    std::string hands[3];  // North, the live defender, South
    for (char c : cards) hands[std::uniform_int_distribution<int>(0, 2)(rng)] += c;
    if (hands[1].empty() || hands[0].size() + hands[2].size() == 0) continue;
    const bool westVoid = n % 2 == 0;
    const std::string east = westVoid ? hands[1] : "", west = westVoid ? "" : hands[1];
    int expected = 0;
    const bool led = n % 3 == 0 && !(westVoid ? hands[2] : hands[0]).empty();
    if (led) {
      // The hand after the live defender leads its lowest card.
      const Seat leader = westVoid ? kSouth : kNorth;
      std::string& hand = hands[leader == kNorth ? 0 : 2];
      const char card = hand.back();
      hand.pop_back();
      expected = TricksNSLed(ctx, hands[0], east, hands[2], west, card);
      Led(hands[0], east, hands[2], west, leader, card);
    } else {
      expected = TricksNS(ctx, hands[0], east, hands[2], west);
      Position(hands[0], east, hands[2], west, kEast);
    }
    const int counted = KnownPositionTricks(ctx);
    if (counted != expected && ++disagreements <= 20)
      ADD_FAILURE() << hands[0] << " " << east << " " << hands[2] << " " << west
                    << (led ? " led" : "") << ": " << counted << " against " << expected;
  }
  EXPECT_EQ(disagreements, 0);
  EXPECT_TRUE(reports_.empty());
}

}  // namespace
