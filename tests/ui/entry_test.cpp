/*
 * Drives the hand, number, contract and yes/no dialogs with scripted keys, then checks the key
 * code returned, the values changed through references and the text left on the screen. A test
 * queues its keys before it calls a dialog, because the call does not come back until a key ends
 * it. When the queue runs dry the wait for a key throws std::runtime_error, and several tests use
 * that to stop inside a dialog and read the screen as it stands. Rows are counted on the whole
 * screen, while the cursor position is relative to the current window.
 */
#include "ui/entry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "cards/cards.h"
#include "scoring/contract.h"
#include "test_support.h"
#include "ui/keys.h"

namespace {

// The raw control byte as a terminal sends it. Tests queue it and expect the dialog to answer with
// kKeyCtrlK.
constexpr char kCtrlK = '\x0b';

// Dialogs write at the cursor; the tests give them the entry area, as the
// analysis loop does, so that row 4 of the screen is their first row.
class EntryTest : public ConsoleTest {
 protected:
  // The base SetUp has to run first, since it prepares the console on which the window is then
  // set.
  void SetUp() override {
    ConsoleTest::SetUp();
    // The window begins at screen column 2, so text written at its first column has one blank
    // before it in the row text. That is why the expected rows below start with a space.
    con::Window(2, 4, 40, 14);
  }
  // For keys that are given by code, such as arrows and Esc; plain text goes through QueueText
  // instead.
  void QueueKeys(std::initializer_list<int> codes) {
    for (int code : codes) keys().QueueKey(code);
  }
};

// ---------------------------------------------------------------------------
// EditHolding

TEST_F(EntryTest, EditHoldingTakesCardsInRankOrderAndRefusesWhatItMust) {
  // A table of single hands: start is the hand before the first key, taken is what the other hand
  // holds, and result is the key that ended the edit. Taken cards matter even without typing:
  // "AKQ" against a taken "K" is "AQ" as soon as Enter is pressed.
  struct Case {
    const char* name;
    const char* start;
    const char* taken;
    std::vector<int> keys;
    const char* expected;
    int result;
  };
  const std::vector<Case> cases = {
      {"ranks go in order", "", "", {'5', 'K', '2', 'T', kKeyEnter}, "KT52", kKeyEnter},
      {"a card typed twice counts once", "", "", {'Q', 'Q', 'q', kKeyEnter}, "Q", kKeyEnter},
      {"lower case is taken as upper case", "", "", {'a', 't', 'j', kKeyEnter}, "AJT", kKeyEnter},
      {"a taken card is refused", "", "AQ", {'A', 'K', 'Q', kKeyEnter}, "K", kKeyEnter},
      {"taken cards leave the hand at once", "AKQ", "K", {kKeyEnter}, "AQ", kKeyEnter},
      {"tenth card ignored", "", "",
       {'A', 'K', 'Q', 'J', 'T', '9', '8', '7', '6', '5', kKeyEnter}, "AKQJT9876", kKeyEnter},
      {"keys that are no card are ignored", "K", "",
       {'-', '1', 'Z', '0', kKeyUp, kKeyLeft, kKeyRight, kKeyDown, 0xE9, kKeyEnter}, "K",
       kKeyEnter},
      {"1 then 0 is the ten", "K", "", {'1', '0', '9', '1', '1', '0', kKeyEnter}, "KT9",
       kKeyEnter},
      {"a 1 that no 0 follows is dropped", "", "", {'1', 'Q', '0', '1', kKeyEnter}, "Q",
       kKeyEnter},
      {"the ten typed as 10 is refused when the other hand holds it", "", "T",
       {'1', '0', kKeyEnter}, "", kKeyEnter},
      {"backspace drops the lowest card", "AK3", "", {kKeyBackspace, kKeyEnter}, "AK", kKeyEnter},
      {"backspace on an empty hand", "", "", {kKeyBackspace, 'J', kKeyEnter}, "J", kKeyEnter},
      {"Ctrl+K ends the hand", "A", "", {'2', kCtrlK}, "A2", kKeyCtrlK},
      {"Esc empties the hand and stays", "AK3", "", {kKeyEsc, 'Q', kKeyEnter}, "Q", kKeyEnter},
      {"Esc on an empty hand ends", "", "", {kKeyEsc}, "", kKeyEsc},
      {"Esc twice on a full hand ends empty", "AK", "", {kKeyEsc, kKeyEsc}, "", kKeyEsc},
      {"x is the lowest card not held", "2", "", {'x', 'X', kKeyEnter}, "432", kKeyEnter},
      {"x skips the other hand's cards", "3", "42", {'x', kKeyEnter}, "53", kKeyEnter},
      {"x reaches the ace when all below are taken", "432", "KQJT98765", {'x', kKeyEnter},
       "A432", kKeyEnter},
      {"x does nothing when every card is taken", "5432", "AKQJT9876", {'x', 'x', kKeyEnter},
       "5432", kKeyEnter},
      {"x on a nine-card hand is refused", "AKQJT9876", "", {'x', kKeyEnter}, "AKQJT9876",
       kKeyEnter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one console, so the screen is cleared and the cursor put back at the top of
    // the entry area before the next prompt.
    con::ClrScr();
    for (int k : c.keys) keys().QueueKey(k);
    Holding holding = c.start;
    // The caller writes the prompt and EditHolding draws the cards from wherever the cursor then
    // is.
    con::Write("North: ");
    EXPECT_EQ(EditHolding(holding, c.taken), c.result);
    EXPECT_EQ(holding, c.expected);
    // The screen shows exactly the hand, from column 8 of the entry row, with
    // every erased card blank again.
    const std::string shown = std::string(" North: ") + c.expected;
    // 17 columns are the leading blank, the seven characters of "North: " and room for nine cards,
    // the largest hand in the table. For "KT52" the text takes 12 columns and the other 5 must be
    // blank, which would catch a card left behind by backspace or Esc.
    EXPECT_EQ(con::RowText(4).substr(0, 17), shown + std::string(17 - shown.size(), ' '));
    // The ending key must be the last one read: a dialog that stopped early would leave keys
    // behind for the next case.
    EXPECT_EQ(keys().Pending(), 0u);
  }
}

// Callers rely on the cursor to place the next prompt, so Enter must move it to the start of the
// next line and Esc must leave it in place.
TEST_F(EntryTest, EditHoldingEndsTheLineOnlyWhenConfirmed) {
  Holding holding;
  keys().QueueText("K2\r");
  con::Write("North: ");
  EditHolding(holding, "");
  EXPECT_EQ(con::WhereX(), 1);
  EXPECT_EQ(con::WhereY(), 2);

  con::ClrScr();
  // The hand still holds "K2" from the first half, so the K changes nothing, the first Esc empties
  // the hand and the second one leaves. The cursor is then back at column 8, right after the seven
  // characters of the prompt.
  keys().QueueText("K\x1b\x1b");
  con::Write("South: ");
  EditHolding(holding, "");
  EXPECT_EQ(con::WhereX(), 8);
  EXPECT_EQ(con::WhereY(), 1);
}

// ---------------------------------------------------------------------------
// EnterCombination

TEST_F(EntryTest, CombinationConfirmedWithEnterClearsKnownCounts) {
  // Both hands start filled, so typing adds to them: North's Q joins K, 2 and A to give "AKQ2".
  Holding north = "Q", south = "J";  // from the previous combination
  // Nonzero counts on purpose, so that the zeros expected below prove that Enter cleared them.
  std::uint8_t west = 4, east = 7;
  keys().QueueText("K2a\rT98\r");
  EXPECT_TRUE(EnterCombination(north, south, west, east));
  EXPECT_EQ(north, "AKQ2");
  EXPECT_EQ(south, "JT98");
  EXPECT_EQ(west, 0);
  EXPECT_EQ(east, 0);
  EXPECT_EQ(Row(4), " North: AKQ2");
  EXPECT_EQ(Row(5), " South: JT98");
  EXPECT_EQ(Row(22), "         enter cards [AKQJT98765432 x]");
  EXPECT_EQ(Row(23), "         \"Enter\" confirms, \"Ctrl+K\" known cards, \"Ctrl+L\" conditions");
  // The entry area stays the current window, the cursor below the last line.
  EXPECT_EQ(con::WindowLeft(), 2);
  // A dialog called next writes into the current window, so the bounds are checked and not just
  // the text.
  EXPECT_EQ(con::WindowTop(), 4);
  EXPECT_EQ(con::WindowRight(), 40);
  EXPECT_EQ(con::WindowBottom(), 14);
  EXPECT_EQ(con::WhereY(), 3);
}

TEST_F(EntryTest, CardOfNorthIsRefusedForSouth) {
  Holding north, south;
  std::uint8_t west = 0, east = 0;
  // South's A is dropped without ending the hand, and J and 2 are still taken after it.
  keys().QueueText("AKQ\rAJ2\r");
  EXPECT_TRUE(EnterCombination(north, south, west, east));
  EXPECT_EQ(north, "AKQ");
  EXPECT_EQ(south, "J2");
}

// Sizes at the two limits: refused combinations show their message and wait
// for Enter; the test reads the screen when that wait runs out of keys.
TEST_F(EntryTest, PartnershipSizeLimits) {
  // The cases sit on both sides of each limit: 4 cards are refused and 5 accepted, 12 are accepted
  // and 13 refused, since 13 would leave the defenders none.
  struct Case {
    const char* north;
    const char* south;
    const char* refusal;  // null when accepted
  };
  const Case cases[] = {{"AK", "QJ", "N/S need at least 5 cards in suit"},
                        {"AKQ", "J2", nullptr},
                        {"AKQJT9", "876543", nullptr},
                        {"AKQJT98", "765432", "Defenders need at least one card"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.north) + " / " + c.south);
    // Reset also drops the window made in SetUp, so the rows checked below show that
    // EnterCombination sets up the entry area by itself.
    con::Reset();
    Holding north, south;
    std::uint8_t west = 0, east = 0;
    keys().QueueText(std::string(c.north) + "\r" + c.south + "\r");
    if (c.refusal == nullptr) {
      EXPECT_TRUE(EnterCombination(north, south, west, east));
      continue;
    }
    // Neither letter ends the refusal, so the queue runs out there and the exception leaves the
    // message on the screen to be read.
    keys().QueueText("ok");
    EXPECT_THROW(EnterCombination(north, south, west, east), std::runtime_error);
    EXPECT_EQ(Row(6), "");
    EXPECT_EQ(Row(7), std::string(" ") + c.refusal);
    EXPECT_EQ(Row(8), " Press \"Enter\"");  // what is typed is not echoed
  }
}

// Keys that the refusal does not use leave the screen as it is: a long run of
// them used to wrap and scroll the hands off the entry area.
TEST_F(EntryTest, RefusalIgnoresEveryKeyButEnterAndEsc) {
  Holding north, south;
  std::uint8_t west = 0, east = 0;
  keys().QueueText("AK\rQJ\r");
  // The area is 39 columns wide and 11 rows high. 400 echoed letters would fill more than ten
  // rows, so from the refusal on row 8 they would run past the bottom and scroll the hands away.
  keys().QueueText(std::string(400, 'k') + "\b\x0b");
  QueueKeys({kKeyUp, kKeyPgDn, kKeyF1});
  // These two would be cards if a hand were being edited, so they show that the refusal still has
  // the keyboard.
  keys().QueueText("AK");
  EXPECT_THROW(EnterCombination(north, south, west, east), std::runtime_error);
  EXPECT_EQ(Row(4), " North: AK");
  EXPECT_EQ(Row(5), " South: QJ");
  EXPECT_EQ(Row(7), " N/S need at least 5 cards in suit");
  EXPECT_EQ(Row(8), " Press \"Enter\"");
  for (int row = 9; row <= 14; ++row) EXPECT_EQ(Row(row), "") << row;
  EXPECT_EQ(north, "AK");  // the refusal is still waiting: nothing reached the hands
  EXPECT_EQ(south, "QJ");
}

// Covers the way back from a refusal, where both hands keep their cards and a card can change
// sides.
TEST_F(EntryTest, AfterRefusalNorthGetsACardSouthHeldAndSouthLosesIt) {
  // Enter or Esc leaves the refusal for the hands. 4 cards are refused; the
  // typed text is ignored; then North takes the queen that South held, and
  // South goes on without it.
  for (int leave : {kKeyEnter, kKeyEsc}) {
    SCOPED_TRACE(leave);
    con::Reset();
    Holding north, south;
    std::uint8_t west = 0, east = 0;
    keys().QueueText("AK\rQJ\rwhatever");
    keys().QueueKey(leave);
    // North goes from "AK" to "AKQ", which takes the queen out of South's "QJ". South then adds 3
    // and 2 to the J, and the 6 cards pass the lower limit.
    keys().QueueText("Q\r32\r");
    EXPECT_TRUE(EnterCombination(north, south, west, east));
    EXPECT_EQ(north, "AKQ");
    EXPECT_EQ(south, "J32");
    EXPECT_EQ(Row(4), " North: AKQ");
    EXPECT_EQ(Row(5), " South: J32");
    EXPECT_EQ(Row(6), "");  // the refusal was cleared with the area
  }
}

TEST_F(EntryTest, EscOnEmptySouthGoesBackToNorthWithHoldingsKept) {
  Holding north, south;
  std::uint8_t west = 0, east = 0;
  keys().QueueText("AK3\rQ");
  keys().QueueKey(kKeyEsc);  // empties South
  keys().QueueKey(kKeyEsc);  // leaves South
  keys().QueueText("\r");    // North confirmed as it was
  // After North is confirmed again, South waits for a key that is not there. The exception
  // therefore shows that the second Esc led back to North and did not end the entry.
  EXPECT_THROW(EnterCombination(north, south, west, east), std::runtime_error);
  EXPECT_EQ(north, "AK3");
  EXPECT_EQ(south, "");
  EXPECT_EQ(Row(4), " North: AK3");
  EXPECT_EQ(Row(5), " South:");
}

// The first Esc empties "AK" and the second, on an empty hand, ends the entry with false. The
// counts passed in must survive this, unlike after Enter, which clears them.
TEST_F(EntryTest, EscInNorthEmptiesItThenLeaves) {
  Holding north = "AK", south = "QJ9";
  std::uint8_t west = 2, east = 3;
  QueueKeys({kKeyEsc, kKeyEsc});
  EXPECT_FALSE(EnterCombination(north, south, west, east));
  EXPECT_EQ(north, "");
  EXPECT_EQ(west, 2);
  EXPECT_EQ(east, 3);
}

// Ctrl+K in place of Enter on South leads on to the two counts, West first, where East's upper
// limit depends on the hands and on West's count.
TEST_F(EntryTest, CtrlKAsksForKnownCountsWithTheEastLimit) {
  Holding north, south;
  std::uint8_t west = 0, east = 0;
  keys().QueueText("AKQJ\rT987\x0b");
  // More presses than the 13 steps West can take, so the stop at the top is tested too; the 12 for
  // East likewise go past its 8.
  for (int i = 0; i < 15; ++i) keys().QueueKey(kKeyRight);
  keys().QueueText("\r");
  for (int i = 0; i < 12; ++i) keys().QueueKey(kKeyUp);
  keys().QueueText("\r");
  EXPECT_TRUE(EnterCombination(north, south, west, east));
  EXPECT_EQ(west, 13);
  // 8 North-South cards leave 5 for the defenders; East keeps 5 places.
  EXPECT_EQ(east, 8);
  EXPECT_EQ(Row(6), " Known Cards West: 13");
  EXPECT_EQ(Row(7), " Known Cards East:  8");
  EXPECT_EQ(Row(22), "         choose number of known cards");
}

TEST_F(EntryTest, EscInKnownCountStartsTheEntryAgain) {
  Holding north, south;
  std::uint8_t west = 0, east = 0;
  // The literal is split because a hex escape takes in every hex digit after it: "\x0b4" would be
  // one escape and not Ctrl+K followed by a 4.
  keys().QueueText("AKQ\rJT\x0b" "4");
  keys().QueueKey(kKeyEsc);
  keys().QueueText("\r\r");  // both hands confirmed again, with Enter this time
  EXPECT_TRUE(EnterCombination(north, south, west, east));
  EXPECT_EQ(north, "AKQ");
  EXPECT_EQ(south, "JT");
  // The 4 typed before Esc must not stay behind: the second round ends with Enter, which means no
  // known cards.
  EXPECT_EQ(west, 0);
}

// Long random key streams: whatever is typed, every return leaves proper
// hands, and nothing is drawn outside the entry area and the message area.
TEST_F(EntryTest, RandomKeyStreamsKeepHoldingsValidAndDrawingInPlace) {
  // Differs from the attribute set before the dialogs run, so a cell drawn over with the very same
  // character is still noticed.
  const std::uint8_t kMarkAttr = 0x5E;
  // The places where drawing is allowed, in screen columns and rows: the entry window and the
  // message lines near the bottom.
  auto inEntryOrMessageArea = [](int col, int row) {
    return (col >= 2 && col <= 40 && row >= 4 && row <= 14) ||
           (col >= 10 && col <= 70 && row >= 22 && row <= 24);
  };
  // Checks the form of a hand: within the size limit, known ranks, and strictly falling from left
  // to right. "KK" fails because no card is higher than itself.
  auto validHand = [](const Holding& h) {
    if (h.size() > kMaxEntryCards) return false;
    for (std::size_t i = 0; i < h.size(); ++i) {
      if (!CardIn(h[i], kRanks)) return false;
      if (i > 0 && !IsHigher(h[i - 1], h[i])) return false;  // also no card twice
    }
    return true;
  };
  // Keys the entry knows, weighted towards cards and line ends, plus noise.
  const std::vector<int> alphabet = {
      'A', 'K', 'Q', 'J', 'T', '9', '8', '7', '6', '5', '4', '3', '2', 'a', 'k', 't',
      'x', 'x', 'X', kKeyEnter, kKeyEnter, kKeyEnter, kKeyCtrlK, kKeyEsc, kKeyBackspace,
      kKeyUp, kKeyDown, kKeyLeft, kKeyRight, kKeyPgUp, kKeyF1, '0', '1', '-', ' '};

  // The fixed seed makes a failure repeatable. The engine's output is laid down by the C++
  // standard, and the plain remainders below, unlike the library's distributions, keep the keys
  // the same on every platform.
  std::mt19937 rng(20240611u);
  int accepted = 0, left = 0, withCounts = 0;
  for (int stream = 0; stream < 20; ++stream) {
    SCOPED_TRACE(stream);
    con::Reset();
    con::SetTextAttr(kMarkAttr);
    con::ClrScr();
    // Row 25 is left blank because writing its last column would scroll the screen. Even row 24 is
    // full to the edge, which at most moves the cursor on to row 25.
    for (int row = 1; row <= 24; ++row) {
      con::GotoXY(1, row);
      con::Write(std::string(80, '#'));
    }
    con::SetTextAttr(7);
    for (int i = 0; i < 5000; ++i) {
      const auto r = static_cast<std::uint32_t>(rng());
      // About one key in sixteen is noise from 1 to 255, never 0. The low bits make that choice
      // and the bits above the lowest eight pick the key, so the two do not depend on each other:
      // r = 256 gives remainder 0 and then key 1 + 1 = 2.
      keys().QueueKey(r % 16 == 0 ? static_cast<int>(1 + (r >> 8) % 255)
                                  : alphabet[(r >> 8) % alphabet.size()]);
    }
    // Hands and counts live for the whole stream, so a later entry starts from what the one before
    // it left.
    Holding north, south;
    std::uint8_t west = 0, east = 0;
    for (;;) {
      bool result = false;
      try {
        result = EnterCombination(north, south, west, east);
      } catch (const std::runtime_error&) {
        // The exception is the normal end of a stream. The hands are not checked here, because the
        // dialog was cut off in the middle.
        break;  // this stream is used up
      }
      ASSERT_TRUE(validHand(north)) << north;
      ASSERT_TRUE(validHand(south)) << south;
      // A card may be in one hand at most, also when the entry was left with Esc.
      for (char c : north) ASSERT_FALSE(CardIn(c, south)) << north << " / " << south;
      if (result) {
        ++accepted;
        const std::size_t total = north.size() + south.size();
        ASSERT_GE(total, kMinPartnershipCards) << north << " / " << south;
        ASSERT_LE(total, kMaxPartnershipCards) << north << " / " << south;
        ASSERT_LE(west, 13);
        ASSERT_LE(east, 13);
        // The defenders hold 26 cards, and 13 - total of them are in this suit, so at most 13 +
        // total can be known elsewhere. With 8 North-South cards and West at 13, East can have 8.
        ASSERT_LE(east, 13 - west + total);
        if (west != 0 || east != 0) ++withCounts;
      } else {
        ++left;
      }
    }
    for (int row = 1; row <= 25; ++row)
      for (int col = 1; col <= 80; ++col) {
        if (inEntryOrMessageArea(col, row)) continue;
        const con::Cell cell = con::CellAt(col, row);
        // Row 25 had no marks written, so it must still show the blank from ClrScr, in the marking
        // attribute.
        const char mark = row == 25 ? ' ' : '#';
        ASSERT_EQ(cell.ch, mark) << "column " << col << " row " << row;
        ASSERT_EQ(cell.attr, kMarkAttr) << "column " << col << " row " << row;
      }
  }
  // The streams reach every way out of the entry.
  EXPECT_GT(accepted, 100);
  EXPECT_GT(left, 10);
  EXPECT_GT(withCounts, 10);
}

// ---------------------------------------------------------------------------
// Number choosers

TEST_F(EntryTest, NumberChoosersClampAndRedrawInPlace) {
  // The tricks flag picks the chooser, since both follow the same rules for limits and arrows. The
  // row column also fixes the layout: numbers take two places, so 2 is shown as " 2".
  struct Case {
    const char* name;
    bool tricks;
    std::uint8_t start, low, high;
    std::vector<int> keys;
    std::uint8_t expected;
    int result;
    const char* row;
  };
  const std::vector<Case> cases = {
      {"typing 0 with low 2 shows 2", true, 5, 2, 9, {'0', kKeyEnter}, 2, kKeyEnter,
       " Tricks needed:  2"},
      {"down at 0 stays 0", false, 0, 0, 13, {kKeyDown, kKeyLeft, kKeyEnter}, 0, kKeyEnter,
       " Known:  0"},
      {"a digit above high shows high", false, 1, 0, 6, {'9', kKeyEnter}, 6, kKeyEnter,
       " Known:  6"},
      {"arrows stop at high", true, 12, 3, 13, {kKeyRight, kKeyUp, kKeyUp, kKeyEnter}, 13,
       kKeyEnter, " Tricks needed: 13"},
      {"arrows go above nine", false, 9, 0, 13, {kKeyUp, kKeyRight, kKeyEnter}, 11, kKeyEnter,
       " Known: 11"},
      {"from 10 back to a digit", false, 10, 0, 13, {kKeyDown, '3', kKeyEnter}, 3, kKeyEnter,
       " Known:  3"},
      {"a start above high is clamped", true, 12, 0, 8, {kKeyEnter}, 8, kKeyEnter,
       " Tricks needed:  8"},
      {"other keys change nothing", false, 4, 0, 13, {'x', kKeyPgDn, kKeyEnter}, 4, kKeyEnter,
       " Known:  4"},
      {"Esc keeps the shown value", true, 3, 1, 9, {kKeyRight, kKeyEsc}, 4, kKeyEsc,
       " Tricks needed:  4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    con::ClrScr();
    for (int k : c.keys) keys().QueueKey(k);
    // The value is unsigned and eight bits wide, so a step down from 0 that was not stopped would
    // give 255.
    std::uint8_t value = c.start;
    const int result = c.tricks ? ChooseTricksNeeded(value, c.low, c.high)
                                : ChooseNumber("Known: ", value, c.low, c.high);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(value, c.expected);
    EXPECT_EQ(Row(4), c.row);
    // As with a hand, Enter moves to the next line and Esc stays on the same one.
    EXPECT_EQ(con::WhereY(), c.result == kKeyEnter ? 2 : 1);
    EXPECT_EQ(Row(22), c.tricks ? "         choose tricks needed from suit for contract"
                                : "         choose number of known cards");
    EXPECT_EQ(Row(23), "         with arrows right and left. Press \"Enter\" to confirm");
  }
}

// Two digits typed in quick succession are one number; a pause between them,
// or any other key, makes the second a digit of its own again.
TEST_F(EntryTest, NumberChoosersJoinTwoQuickDigits) {
  // One key and the time that passes before it arrives, in milliseconds.
  struct Key {
    int code;
    int msAfterPrevious;
  };
  struct Case {
    const char* name;
    bool tricks;
    std::uint8_t low, high;
    std::vector<Key> keys;
    std::uint8_t expected;
  };
  // The gap of 1000 in the cases still joins two digits and kSlow does not, so the limit lies from
  // 1000 up to below 1500.
  constexpr int kQuick = 150, kSlow = 1500;
  // Joining works on the digits typed, and the range is applied afterwards. With low 2, a typed 0
  // shows 2, and a quick 5 then makes 05, which is 5; joining the shown 2 would make 25 and end at
  // 13. A pair is closed once complete, so 1, 2, 3 goes from 12 to 3.
  const std::vector<Case> cases = {
      {"1 then 0 is 10", false, 0, 13, {{'1', kSlow}, {'0', kQuick}}, 10},
      {"1 then 3 at once is 13", false, 0, 13, {{'1', kSlow}, {'3', 0}}, 13},
      {"just within the second", false, 0, 13, {{'1', kSlow}, {'2', 1000}}, 12},
      {"after a pause the second digit stands alone", false, 0, 13, {{'1', kSlow}, {'0', kSlow}},
       0},
      {"a number above high shows high", false, 0, 8, {{'1', kSlow}, {'2', kQuick}}, 8},
      {"a third quick digit starts a new number", false, 0, 13,
       {{'1', kSlow}, {'2', kQuick}, {'3', kQuick}}, 3},
      {"... which a fourth joins", false, 0, 13,
       {{'1', kSlow}, {'2', kQuick}, {'1', kQuick}, {'1', kQuick}}, 11},
      {"an arrow in between parts the digits", false, 0, 13,
       {{'1', kSlow}, {kKeyRight, kQuick}, {'1', kQuick}}, 1},
      {"the first digit as typed, not as shown", true, 2, 13, {{'0', kSlow}, {'5', kQuick}}, 5},
      {"the tricks chooser too", true, 0, 13, {{'1', kSlow}, {'1', kQuick}}, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    con::ClrScr();
    for (const Key& k : c.keys) keys().QueueKey(k.code, k.msAfterPrevious);
    // Enter comes quickly after the last digit, which shows that a digit still open to a second
    // one is confirmed as it is.
    keys().QueueKey(kKeyEnter, kQuick);
    // No case expects 4, so a chooser that ignored its keys could not pass.
    std::uint8_t value = 4;
    const int result = c.tricks ? ChooseTricksNeeded(value, c.low, c.high)
                                : ChooseNumber("Known: ", value, c.low, c.high);
    EXPECT_EQ(result, kKeyEnter);
    EXPECT_EQ(value, c.expected);
    const std::string shown = (c.expected < 10 ? " " : "") + std::to_string(c.expected);
    EXPECT_EQ(Row(4), std::string(c.tricks ? " Tricks needed: " : " Known: ") + shown);
  }
}

// A card the other hand holds is refused with a word in the message area,
// which gives the hint back at the next key.
TEST_F(EntryTest, CardOfTheOtherHandIsRefusedWithANotice) {
  const std::string hint = "         enter cards [AKQJT98765432 x]";
  Holding north, south;
  std::uint8_t west = 0, east = 0;
  keys().QueueText("AKQ\rK");
  // South is waiting for its next key when the queue ends, so the notice has not yet been replaced
  // by the hint.
  EXPECT_THROW(EnterCombination(north, south, west, east), std::runtime_error);
  EXPECT_EQ(Row(22), "         the other hand holds the K");
  EXPECT_EQ(Row(23), "         \"Enter\" confirms, \"Ctrl+K\" known cards, \"Ctrl+L\" conditions");
  EXPECT_EQ(Row(5), " South:");

  // "x" finds no free card here, which is no card typed: no notice.
  con::Window(2, 4, 40, 14);
  // From here EditHolding is called directly, so the test itself provides the window and the hint
  // that EnterCombination would have set.
  con::ClrScr();
  ShowMessage("enter cards [AKQJT98765432 x]", "");
  Holding small = "5432";
  // The two hands hold all 13 cards between them, so "x" has nothing to pick.
  keys().QueueText("x\r");
  EXPECT_EQ(EditHolding(small, "AKQJT9876"), kKeyEnter);
  EXPECT_EQ(small, "5432");
  EXPECT_EQ(Row(22), hint);

  // The ten typed as 1 and 0 is refused as well.
  con::ClrScr();
  Holding mine;
  keys().QueueText("10");
  // The 1 alone gives no notice; it is the 0 that completes the ten, and the queue ends right
  // after the refusal.
  EXPECT_THROW(EditHolding(mine, "T"), std::runtime_error);
  EXPECT_EQ(Row(22), "         the other hand holds the T");
  keys().QueueText("10J\r");
  EXPECT_EQ(EditHolding(mine, "T"), kKeyEnter);
  EXPECT_EQ(mine, "J");
  EXPECT_EQ(Row(22), hint);  // the J brought the hint back
  EXPECT_EQ(Row(22), hint);  // the J brought the hint back
}

// ---------------------------------------------------------------------------
// Contract, doubled, yes/no

std::string ContractShown(int level, int denomination) {
  std::string text = " Contract: ";
  text += static_cast<char>('0' + level);
  if (denomination == 4)
    text += "NT";
  else
    text += SuitSymbol[denomination];
  return text;
}

// Level and denomination act like one number with five steps to a level: up from 1NT (1, 4) is 2
// clubs (2, 0), and down from 5 clubs is 4NT. A digit or a letter changes just its own half.
TEST_F(EntryTest, ContractChooserWalksBiddingOrderAndStopsAtTheEnds) {
  struct Case {
    const char* name;
    std::uint8_t level;
    std::int8_t denomination;
    std::vector<int> keys;
    std::uint8_t expectedLevel;
    std::int8_t expectedDenomination;
    int result;
  };
  const std::vector<Case> cases = {
      {"up at 7NT stays", 7, 4, {kKeyUp, kKeyRight, kKeyEnter}, 7, 4, kKeyEnter},
      {"down at 1 club stays", 1, 0, {kKeyDown, kKeyLeft, kKeyEnter}, 1, 0, kKeyEnter},
      {"4 then S is 4 spades", 1, 0, {'4', 'S', kKeyEnter}, 4, 3, kKeyEnter},
      {"letters in lower case", 2, 0, {'h', kKeyEnter}, 2, 2, kKeyEnter},
      {"n is no trumps", 3, 1, {'n', kKeyEnter}, 3, 4, kKeyEnter},
      {"up from NT goes to clubs a level higher", 1, 4, {kKeyRight, kKeyEnter}, 2, 0, kKeyEnter},
      {"down from clubs goes to NT a level lower", 5, 0, {kKeyDown, kKeyEnter}, 4, 4, kKeyEnter},
      {"8, 0 and other letters change nothing", 3, 2, {'8', '0', 'X', kKeyEnter}, 3, 2,
       kKeyEnter},
      {"Esc keeps the change", 1, 0, {'6', 'D', kKeyEsc}, 6, 1, kKeyEsc},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    con::ClrScr();
    for (int k : c.keys) keys().QueueKey(k);
    std::uint8_t level = c.level;
    std::int8_t denomination = c.denomination;
    EXPECT_EQ(ChooseContract(level, denomination), c.result);
    EXPECT_EQ(level, c.expectedLevel);
    EXPECT_EQ(denomination, c.expectedDenomination);
    EXPECT_EQ(Row(4), ContractShown(level, denomination));
    EXPECT_EQ(Row(22), "         choose contract with arrows up and down");
  }
}

TEST_F(EntryTest, ContractArrowsVisitAllThirtyFiveContracts) {
  std::uint8_t level = 1;
  std::int8_t denomination = 0;
  // 34 steps lead from 1 club to 7NT; the 6 presses left over must have no effect.
  for (int i = 0; i < 40; ++i) keys().QueueKey(kKeyUp);
  keys().QueueKey(kKeyEnter);
  ChooseContract(level, denomination);
  EXPECT_EQ(level, 7);
  EXPECT_EQ(denomination, 4);

  con::ClrScr();
  // Starts from the 7NT reached above. 34 steps are just enough to get down to 1 club, so a single
  // press without effect would end above it.
  for (int i = 0; i < 34; ++i) keys().QueueKey(kKeyDown);
  keys().QueueKey(kKeyEnter);
  ChooseContract(level, denomination);
  EXPECT_EQ(level, 1);
  EXPECT_EQ(denomination, 0);
}

// The two flags stand for three states: No with both false, Doubled with the first alone, and
// Redoubled with both true. Redoubled without doubled can be passed in, but comes back with both
// set, even if Enter is the first key.
TEST_F(EntryTest, DoubledChooser) {
  struct Case {
    const char* name;
    bool doubled, redoubled;
    std::vector<int> keys;
    bool expectedDoubled, expectedRedoubled;
    const char* shown;
    int result;
  };
  const std::vector<Case> cases = {
      {"redoubled alone shows Redoubled and sets doubled", false, true, {kKeyEnter}, true, true,
       "Redoubled", kKeyEnter},
      {"right climbs and stops", false, false, {kKeyRight, kKeyUp, kKeyRight, kKeyEnter}, true,
       true, "Redoubled", kKeyEnter},
      {"left from redoubled to doubled", true, true, {kKeyLeft, kKeyEnter}, true, false,
       "Doubled", kKeyEnter},
      {"down to no", true, true, {kKeyDown, kKeyDown, kKeyDown, kKeyEnter}, false, false, "No",
       kKeyEnter},
      {"letters", false, false, {'r', 'd', 'n', 'D', kKeyEnter}, true, false, "Doubled",
       kKeyEnter},
      {"R sets both", false, false, {'R', kKeyEnter}, true, true, "Redoubled", kKeyEnter},
      {"Esc keeps the change", false, false, {'r', 'Q', kKeyEsc}, true, true, "Redoubled",
       kKeyEsc},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    con::ClrScr();
    for (int k : c.keys) keys().QueueKey(k);
    bool doubled = c.doubled, redoubled = c.redoubled;
    EXPECT_EQ(ChooseDoubled(doubled, redoubled), c.result);
    EXPECT_EQ(doubled, c.expectedDoubled);
    EXPECT_EQ(redoubled, c.expectedRedoubled);
    // The old word is erased, not overwritten: no letters of it remain.
    EXPECT_EQ(Row(4), std::string(" Doubled: ") + c.shown);
    EXPECT_EQ(Row(22), "         choose No/Doubled/Redoubled with arrows right and left");
  }
}

// Letters have no meaning of their own here, not even y and n: from No, the keys n, right and y
// flip to Yes, No and Yes. Enter and Esc end the choice without a flip, and both keep what is
// shown.
TEST_F(EntryTest, YesNoFlipsOnAnyKeyAndEscKeepsTheShownValue) {
  struct Case {
    bool start;
    std::vector<int> keys;
    bool expected;
    int result;
  };
  const std::vector<Case> cases = {
      {false, {kKeyEnter}, false, kKeyEnter},
      {false, {' ', kKeyEnter}, true, kKeyEnter},
      {true, {'a', kKeyEnter}, false, kKeyEnter},
      {false, {'n', kKeyRight, 'y', kKeyEsc}, true, kKeyEsc},
      {true, {' ', ' ', kKeyEsc}, true, kKeyEsc},
  };
  for (const Case& c : cases) {
    con::ClrScr();
    for (int k : c.keys) keys().QueueKey(k);
    bool flag = c.start;
    EXPECT_EQ(ChooseYesNo("Vulnerable: ", flag), c.result);
    EXPECT_EQ(flag, c.expected);
    EXPECT_EQ(Row(4), std::string(" Vulnerable: ") + (c.expected ? "Yes" : "No"));
    EXPECT_EQ(Row(22), "         choose Yes/No with space bar");
  }
}

}  // namespace
