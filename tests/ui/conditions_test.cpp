/*
 * Drives the prompts for the conditions with scripted keys and checks the values they return and
 * the rows they leave on the screen. The single choosers come first, then EditConditions, which
 * asks six fields in turn, then EnterCombination, which reaches those fields through Ctrl+L after
 * the hands. Keys are queued before a call, and a call that wants more of them ends in a
 * runtime_error, which some tests use to stop at a message. Successive prompts take successive
 * rows until the window is cleared.
 */
#include "ui/conditions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "layouts/length_set.h"
#include "layouts/masks.h"
#include "test_support.h"
#include "ui/entry.h"
#include "ui/keys.h"

namespace {

constexpr char kCtrlL = '\x0c';
constexpr char kCtrlK = '\x0b';

// The dialog writes at the cursor of the entry area, as after the hands.
class ConditionsTest : public ConsoleTest {
 protected:
  // Columns 2 to 40 and rows 4 to 14 form the entry area. The first prompt therefore stands in row
  // 4, and the expected row texts begin with the blank of column 1.
  void SetUp() override {
    ConsoleTest::SetUp();
    con::Window(2, 4, 40, 14);
  }
  void Keys(std::initializer_list<int> codes) {
    for (int code : codes) keys().QueueKey(code);
  }
  // Text of a message row from column 10 on. The minimum keeps substr from throwing when the
  // trimmed row has fewer than nine characters; the result is then empty.
  static std::string Message(int row) {
    return Row(row).substr(std::min<std::size_t>(9, Row(row).size()));
  }
};

EntryLimits Entries(int north, int south, Seat start) {
  EntryLimits e;
  e.north = north;
  e.south = south;
  e.start = start;
  return e;
}

TEST(ConditionsSummaryTest, NamesEverythingSetAndNothingElse) {
  struct Case {
    const char* lengths;  // "" for any
    const char* west;
    const char* east;
    EntryLimits entries;
    const char* summary;
  };
  const Case cases[] = {
      {"", "", "", {}, ""},
      {"2-4", "", "K", Entries(0, 2, kSouth),
       "Conditions: West 2-4 cards, East has K; entries N 0, S 2, start S"},
      {"3", "", "", {}, "Conditions: West 3 cards"},
      {"1", "", "", {}, "Conditions: West 1 card"},
      {"1,3,5", "QJ", "", {}, "Conditions: West 1,3,5 cards, West has QJ"},
      {"odd", "", "", {}, "Conditions: West an odd number of cards"},
      {"even", "", "T9", {}, "Conditions: West an even number of cards, East has T9"},
      {"", "", "", Entries(kUnlimitedEntries, 1, kNone), "Conditions: entries S 1"},
      {"", "", "", Entries(kUnlimitedEntries, kUnlimitedEntries, kNorth), "Conditions: start N"},
      {"", "A", "", Entries(3, kUnlimitedEntries, kNone), "Conditions: West has A; entries N 3"},
  };
  for (const Case& c : cases) {
    LayoutConditions layouts;
    if (*c.lengths) {
      ASSERT_TRUE(ParseLengthSet(c.lengths, layouts.westLengths));
    }
    layouts.westHas = c.west;
    layouts.eastHas = c.east;
    EXPECT_EQ(ConditionsSummary(layouts, c.entries), c.summary);
  }
}

// Bit n of the set stands for length n: the digits 2, 3 and 4 give 0x1C, and a second 3 takes its
// bit out again, which leaves 0x14. Neighbouring lengths are shown as a range, so the even set
// with 1 added begins with 0-2.
TEST_F(ConditionsTest, LengthChooserTogglesDigitsStepsAndNamesTheSets) {
  struct Case {
    std::vector<int> keys;
    std::uint16_t lengths;
    const char* shown;
  };
  const std::vector<Case> cases = {
      {{'3', kKeyEnter}, 1u << 3, " West length: 3"},
      {{'2', '3', '4', kKeyEnter}, 0x1C, " West length: 2-4"},
      {{'2', '3', '4', '3', kKeyEnter}, 0x14, " West length: 2,4"},
      {{'3', '3', kKeyEnter}, kAnyWestLength, " West length: any"},  // nothing left: any
      {{'o', kKeyEnter}, kOddLengths, " West length: odd"},
      {{'E', '1', kKeyEnter}, kEvenLengths | 2u, " West length: 0-2,4,6,8,10,12"},
      {{'5', kKeyBackspace, kKeyEnter}, kAnyWestLength, " West length: any"},
      // Any, 0, 1, ..., 4 (four unknown cards), odd, even, and no further.
      {{kKeyRight, kKeyRight, kKeyEnter}, 1u << 1, " West length: 1"},
      {{kKeyRight, kKeyRight, kKeyRight, kKeyRight, kKeyRight, kKeyRight, kKeyRight, kKeyRight,
        kKeyRight, kKeyEnter},
       kEvenLengths,
       " West length: even"},
      {{kKeyLeft, kKeyUp, kKeyDown, kKeyEnter}, kAnyWestLength, " West length: any"},
      {{'Z', kKeyF1, '-', kKeyEnter}, kAnyWestLength, " West length: any"},
  };
  for (const Case& c : cases) {
    con::ClrScr();
    for (int key : c.keys) keys().QueueKey(key);
    std::uint16_t lengths = kAnyWestLength;
    // The 4 is the number of unknown cards. It ends the single lengths that the arrows step
    // through, while the even set still reaches 12.
    EXPECT_EQ(ChooseLengths(lengths, 4), kKeyEnter);
    EXPECT_EQ(lengths, c.lengths) << c.shown;
    EXPECT_EQ(Row(4), c.shown);
  }
  EXPECT_EQ(Message(22), "choose West's lengths: a digit adds or removes that length");
}

TEST_F(ConditionsTest, PlacedCardsRefuseWhatTheHandsHoldOrTheOtherDefenderHas) {
  Holding placed = "Q";
  // The small k counts as the K and is put before the Q. The A is refused and no key follows, so
  // the call throws with the refusal still on the screen. The K is in the holding although Enter
  // was never pressed.
  keys().QueueText("kA");
  // The refusal stands in the message area until the next key.
  EXPECT_THROW(EditPlacedCards(kWest, placed, "J", "AT9", "8765"), std::runtime_error);
  EXPECT_EQ(Message(22), "North holds the A: it cannot be placed");
  EXPECT_EQ(placed, "KQ");

  struct Case {
    const char* start;
    const char* keys;
    const char* placed;
    const char* refusal;
  };
  // A refusal does not use up the next key: after the refused 8 the q is placed. In 2K2 the second
  // 2 adds nothing, and the backspace then takes the last card off K2.
  const Case cases[] = {
      {"", "j\r", "", "the J is placed with East already"},
      {"", "8q\r", "Q", "South holds the 8: it cannot be placed"},
      {"", "2K2\b\r", "K", ""},
      {"AKQ", "\r", "KQ", ""},  // North's ace leaves silently
  };
  for (const Case& c : cases) {
    con::ClrScr();
    Holding cards = c.start;
    keys().QueueText(c.keys);
    EXPECT_EQ(EditPlacedCards(kWest, cards, "J", "AT9", "8765"), kKeyEnter);
    EXPECT_EQ(cards, c.placed) << c.keys;
    EXPECT_EQ(Row(4), std::string(" West has:") + (*c.placed ? " " : "") + c.placed);
  }
}

TEST_F(ConditionsTest, EntryAndStartChoosers) {
  struct Case {
    std::vector<int> keys;
    int entries;
    const char* shown;
  };
  // The values run from 0 to 9 and then to unlimited, with no wrap at either end: left from
  // unlimited gives 9, and left from 0 stays at 0.
  const std::vector<Case> cases = {
      {{kKeyEnter}, kUnlimitedEntries, " Entries North: unlimited"},
      {{kKeyLeft, kKeyEnter}, 9, " Entries North: 9"},
      {{'2', kKeyRight, kKeyEnter}, 3, " Entries North: 3"},
      {{'0', kKeyLeft, kKeyEnter}, 0, " Entries North: 0"},
      {{'9', kKeyUp, kKeyUp, kKeyEnter}, kUnlimitedEntries, " Entries North: unlimited"},
      {{'4', 'u', kKeyEnter}, kUnlimitedEntries, " Entries North: unlimited"},
  };
  for (const Case& c : cases) {
    con::ClrScr();
    for (int key : c.keys) keys().QueueKey(key);
    int entries = kUnlimitedEntries;
    EXPECT_EQ(ChooseEntries(kNorth, entries), kKeyEnter);
    EXPECT_EQ(entries, c.entries);
    EXPECT_EQ(Row(4), c.shown);
  }
  // The choices stand in the order either, North, South. Three steps right therefore stop at
  // South, and one step left from South gives North.
  const struct {
    std::vector<int> keys;
    Seat start;
    const char* shown;
  } starts[] = {
      {{kKeyEnter}, kNone, " Start in: either"},
      {{kKeyRight, kKeyEnter}, kNorth, " Start in: North"},
      {{kKeyRight, kKeyRight, kKeyRight, kKeyEnter}, kSouth, " Start in: South"},
      {{'s', kKeyLeft, kKeyEnter}, kNorth, " Start in: North"},
      {{'n', 'e', kKeyEnter}, kNone, " Start in: either"},
  };
  for (const auto& c : starts) {
    con::ClrScr();
    for (int key : c.keys) keys().QueueKey(key);
    Seat start = kNone;
    EXPECT_EQ(ChooseStart(start), kKeyEnter);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(Row(4), c.shown);
  }
}

TEST_F(ConditionsTest, HelpKeysShowTheKeysAndLeaveTheValueAndTheScreen) {
  std::uint16_t lengths = kAnyWestLength;
  // The help window waits for a key of its own, which changes nothing.
  Keys({'3', kKeyF1, '5', '?', 'o', kKeyEnter});
  EXPECT_EQ(ChooseLengths(lengths, 4), kKeyEnter);
  EXPECT_EQ(lengths, 1u << 3);
  EXPECT_EQ(Row(4), " West length: 3");
  Holding placed;
  Keys({'K', kKeyF1, 'Q', kKeyEnter});
  // The window is not cleared between the calls, so this field stands in row 5, below the first.
  EXPECT_EQ(EditPlacedCards(kEast, placed, "", "A2", "543"), kKeyEnter);
  EXPECT_EQ(placed, "K");
  EXPECT_EQ(Row(5), " East has: K");
  int entries = 2;
  // The first Enter closes the help window and the second accepts the value.
  Keys({kKeyF1, kKeyEnter, kKeyEnter});
  EXPECT_EQ(ChooseEntries(kSouth, entries), kKeyEnter);
  EXPECT_EQ(entries, 2);
}

TEST_F(ConditionsTest, DialogRefusesConditionsNoLayoutMeetsAndAsksAgain) {
  LayoutConditions layouts;
  EntryLimits entries;
  // West 0 cards with the king placed with West: no layout. After Enter the
  // fields come again on the same rows; West's length goes back to any.
  keys().QueueText("0\rK\r\r\r\r\r");
  keys().QueueText("\r");  // the refusal read
  keys().QueueKey(kKeyBackspace);
  keys().QueueText("\r\r\r\r\r\r");
  EXPECT_EQ(EditConditions(layouts, entries, "AQ2", "543", 0, 0), kKeyEnter);
  EXPECT_EQ(layouts.westLengths, kAnyWestLength);
  EXPECT_EQ(layouts.westHas, "K");
  EXPECT_EQ(Row(4), " West length: any");
  EXPECT_EQ(Row(5), " West has: K");
  // The six fields fill rows 4 to 9; a second round drawn below the first would show up here.
  EXPECT_EQ(Row(10), "");
}

TEST_F(ConditionsTest, RefusalIsToldInTheMessageArea) {
  LayoutConditions layouts;
  EntryLimits entries;
  // The same keys as in the test above, but without the Enter that answers the refusal, so the
  // call throws while the message is still up.
  keys().QueueText("0\rK\r\r\r\r\r");
  EXPECT_THROW(EditConditions(layouts, entries, "AQ2", "543", 0, 0), std::runtime_error);
  EXPECT_EQ(Message(22), "no layout of the defenders' cards meets the conditions");
  EXPECT_EQ(Message(23), "press \"Enter\" to change the conditions");
}

// The starting values differ from the defaults, so that putting them back is not the same as
// clearing them. With fields at 2, the length 3 and West's K are already confirmed and a T is
// typed for East; Esc has to undo all three.
TEST_F(ConditionsTest, EscAnywherePutsEveryValueBack) {
  for (int fields = 0; fields < 6; ++fields) {
    LayoutConditions layouts;
    layouts.eastHas = "J";
    EntryLimits entries = Entries(1, kUnlimitedEntries, kSouth);
    const LayoutConditions layoutsBefore = layouts;
    const EntryLimits entriesBefore = entries;
    con::ClrScr();
    // Each field changed, then Esc in field number `fields`.
    const char* changes[] = {"3", "K", "T", "0", "2", "n"};
    for (int f = 0; f < fields; ++f) {
      keys().QueueText(changes[f]);
      keys().QueueKey(kKeyEnter);
    }
    keys().QueueText(changes[fields]);
    keys().QueueKey(kKeyEsc);
    EXPECT_EQ(EditConditions(layouts, entries, "AQ2", "543", 0, 0), kKeyEsc) << fields;
    EXPECT_EQ(layouts, layoutsBefore) << fields;
    EXPECT_EQ(entries, entriesBefore) << fields;
  }
}

TEST_F(ConditionsTest, CtrlLAsksTheKnownCountsThenTheConditionsAndLeavesTheSummary) {
  Holding north, south;
  std::uint8_t west = 0, east = 0;
  LayoutConditions layouts;
  EntryLimits entries;
  // Enter ends North's hand. Ctrl+L takes the place of Enter after South's and leads on to the
  // counts and the conditions.
  keys().QueueText("AQ2\r543");
  keys().QueueKey(kCtrlL);
  keys().QueueText("\r\r");                 // known counts 0 and 0
  keys().QueueText("234\r\rK\r0\r2\rs\r");  // the conditions
  EXPECT_TRUE(EnterCombination(north, south, west, east, layouts, entries));
  EXPECT_EQ(layouts.westLengths, 0x1C);
  EXPECT_EQ(layouts.eastHas, "K");
  EXPECT_EQ(entries, Entries(0, 2, kSouth));
  EXPECT_EQ(Row(4), " North: AQ2");
  EXPECT_EQ(Row(5), " South: 543");
  EXPECT_EQ(Row(6), " Known Cards West:  0");
  EXPECT_EQ(Row(7), " Known Cards East:  0");
  // The summary is broken at blanks within the entry area.
  EXPECT_EQ(Row(8), " Conditions: West 2-4 cards, East has");
  EXPECT_EQ(Row(9), " K; entries N 0, S 2, start S");
  EXPECT_EQ(Row(10), "");

  // They carry over to the next Ctrl+L; Enter or Ctrl+K clears them.
  keys().QueueText("\r\x0c\r\r\r\r\r\r\r\r");
  EXPECT_TRUE(EnterCombination(north, south, west, east, layouts, entries));
  EXPECT_EQ(layouts.eastHas, "K");
  EXPECT_EQ(entries, Entries(0, 2, kSouth));
  keys().QueueText("\r\r");
  EXPECT_TRUE(EnterCombination(north, south, west, east, layouts, entries));
  EXPECT_EQ(layouts, LayoutConditions{});
  EXPECT_EQ(entries, EntryLimits{});
  // Set directly, so that Ctrl+K has something to clear.
  layouts.westHas = "K";
  keys().QueueText(std::string("\r") + kCtrlK + "\r\r");
  EXPECT_TRUE(EnterCombination(north, south, west, east, layouts, entries));
  EXPECT_EQ(layouts, LayoutConditions{});
}

TEST_F(ConditionsTest, EscInTheDialogStartsTheEntryAgainWithTheOldValues) {
  Holding north, south;
  std::uint8_t west = 0, east = 0;
  LayoutConditions layouts;
  layouts.westHas = "K";
  EntryLimits entries;
  keys().QueueText("AQ2\r543");
  keys().QueueKey(kCtrlL);
  // Two counts and the length 3, so that Esc comes in the second field. The entry then starts
  // again inside the same call, which still returns true.
  keys().QueueText("\r\r3\r");
  keys().QueueKey(kKeyEsc);
  keys().QueueText("\r\r");  // both hands again, confirmed with Enter
  EXPECT_TRUE(EnterCombination(north, south, west, east, layouts, entries));
  EXPECT_EQ(Row(6), "");  // no summary: Enter cleared the conditions
}

// Random keys through the whole entry with its conditions: every return
// leaves conditions that some layout meets, and nothing is drawn outside the
// entry area and the message area.
TEST_F(ConditionsTest, RandomKeyStreamsKeepTheConditionsPossibleAndDrawingInPlace) {
  const std::uint8_t kMarkAttr = 0x5E;
  const auto inEntryOrMessageArea = [](int col, int row) {
    return (col >= 2 && col <= 40 && row >= 4 && row <= 14) ||
           (col >= 10 && col <= 70 && row >= 22 && row <= 24);
  };
  // Enter and Ctrl+L are repeated so that the streams get through the prompts, and into the
  // conditions, more often.
  const std::vector<int> alphabet = {
      'A',    'K',     'Q',           'J',       'T',       '9',       '5',       '4',      '3',
      '2',    'k',     'x',           'o',       'e',       'u',       'n',       's',      '0',
      '1',    '2',     '3',           kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter, kCtrlL,   kCtrlL,
      kCtrlK, kKeyEsc, kKeyBackspace, kKeyUp,    kKeyDown,  kKeyLeft,  kKeyRight, kKeyPgUp, kKeyF1,
      '-',    ' '};
  // The fixed seed gives the same keys in every run, so a failure can be repeated from its stream
  // number.
  std::mt19937 rng(5150u);
  int accepted = 0, withConditions = 0;
  for (int stream = 0; stream < 12; ++stream) {
    SCOPED_TRACE(stream);
    con::Reset();
    con::SetTextAttr(kMarkAttr);
    con::ClrScr();
    for (int row = 1; row <= 24; ++row) {
      con::GotoXY(1, row);
      // Row 25 is left as ClrScr made it, which is why the check below expects blanks there.
      con::Write(std::string(80, '#'));
    }
    // With the fill's attribute no longer set, even a # or a blank written outside the two areas
    // can be told from the fill by its attribute.
    con::SetTextAttr(7);
    for (int i = 0; i < 5000; ++i) {
      // One draw settles both choices from separate bits: the low four send one key in 16, on
      // average, to a raw code from 1 to 255, and the bits above the low eight pick that code or
      // an entry of the alphabet.
      const auto r = static_cast<std::uint32_t>(rng());
      keys().QueueKey(r % 16 == 0 ? static_cast<int>(1 + (r >> 8) % 255)
                                  : alphabet[(r >> 8) % alphabet.size()]);
    }
    // Kept for all calls of a stream, so that later calls begin with what earlier ones left.
    Holding north, south;
    std::uint8_t west = 0, east = 0;
    LayoutConditions layouts;
    EntryLimits entries;
    for (;;) {
      bool result = false;
      try {
        result = EnterCombination(north, south, west, east, layouts, entries);
      } catch (const std::runtime_error&) {
        break;  // this stream is used up
      }
      if (!result) continue;
      ++accepted;
      for (const int limit : {entries.north, entries.south})
        ASSERT_TRUE(limit == kUnlimitedEntries || (limit >= 0 && limit <= kMaxEntries)) << limit;
      ASSERT_TRUE(entries.start == kNone || entries.start == kNorth || entries.start == kSouth);
      ASSERT_EQ(LayoutConditionsProblem(north, south, west, east, layouts), "")
          << north << " " << south << " " << ConditionsSummary(layouts, entries);
      if (layouts.Set() || entries.Set()) ++withConditions;
    }
    for (int row = 1; row <= 25; ++row)
      for (int col = 1; col <= 80; ++col) {
        if (inEntryOrMessageArea(col, row)) continue;
        const con::Cell cell = con::CellAt(col, row);
        ASSERT_EQ(cell.ch, row == 25 ? ' ' : '#') << "column " << col << " row " << row;
        ASSERT_EQ(cell.attr, kMarkAttr) << "column " << col << " row " << row;
      }
  }
  // The assertions on the conditions run only for accepted entries, so these counts make sure that
  // the streams reached them often enough to mean something.
  EXPECT_GT(accepted, 50);
  EXPECT_GT(withConditions, 5);
}

}  // namespace
