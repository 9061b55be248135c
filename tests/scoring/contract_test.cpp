/*
 * Checks bridge contract scoring, the separate parts of a score, the IMP scale and the two text
 * forms of a contract against tables of expected values. The contract tests build their inputs
 * with Make and compare what the scoring and text functions return with the figure in the table.
 * Throughout, d counts tricks relative to the contract: 0 is just made, positive means overtricks,
 * negative means undertricks and a negative score. The score tables pass Describe to each
 * expectation, so a failing row names its contract and d.
 */
#include "scoring/contract.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The order matters: the values 0 to 4 go into Contract::denomination as plain numbers, so spades
// must stay 3 and no-trump 4.
enum Denomination : std::int8_t { kClubs, kDiamonds, kHearts, kSpades, kNoTrump };

// Does no range check, so the tests can build levels 0 and 8 and see how scoring treats them.
Contract Make(int level, Denomination denomination, bool vulnerable = false, bool doubled = false,
              bool redoubled = false) {
  Contract c;
  c.vulnerable = vulnerable;
  c.level = static_cast<std::uint8_t>(level);
  c.denomination = denomination;
  // A redoubled contract also carries the doubled flag, so a case passes only the one that
  // applies.
  c.doubled = doubled || redoubled;
  c.redoubled = redoubled;
  return c;
}

std::string Describe(const Contract& c, int d) {
  return ContractFileText(c) + " d=" + std::to_string(d);
}

TEST(ContractScore, MadeContracts) {
  struct Case { Contract contract; int d; int score; };
  // The first rows add up as 100 + 300 for 3NT; 120 + 500 + 30 for 4H vulnerable with an
  // overtrick; 80 + 50 + 50 for 2C doubled; 180 + 500 + 750 for 6S vulnerable; 880 + 300 + 1000 +
  // 100 for 7NT redoubled.
  const Case cases[] = {
      {Make(3, kNoTrump), 0, 400},
      {Make(4, kHearts, true), 1, 650},
      {Make(2, kClubs, false, true), 0, 180},
      {Make(6, kSpades, true), 0, 1430},
      {Make(7, kNoTrump, false, false, true), 0, 2280},
      {Make(1, kNoTrump), 0, 90},
      {Make(1, kClubs), 0, 70},
      {Make(2, kDiamonds), 3, 150},                 // part score with minor overtricks
      {Make(1, kNoTrump), 2, 150},                  // 30 for each no-trump overtrick
      {Make(5, kClubs), 0, 400},                    // 100 in a minor is game
      {Make(4, kClubs), 0, 130},                    // 80 is not
      {Make(3, kHearts), 0, 140},
      {Make(4, kSpades), 0, 420},
      {Make(3, kNoTrump, true), 2, 660},
      {Make(1, kHearts, false, true), 2, 360},      // 60 + 50 + 50 + 200
      {Make(1, kHearts, true, true), 2, 560},       // doubled overtricks vulnerable 200
      {Make(1, kClubs, false, false, true), 1, 430},  // 80 + 50 + 100 + 200
      {Make(2, kSpades, true, false, true), 1, 1240},  // 240 game + 500 + 100 + 400
      {Make(6, kNoTrump), 1, 1020},
      {Make(7, kClubs, true), 0, 2140},
      {Make(6, kDiamonds, false, true), 0, 1090},   // 240 + 300 + 50 + 500
  };
  for (const Case& c : cases)
    EXPECT_EQ(ContractScore(c.contract, c.d), c.score) << Describe(c.contract, c.d);
}

TEST(ContractScore, DefeatedContracts) {
  struct Case { Contract contract; int d; int score; };
  // Undoubled undertricks cost 50 each, or 100 vulnerable. Doubled and vulnerable, the first costs
  // 200 and each later one 300, so 4S down three is 200 + 300 + 300 = 800 and 7NT down thirteen is
  // 200 + 12 * 300 = 3800. Redoubling doubles the doubled figure.
  const Case cases[] = {
      {Make(4, kSpades, true, true), -3, -800},
      {Make(4, kSpades, false, false, true), -2, -600},
      {Make(3, kNoTrump), -1, -50},
      {Make(3, kNoTrump), -4, -200},
      {Make(3, kNoTrump, true), -2, -200},
      {Make(4, kHearts, false, true), -1, -100},
      {Make(4, kHearts, false, true), -2, -300},
      {Make(4, kHearts, false, true), -3, -500},
      {Make(4, kHearts, false, true), -4, -800},    // 300 from the fourth undertrick on
      {Make(4, kHearts, false, true), -5, -1100},
      {Make(4, kHearts, true, true), -1, -200},
      {Make(4, kHearts, true, true), -2, -500},
      {Make(4, kHearts, false, false, true), -1, -200},
      {Make(4, kHearts, false, false, true), -4, -1600},
      {Make(4, kHearts, true, false, true), -1, -400},
      {Make(4, kHearts, true, false, true), -3, -1600},
      {Make(7, kNoTrump, true, true), -13, -3800},  // no trick at all
  };
  for (const Case& c : cases)
    EXPECT_EQ(ContractScore(c.contract, c.d), c.score) << Describe(c.contract, c.d);
}

TEST(ContractScore, ImpossibleTrickCountsAndLevelsScoreZero) {
  struct Case { Contract contract; int d; };
  // 7NT with an overtrick would need 14 tricks, and 1C down eight would leave -1. Levels 0 and 8
  // score nothing whatever d is.
  const Case cases[] = {{Make(7, kNoTrump), 1},  {Make(1, kClubs), 7},  {Make(1, kClubs), -8},
                        {Make(0, kClubs), 0},    {Make(8, kSpades), 0}, {Make(0, kNoTrump), -1}};
  for (const Case& c : cases)
    EXPECT_EQ(ContractScore(c.contract, c.d), 0) << Describe(c.contract, c.d);
  EXPECT_EQ(ContractScore(Make(1, kClubs), 6), 190);    // 13 tricks is still possible
  EXPECT_EQ(ContractScore(Make(1, kClubs), -7), -350);  // and so is none
}

TEST(ContractScore, PartsOfTheScore) {
  // 4 * 30 * 4 = 480 for the tricks, 500 + 100 for game and for making it redoubled, and 400 for
  // each vulnerable overtrick.
  const Contract fourSpadesRedoubledVul = Make(4, kSpades, true, false, true);
  EXPECT_EQ(TrickScore(fourSpadesRedoubledVul), 480);
  EXPECT_EQ(MadeBonus(fourSpadesRedoubledVul), 600);
  EXPECT_EQ(OvertrickScore(fourSpadesRedoubledVul, 2), 800);
  EXPECT_EQ(SlamBonus(fourSpadesRedoubledVul), 0);
  EXPECT_EQ(TrickScore(Make(3, kNoTrump, false, true)), 200);
  EXPECT_EQ(MadeBonus(Make(1, kNoTrump, false, true)), 100);  // 80 doubled: part score
  EXPECT_EQ(MadeBonus(Make(2, kNoTrump, false, true)), 350);  // doubled into game
  EXPECT_EQ(OvertrickScore(Make(3, kNoTrump), 3), 90);
  EXPECT_EQ(SlamBonus(Make(6, kClubs)), 500);
  EXPECT_EQ(SlamBonus(Make(6, kClubs, true)), 750);
  EXPECT_EQ(SlamBonus(Make(7, kClubs)), 1000);
  EXPECT_EQ(SlamBonus(Make(7, kClubs, true)), 1500);
  // The penalty takes d with its minus sign and returns a negative score.
  EXPECT_EQ(UndertrickPenalty(Make(2, kClubs, true), -3), -300);
}

TEST(Imps, ScaleIncludingNegativeDifferences) {
  struct Case { int difference; int imps; };
  // Pairs such as 19 and 20, 49 and 50, 429 and 430 sit on both sides of a step. Negative
  // differences mirror positive ones, and from 4000 on the result stays at 24.
  const Case cases[] = {{0, 0},    {19, 0},    {20, 1},     {49, 1},    {50, 2},
                        {430, 10}, {429, 9},   {4000, 24},  {5000, 24}, {3999, 23},
                        {-50, -2}, {-19, 0},   {-20, -1},   {-4000, -24}, {-32000, -24},
                        {750, 13}, {1430, 16}, {32767, 24}};
  for (const Case& c : cases) EXPECT_EQ(Imps(c.difference), c.imps) << c.difference;
}

TEST(ContractTexts, ScreenTextUsesSuitGlyphsAndFileTextLetters) {
  struct Case { Contract contract; std::string screen; std::string file; };
  const Case cases[] = {
      {Make(3, kNoTrump, true, true), "3NT X vul", "3N X vul"},
      {Make(4, kSpades), std::string("4") + '\x06', "4S"},
      {Make(1, kClubs), std::string("1") + '\x05', "1C"},
      {Make(2, kDiamonds, false, false, true), std::string("2") + '\x04' + " XX", "2D XX"},
      {Make(6, kHearts, true), std::string("6") + '\x03' + " vul", "6H vul"},
      {Make(7, kHearts, true, false, true), std::string("7") + '\x03' + " XX vul", "7H XX vul"},
  };
  for (const Case& c : cases) {
    // The file text labels the failure because the screen text holds control characters as suit
    // glyphs.
    EXPECT_EQ(ContractText(c.contract), c.screen) << c.file;
    EXPECT_EQ(ContractFileText(c.contract), c.file);
  }
}

}  // namespace
