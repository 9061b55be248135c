// The conditions and entries of the batch command: its options, the
// KEY=VALUE words of a line of --stdin, their refusals, and what the text
// record and the JSON make of them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/batch_test_support.h"

namespace {

using namespace batch_support;

// Line ends are dropped and a closing newline adds no element, while an empty line in the middle
// stays as "". So "a\n\nb\n" gives "a", "", "b", and a test can address a line of the record by
// its index.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The check is not fatal: on text that does not parse, the test is marked failed with the line
// printed, and the caller goes on with whatever the reader left in the value.
Json Object(const std::string& line) {
  Json value;
  EXPECT_TRUE(JsonReader(line).Read(value)) << line;
  return value;
}

TEST_F(BatchTest, ConditionOptionsGiveTheRecordItsSummaryAndConditionalChances) {
  // Both ways of giving a value are used here, as the next word and after "=", and the hand for
  // --start is written with a capital.
  const BatchResult r =
      Batch({"--west-length", "2-4", "--east-has", "K", "--entries-north", "0",
             "--entries-south=2", "--start", "South", "AQ2", "543"});
  ASSERT_EQ(r.status, kBatchOk) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  // This must stop the test when the record is too short, because the lines below are taken by
  // index without a bounds check.
  ASSERT_GT(lines.size(), 3u);
  EXPECT_EQ(lines[1], "AQ2 - 543");
  // The summary stands directly under the hands, at the index where a record without conditions
  // has its empty line; the last check of this test relies on that.
  EXPECT_EQ(lines[2], "Conditions: West 2-4 cards, East has K; entries N 0, S 2, start S");

  // The king placed with West: two tricks for sure (cash the ace, then lead
  // towards the queen).
  const BatchResult king = Batch({"--west-has", "k", "AQ2", "543"});
  // The king was given as a lower-case k, so this also shows that card letters are taken in either
  // case.
  ASSERT_EQ(king.status, kBatchOk);
  EXPECT_NE(king.out.find("\n  2  100.0000%        [A]\n"), std::string::npos) << king.out;
  // Without conditions the record is as it always was.
  EXPECT_EQ(Lines(Batch({"AQ2", "543"}).out)[2], "");
}

TEST_F(BatchTest, ImpossibleConditionsAreRefusedWithStatusTwo) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // Two kinds of refusal are mixed here: conditions that are well formed but cannot hold together,
  // and values that cannot be read. With --known-west 13 West's hand is already full of cards
  // outside the suit, so there is no room for the king; a West length of 0 excludes it just as
  // surely.
  const Case cases[] = {
      {{"--west-has", "A", "AQ2", "543"}, "A is placed with West but North holds it"},
      {{"--east-has", "4", "AQ2", "543"}, "4 is placed with East but South holds it"},
      {{"--west-has", "K", "--east-has", "K", "AQ2", "543"}, "K is placed with both West and East"},
      {{"--west-length", "0", "--west-has", "K", "AQ2", "543"},
       "no layout of the defenders' cards meets the conditions"},
      {{"--known-west", "13", "--west-has", "K", "AQ2", "543"},
       "no layout of the defenders' cards meets the conditions"},
      {{"--west-length", "2-", "AQ2", "543"},
       "--west-length: '2-' is not a set of lengths (3, 2-4, 1,3,5, odd or even)"},
      {{"--west-has", "KZ", "AQ2", "543"}, "--west-has: unknown character 'Z' in \"KZ\""},
      {{"--east-has", "KK", "AQ2", "543"}, "--east-has: card 'K' twice"},
      {{"--entries-north", "10", "AQ2", "543"}, "--entries-north: 10 is out of range 0..9"},
      {{"--entries-south", "many", "AQ2", "543"},
       "--entries-south: 'many' is not a number of entries (0..9 or unlimited)"},
      {{"--start", "west", "AQ2", "543"}, "--start: 'west' is not north, south or either"},
      {{"--start", "north", "--start", "south", "AQ2", "543"}, "option --start given twice"},
  };
  for (const Case& c : cases) {
    // The whole of standard error is compared, so a second message or a missing prefix fails as
    // well, and no part of a record may have been printed.
    const BatchResult r = Batch(c.args);
    EXPECT_EQ(r.status, kBatchUsage) << c.message;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string("quorvane-batch: ") + c.message + "\n");
  }
  const BatchResult unlimited = Batch({"--entries-north", "unlimited", "AQ2", "543"});
  EXPECT_EQ(unlimited.status, kBatchOk);
  EXPECT_EQ(unlimited.out, Batch({"AQ2", "543"}).out);  // the default, given: nothing set
}

TEST_F(BatchTest, LinesOfStandardInputGiveTheirOwnConditions) {
  const BatchResult r = Batch({"--stdin", "--west-has", "K"},
                              "AQ2 543\n"
                              "AQ2 543 east-has=K west-has=\n"
                              "AQ2 543 0 2 west-length=odd entries-south=1 start=north\n"
                              "AQ2 543 speed=1\n"
                              "AQ2 543 west-has=K 0 2\n"
                              "AQ2 543 west-has=A\n"
                              "AQ2 543 entries-north=x\n");
  // One refused line is enough for this status, even though three records are printed.
  EXPECT_EQ(r.status, kBatchUsage);
  // Lines are counted from 1 over the input, refused ones included. A bad value is reported under
  // its key without the dashes: "entries-north:" here, "--entries-north:" for the option.
  EXPECT_EQ(r.err,
            "quorvane-batch: line 4: unknown condition 'speed=1' (see --help)\n"
            "quorvane-batch: line 5: the conditions (KEY=VALUE) come after the hands and the "
            "known counts\n"
            "quorvane-batch: line 6: A is placed with West but North holds it\n"
            "quorvane-batch: line 7: entries-north: 'x' is not a number of entries (0..9 or "
            "unlimited)\n");
  // Each line's words replace the options' values for that line only.
  EXPECT_EQ(r.out, Batch({"--west-has", "K", "AQ2", "543"}).out +
                       Batch({"--east-has", "K", "AQ2", "543"}).out +
                       Batch({"--west-has", "K", "--known-east", "2", "--west-length", "odd",
                              "--entries-south", "1", "--start", "north", "AQ2", "543"})
                           .out);
}

// As an option given twice on the command line: the second value would win
// without a word. The same key of the command line and of a line is no
// repeat: the line's value replaces it.
TEST_F(BatchTest, LineGivingAConditionTwiceIsRefused) {
  const BatchResult r = Batch({"--stdin", "--west-has", "K"},
                              "AQ2 543 west-has=K west-has=J\n"
                              "AQ2 543 west-has=J west-has=J\n"
                              "AQ2 543 start=north entries-south=1 start=south\n"
                              "AQ2 543 0 2 west-length=2 west-length=3\n"
                              "AQ2 543 west-has=J\n");
  EXPECT_EQ(r.status, kBatchUsage);
  EXPECT_EQ(r.err,
            "quorvane-batch: line 1: condition west-has given twice\n"
            "quorvane-batch: line 2: condition west-has given twice\n"
            "quorvane-batch: line 3: condition start given twice\n"
            "quorvane-batch: line 4: condition west-length given twice\n");
  EXPECT_EQ(r.out, Batch({"--west-has", "J", "AQ2", "543"}).out);
}

TEST_F(BatchTest, JsonHasTheConditionsAndEntriesObjectsOnlyWhenSet) {
  const Json plain = Object(Batch({"--json", "AQ2", "543"}).out);
  EXPECT_FALSE(plain.Has("conditions"));
  EXPECT_FALSE(plain.Has("entries"));

  // Of the entries only South's are set, which is enough for the whole object to appear; the other
  // two members then show their defaults.
  const Json set = Object(Batch({"--json", "--west-length", "1,3,5", "--east-has", "K",
                                 "--entries-south", "1", "AQ2", "543"})
                              .out);
  ASSERT_TRUE(set.Has("conditions"));
  const Json& conditions = set["conditions"];
  // The set comes out as an array of numbers in the order 1, 3, 5, so the second item is 3.
  ASSERT_EQ(conditions["westLengths"].items.size(), 3u);
  EXPECT_EQ(conditions["westLengths"].items[1].Integer(), 3);
  // A dash stands for a defender with no card placed, as opposed to an empty string.
  EXPECT_EQ(conditions["westHas"].text, "-");
  EXPECT_EQ(conditions["eastHas"].text, "K");
  const Json& entries = set["entries"];
  // Null means that no number of entries was given for North, which keeps it distinct from 0, a
  // hand that cannot be reached.
  EXPECT_EQ(entries["north"].type, Json::kNull);
  EXPECT_EQ(entries["south"].Integer(), 1);
  EXPECT_EQ(entries["start"].text, "either");
  // Every class shown has the king with East, and their chances add up.
  double sum = 0;
  for (const Json& c : set["layoutClasses"].items) {
    EXPECT_NE(c["east"].text.find('K'), std::string::npos) << c["east"].text;
    sum += c["percent"].Number();
  }
  // The percentages are relative to the layouts that meet the conditions. Taken over all layouts
  // they would fall short of 100, since those with the king in West are left out. The tolerance
  // covers rounding in the printed figures.
  EXPECT_NEAR(sum, 100.0, 0.001);

  // A starting hand belongs to the entries and not to the conditions, so it brings in one object
  // without the other.
  const Json start = Object(Batch({"--json", "--start", "south", "AQ2", "543"}).out);
  EXPECT_FALSE(start.Has("conditions"));
  EXPECT_EQ(start["entries"]["start"].text, "south");
}

TEST_F(BatchTest, LineWithoutALeadHasNoFirstCard) {
  // Declarer is in North, which has no card, and South cannot be reached.
  const Json none = Object(
      Batch({"--json", "--entries-south", "0", "--start", "north", "-", "AKQJT"}).out);
  // A position without a lead still yields one line, so a reader of the JSON need not handle an
  // empty list; its first card is a dash.
  ASSERT_EQ(none["lines"].items.size(), 1u);
  EXPECT_EQ(none["lines"].items[0]["firstCard"].text, "-");
  // South's five top cards take nothing, as no lead can ever reach them.
  EXPECT_EQ(none["expectedTricks"]["numerator"].Integer(), 0);
}

TEST_F(BatchTest, HelpDescribesTheConditionsAndTheirFormOnALine) {
  const std::string help = Batch({"--help"}).out;
  // The placeholder after the option name is part of the text searched for, so renaming SET or
  // CARDS in the help fails here too.
  for (const char* option : {"--west-length SET", "--west-has CARDS", "--east-has CARDS",
                             "--entries-north N", "--entries-south N", "--start HAND"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
  EXPECT_NE(help.find("AQ2 543 west-has=K entries-south=1"), std::string::npos);
}

}  // namespace
