/*
 * Runs the batch program through Batch(), which takes arguments and optional standard input, and
 * compares status, output and error text with exact strings. The plain text record is the
 * yardstick: one test ties it to what AppendAnalysis writes to a file, and the JSON tests rebuild
 * the text rows from parsed JSON fields and look them up in it. Runs over several input lines are
 * compared with joined outputs of single runs, so those single runs come first. When the layout of
 * the text changes, the column widths in ExpectJsonAgreesWithText have to change with it.
 */
#include "app/batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "app/errors.h"
#include "app/menu.h"
#include "platform/memory.h"
#include "strategy/payoff.h"
#include "app/batch_test_support.h"
#include "test_support.h"
#include "ui/analysis_file.h"
#include "ui/analysis_test_support.h"
#include "ui/options.h"

namespace {

using namespace analysis_support;
using namespace batch_support;

// A final newline adds no empty last element, but blank lines inside the text are kept: "a\n\nb\n"
// gives "a", "" and "b". Empty text gives no lines, so callers check the size before indexing.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Text already at the width is returned whole, never cut. The test also keeps the unsigned
// subtraction from wrapping round to a huge count.
std::string PadLeft(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string PadRight(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// Drops trailing blanks only. A column of nothing but blanks becomes "", which is also what
// TableHand gives for a void.
std::string Trimmed(const std::string& text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? "" : text.substr(0, end + 1);
}

// ---- usage and impossible combinations ----------------------------------

TEST_F(BatchTest, BadUsageAndImpossibleCombinationsGiveStatusTwoAndOneLine) {
  // The message leaves out the program name and the line end; the loop adds both before comparing.
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // The ranges depend on the hands and on the other options. AKQ opposite 5432 leaves the
  // defenders 6 cards of the suit and 26 - 6 = 20 others, so 13 known with West leave at most 7
  // for East. "T10" counts as a duplicate because 10 is read as T, and "AKa" because case does not
  // matter.
  const Case cases[] = {
      {{"AKZ", "432"}, "unknown character 'Z' in North's cards \"AKZ\""},
      {{"AK", "4-3"}, "unknown character '-' in South's cards \"4-3\""},
      {{"AK1", "432"}, "unknown character '1' in North's cards \"AK1\""},
      {{"AKa", "432"}, "card 'A' twice in North's cards"},
      {{"AK", "T10"}, "card 'T' twice in South's cards"},
      {{"AK2", "QJ2"}, "card '2' in both hands"},
      {{"AKQJT98765", "x2"}, "too many cards in North's hand: 10 (at most 9)"},
      {{"A", "KQJT98xxxx"}, "too many cards in South's hand: 10 (at most 9)"},
      {{"AK", "Q2"}, "N/S need at least 5 cards in suit"},
      {{"AKQJT98", "xxxxxx"}, "Defenders need at least one card"},
      {{"--known-west", "14", "AKQ2", "543"}, "--known-west: 14 is out of range 0..13"},
      {{"--known-west", "13", "--known-east", "8", "AKQ", "5432"},
       "known East cards: 8 is out of range 0..7"},
      {{"--known-west", "x", "AKQ2", "543"}, "--known-west: 'x' is not a number"},
      {{"--known-east"}, "option --known-east needs a value"},
      {{"--imp", "4H", "--tricks", "11", "AKQ2", "543"}, "tricks needed: 11 is out of range 1..10"},
      {{"--imp", "4h", "--tricks", "2", "AKQJ98", "543"}, "tricks needed: 2 is out of range 3..10"},
      {{"--imp", "8NT", "--tricks", "3", "AKQ2", "543"},
       "bad contract '8NT': give a level 1-7 and C, D, H, S, N or NT, optionally X or XX"},
      {{"--imp", "3NTXXX", "--tricks", "3", "AKQ2", "543"},
       "bad contract '3NTXXX': give a level 1-7 and C, D, H, S, N or NT, optionally X or XX"},
      {{"--imp", "4H", "AKQ2", "543"}, "--imp needs --tricks N"},
      {{"--tricks", "3", "AKQ2", "543"}, "--tricks needs --imp"},
      {{"--vulnerable", "AKQ2", "543"}, "--vulnerable needs --imp"},
      {{"--matchpoint", "--imp", "4H", "--tricks", "3", "AKQ2", "543"},
       "--matchpoint and --imp cannot be used together"},
      {{"--json=yes", "AKQ2", "543"}, "option --json takes no value"},
      {{"--memory", "0", "AKQ2", "543"}, "--memory: 0 is out of range 1..1048576"},
      {{"--colour", "AKQ2", "543"}, "unknown option '--colour' (see --help)"},
      {{"AKQ2"}, "expected NORTH and SOUTH (see --help)"},
      {{"AKQ2", "543", "2"}, "expected NORTH and SOUTH (see --help)"},
      {{"--stdin", "AKQ2", "543"}, "--stdin takes no NORTH SOUTH arguments"},
  };
  for (const Case& c : cases) {
    // The cases share the same checks, so the trace is what tells which one failed.
    SCOPED_TRACE(c.message);
    const BatchResult r = Batch(c.args);
    EXPECT_EQ(r.status, kBatchUsage);
    EXPECT_EQ(r.out, "");
    // The comparison covers the whole error text, so a second line or a missing line end fails as
    // well.
    EXPECT_EQ(r.err, std::string("quorvane-batch: ") + c.message + "\n");
  }
}

TEST_F(BatchTest, HelpAndVersion) {
  const BatchResult help = Batch({"AKQ2", "--help"});
  EXPECT_EQ(help.status, kBatchOk);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test and
  // the rest of the help text may change freely. A single hand would be a usage error by itself;
  // --help takes precedence.
  EXPECT_EQ(help.out.rfind("Usage: quorvane-batch [options] NORTH SOUTH\n", 0), 0u);
  EXPECT_EQ(help.err, "");
  const BatchResult version = Batch({"--version"});
  EXPECT_EQ(version.status, kBatchOk);
  // The version is spelled out here, so a new release number has to be entered in this string too.
  EXPECT_EQ(version.out, "quorvane-batch 1.4.3\n");
}

TEST_F(BatchTest, HandsAreWrittenAsTheEntryStoresThem) {
  struct Case {
    std::vector<std::string> args;
    const char* combination;
  };
  // An x becomes the lowest card still free. In "Ax" with "K2xX" the 2 is taken, so North gets the
  // 3 and South the 4 and 5, written high to low as K542. A void is entered as "-" and written as
  // nothing, which leaves the blank beside the separator in place.
  const Case cases[] = {
      {{"9tqa", "8765"}, "AQT9 - 8765"},
      {{"A10x", "KQxx"}, "AT2 - KQ43"},   // North's x first
      {{"Ax", "K2xX"}, "A3 - K542"},      // an x skips the cards either hand holds
      {{"AKQJT", "-"}, "AKQJT - "},
      {{"-", "AKQJT"}, " - AKQJT"},
      {{"--", "-", "xxxxx"}, " - 65432"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.combination);
    const BatchResult r = Batch(c.args);
    ASSERT_EQ(r.status, kBatchOk) << r.err;
    const std::vector<std::string> lines = SplitLines(r.out);
    // Stops the test before the two lines below are indexed. A record opens with an empty line and
    // has the combination on its second, which ExpectJsonAgreesWithText relies on too.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], c.combination);
  }
}

// ---- the text is the analysis file's record -----------------------------

struct SameAsFileCase {
  const char* name;
  // The arguments and the fields after them describe the same analysis twice, once for the command
  // line and once for EvaluatedAnalysis. Change them together, or the two records will differ for
  // no fault of the program.
  std::vector<std::string> args;
  const char* north;
  const char* south;
  int knownWest, knownEast;
  Mode mode;
  Contract contract;
  int tricksNeeded;
};

TEST_F(BatchTest, TextIsTheRecordTheAnalysisFileGets) {
  // MakeContract takes the denomination as a number: 4 goes with the "nt" of the arguments and 0
  // with the "C". Cases without a contract pass an empty one and 1 trick needed.
  const std::vector<SameAsFileCase> cases = {
      {"standard with known cards", {"--known-west", "1", "--known-east", "3", "AQJ", "8765"},
       "AQJ", "8765", 1, 3, Mode::kStandard, Contract{}, 1},
      {"matchpoint", {"--matchpoint", "AQ9", "J8765"}, "AQ9", "J8765", 0, 0, Mode::kMatchpoint,
       Contract{}, 1},
      {"IMP redoubled vulnerable",
       {"--imp", "3ntxx", "--tricks", "4", "--vulnerable", "AQ9", "J8765"}, "AQ9", "J8765", 0, 0,
       Mode::kImp, MakeContract(3, 4, true, true, true), 4},
      {"IMP in clubs", {"--imp", "5C", "--tricks", "3", "KJ9", "8765"}, "KJ9", "8765", 0, 0,
       Mode::kImp, MakeContract(5, 0), 3},
  };
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  int n = 0;
  for (const SameAsFileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const BatchResult r = Batch(c.args);
    ASSERT_EQ(r.status, kBatchOk) << r.err;
    EXPECT_EQ(r.err, "");

    // A fresh file for each case, because AppendAnalysis adds to what is there; in a shared file
    // the earlier records would still stand before the new one.
    const std::string file = dir.File("Quorvane" + std::to_string(n++) + ".txt");
    SaveSettings settings;
    settings.options = OutputOptionsRecord{true, true, true, true, false};
    {
      // The inner scope ends this analysis before its file is read back and before the next case
      // builds another.
      EvaluatedAnalysis a(c.north, c.south, c.knownWest, c.knownEast, c.mode, c.contract,
                          c.tricksNeeded);
      ASSERT_NE(a.result, nullptr);
      AppendAnalysis(a.ctx, settings, file, a.problem, a.analysis());
    }
    std::string saved = ReadWholeFile(file);
    // Removes the four heading lines that the batch output does not have. If a line end is
    // missing, find gives npos, npos + 1 wraps to 0 and nothing is erased, so a short file shows
    // up as a mismatch below.
    for (int header = 0; header < 4; ++header) saved.erase(0, saved.find('\n') + 1);
    // The program must write bare newlines itself; otherwise the conversion in the next comparison
    // would start from mixed line ends.
    ASSERT_EQ(r.out.find('\r'), std::string::npos);
    EXPECT_EQ(CrLf(r.out), saved);
  }
}

TEST_F(BatchTest, StandardInputGoesOnPastBadLinesAndTheWorstStatusWins) {
  // These two records are the pieces from which the expected output of the longer runs is put
  // together.
  const BatchResult one = Batch({"AQJT9", "8765"});
  const BatchResult known = Batch({"--known-east", "2", "AQJT9", "8765"});
  ASSERT_EQ(one.status, kBatchOk);
  ASSERT_EQ(known.status, kBatchOk);

  const BatchResult r = Batch({"--stdin"}, "AQJT9 8765\n\nAQJT9 87Z5\nAQJT9 8765 0\n"
                                           "  aqjt9\t8765  0 2 \r\nAQJT9 8765 0 x\nAQJT9 8765");
  EXPECT_EQ(r.status, kBatchUsage);
  EXPECT_EQ(r.out, one.out + known.out + one.out);
  EXPECT_EQ(r.err,
            "quorvane-batch: line 3: unknown character 'Z' in South's cards \"87Z5\"\n"
            "quorvane-batch: line 4: expected NORTH SOUTH, optionally followed by the two "
            "known counts\n"
            "quorvane-batch: line 6: known East cards: 'x' is not a number\n");

  // The counts of a line replace those of the options; a line without them
  // takes the options' counts.
  const BatchResult options =
      Batch({"--stdin", "--known-east", "2"}, "AQJT9 8765 0 0\nAQJT9 8765\n");
  EXPECT_EQ(options.status, kBatchOk);
  // The first line's own 0 for East overrides the option's 2 and gives the plain record; the
  // second falls back on the option and gives the known one.
  EXPECT_EQ(options.out, one.out + known.out);
}

// ---- memory and internal reports ----------------------------------------

const char* const kTooLarge =
    "Not enough memory for evaluating this\n"
    "suit combination. You may try a\n"
    "similar suit combination using more\n"
    "sequential cards in each hand.\n";

TEST_F(BatchTest, CombinationBeyondTheBudgetGivesStatusThreeAndTheRunGoesOn) {
  // Even its best lines take more than 1 MiB.
  const BatchResult single = Batch({"--memory", "1", "KJ75", "9"});
  EXPECT_EQ(single.status, kBatchMemory);
  EXPECT_EQ(single.out, "");
  // A single run prints the message alone. With --stdin, as below, a line with the number and the
  // combination goes before it, to show which input it belongs to.
  EXPECT_EQ(single.err, kTooLarge);

  // Taken without a memory limit, so the comparison below also shows that the 1 MiB budget does
  // not alter a record that fits.
  const BatchResult good = Batch({"AQJT9", "8765"});
  const BatchResult r = Batch({"--stdin", "--memory", "1"}, "KJ75 9\nAK 2\nAQJT9 8765\n");
  EXPECT_EQ(r.status, kBatchMemory);
  EXPECT_EQ(r.out, good.out);
  EXPECT_EQ(r.err, std::string("quorvane-batch: line 1: KJ75 - 9\n") + kTooLarge +
                       "quorvane-batch: line 2: N/S need at least 5 cards in suit\n");
}

// Plays the part of an internal check that fails: it files a report and leaves the analysis alone.
void ReportDifferentSets(AnalysisContext& ctx) { ctx.reports.Report("Different Sets"); }

TEST_F(BatchTest, InternalReportIsShownAsTheErrorWindowWouldAndGivesStatusFour) {
  const BatchResult plain = Batch({"AQJT9", "8765"});
  // The plain record has to be made before this call. The probe stays in place for the rest of the
  // test, and the --stdin run further down counts on it.
  SetBatchProbe(ReportDifferentSets);
  const BatchResult r = Batch({"AQJT9", "8765"});
  EXPECT_EQ(r.status, kBatchInternal);
  EXPECT_EQ(r.out, plain.out) << "the record is still written";
  EXPECT_EQ(r.err, "Error:\n  Different Sets\n");

  const BatchResult lines = Batch({"--stdin"}, "AQJT9 8765\nAK 2\nAQJT9 8765\n");
  EXPECT_EQ(lines.status, kBatchInternal) << "4 is worse than 2";
  EXPECT_EQ(lines.out, plain.out + plain.out);
}

// ---- JSON ---------------------------------------------------------------

TEST(JsonReaderTest, RejectsWhatIsNotJson) {
  // The JSON tests below depend on this reader to notice malformed output, so its strictness is
  // tested first.
  EXPECT_TRUE(ValidJson(R"({"a":[1,-2.5,0,3e2,true,false,null,"x\"\u00e9"],"b":{}})"));
  // Among these are trailing commas, a leading zero, a fraction without digits, text after the
  // value, a raw tab inside a string, an unknown escape and a word cut short.
  for (const char* bad : {"", "{", R"({"a":1,})", "[1,]", "{a:1}", "01", "1.", "-", "[1] x",
                          "\"tab\there\"", R"("\x")", "{\"a\" 1}", "tru"})
    EXPECT_FALSE(ValidJson(bad)) << bad;
}

// The fraction is reduced and, scaled, gives the printed decimal.
void ExpectFraction(const Json& object, const char* field, double scale, int decimals) {
  const long long num = object["numerator"].Integer();
  const long long den = object["denominator"].Integer();
  // An ASSERT leaves only this helper, not the test that called it. It comes before the division
  // by den.
  ASSERT_GT(den, 0);
  // The gcd of 0 and den is den, so a zero value passes only when it is written as 0/1.
  EXPECT_EQ(std::gcd(num < 0 ? -num : num, den), 1) << "not reduced";
  // The printed value may be off by half a unit in its last place: with 4 decimals, 1/3 as a
  // percentage is 33.3333, which is within 0.00005. The tiny extra term absorbs floating-point
  // error at an exact half.
  EXPECT_NEAR(static_cast<double>(num) * scale / static_cast<double>(den),
              object[field].Number(), 0.5 * std::pow(10.0, -decimals) + 1e-12);
}

// The letters of an array of one-letter strings, as the text writes them: [ABC].
std::string Bracketed(const Json& letters) {
  std::string text = "[";
  for (const Json& letter : letters.items) {
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot be used in a
    // function that returns a string.
    EXPECT_EQ(letter.type, Json::kString);
    EXPECT_EQ(letter.text.size(), 1u);
    text += letter.text;
  }
  return text + "]";
}

// A hand of the text table: blank for a void, where the JSON has "-".
std::string TableHand(const Json& hand) { return hand.text == "-" ? "" : hand.text; }

// Rebuilds rows of the text from the JSON fields, using the digits as they are written, and looks
// for them as whole lines. Pass special for the matchpoint and IMP modes, which add payoffs, and
// imp when those payoffs are in IMPs rather than percentages.
void ExpectJsonAgreesWithText(const Json& j, const std::string& text, bool special, bool imp) {
  const std::vector<std::string> lines = SplitLines(text);
  // Compares the complete line, blanks included, but not its position; the order of the goal and
  // strategy rows is not tested.
  const auto hasLine = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  EXPECT_EQ(lines.at(1), j["combination"].text);

  for (const Json& goal : j["goals"].items) {
    ExpectFraction(goal, "percent", 100.0, 4);
    char label[8];
    // Goal 7 at 75.0000 percent with best lines A and C gives "  7", two blanks, " 75.0000", the
    // percent sign, eight blanks and "[AC]".
    std::snprintf(label, sizeof label, "%3lld", goal["goal"].Integer());
    EXPECT_TRUE(hasLine(label + std::string("  ") + PadLeft(goal["percent"].text, 8) +
                        "%        " + Bracketed(goal["lines"])))
        << "goal " << goal["goal"].text;
  }
  const Json& expected = j["expectedTricks"];
  ExpectFraction(expected, "tricks", 1.0, 4);
  const std::string maxTail =
      PadLeft(expected["tricks"].text, 7) + " " + Bracketed(expected["lines"]);
  // The text may join the two headings or show " max" by itself, so either form is accepted. The
  // field of 14 is exactly the length of "max & imp-best".
  EXPECT_TRUE(hasLine(PadRight(special ? (imp ? "max & imp-best" : "max & mp-best") : " max", 14) +
                      maxTail) ||
              hasLine(PadRight(" max", 14) + maxTail));

  // The strategy x goal table: one row per lettered line.
  for (const Json& line : j["lines"].items) {
    std::string row = line["letter"].text + "  ";
    for (const Json& goal : line["goals"].items) {
      ExpectFraction(goal, "percent", 100.0, 4);
      row += ' ';
      row += PadLeft(goal["percent"].text, 8);
      row += '%';
    }
    ExpectFraction(line["expectedTricks"], "tricks", 1.0, 4);
    row += ' ';
    row += PadLeft(line["expectedTricks"]["tricks"].text, 8);
    // The exact sums behind the chances.
    const Json& totals = line["goalTotals"];
    // Guards the indexing below: entry 0 holds the weight for at least 1 trick, so goal g is found
    // at g - 1.
    ASSERT_EQ(totals["weightAtLeast"].items.size(), 10u);
    const long long totalWeight = j["totalWeight"].Integer();
    // Both sides are cross-multiplied, which compares the two fractions in whole numbers and
    // leaves no room for rounding.
    EXPECT_EQ(totals["weightedTricks"].Integer() * line["expectedTricks"]["denominator"].Integer(),
              line["expectedTricks"]["numerator"].Integer() * totalWeight);
    for (const Json& goal : line["goals"].items) {
      const Json& atLeast = totals["weightAtLeast"].items.at(
          static_cast<std::size_t>(goal["goal"].Integer() - 1));
      EXPECT_EQ(atLeast.Integer() * goal["denominator"].Integer(),
                goal["numerator"].Integer() * totalWeight);
    }
    EXPECT_TRUE(hasLine(row)) << row;
    EXPECT_EQ(line.Has("payoffs"), special);
    if (!special) continue;
    std::string payoffRow = line["letter"].text + "  ";
    for (const Json& payoff : line["payoffs"].items) {
      ExpectFraction(payoff, imp ? "imps" : "percent", imp ? 1.0 : 100.0, imp ? 4 : 2);
      // Either form fills 8 characters: an IMP value is padded to 8, a matchpoint percentage to 7
      // plus its sign.
      payoffRow += imp ? PadLeft(payoff["imps"].text, 8) : PadLeft(payoff["percent"].text, 7) + "%";
    }
    EXPECT_TRUE(hasLine(payoffRow)) << payoffRow;
  }

  // The layout table: the classes in order, their weights adding up to the total.
  const auto heading = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    // Only the fixed start of the heading is compared, since more may follow it on the line.
    return l.rfind("West   - East     prob.  ", 0) == 0;
  });
  ASSERT_NE(heading, lines.end());
  const long long total = j["totalWeight"].Integer();
  long long sum = 0;
  std::size_t row = static_cast<std::size_t>(heading - lines.begin()) + 1;
  for (const Json& layoutClass : j["layoutClasses"].items) {
    ASSERT_LT(row, lines.size());
    const std::string& l = lines[row++];
    ExpectFraction(layoutClass, "percent", 100.0, 4);
    // Turns the reduced fraction back into a weight. The division is exact when the denominator
    // divides the total, as it does for a reduced share of it: a weight of 6 in 20 is stored as
    // 3/10 and gives 3 * (20 / 10) = 6.
    sum += layoutClass["numerator"].Integer() * (total / layoutClass["denominator"].Integer());
    const std::size_t dash = l.find(" - ");
    ASSERT_NE(dash, std::string::npos);
    EXPECT_EQ(Trimmed(l.substr(0, dash)), TableHand(layoutClass["west"]));
    // The East column ends where the percentage starts, at offset 15. With the separator at 6,
    // East begins at 9 and has 15 - 6 - 3 = 6 characters.
    EXPECT_EQ(Trimmed(l.substr(dash + 3, 15 - dash - 3)), TableHand(layoutClass["east"]));
    std::string cells;
    for (const Json& cell : layoutClass["cells"].items) {
      EXPECT_EQ(cell.text.size(), 1u);
      cells += cell.text;
    }
    EXPECT_EQ(l.substr(15), PadLeft(layoutClass["percent"].text, 8) + "% " + cells);
    ASSERT_EQ(cells.size(), j["lines"].items.size()) << "a cell for each line";
    ASSERT_EQ(layoutClass["tricks"].items.size(), cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const Json& v = layoutClass["tricks"].items[i];
      // A null stands for a cell without a trick count. Counts are shown by their last digit, so
      // 10 tricks appear as '0'.
      if (v.type == Json::kNull)
        EXPECT_TRUE(cells[i] == '.' || cells[i] == '?');
      else
        EXPECT_EQ(cells[i], static_cast<char>('0' + v.Integer() % 10));
    }
  }
  // By now row is just past the last class, so an empty line here proves that the text table has
  // no further rows.
  EXPECT_EQ(lines.at(row), "") << "every class is in the JSON";
  EXPECT_EQ(sum, total);
}

TEST_F(BatchTest, JsonIsValidAndAgreesWithTheText) {
  struct Case {
    std::vector<std::string> args;
    const char* mode;
  };
  // The last case has a void, which the JSON writes as "-" and the text as a blank.
  const Case cases[] = {
      {{"--known-east", "2", "AQJ", "8765"}, "standard"},
      {{"--matchpoint", "AQ9", "J8765"}, "matchpoint"},
      {{"--imp", "4HX", "--tricks", "3", "--vulnerable", "AQ9", "J8765"}, "imp"},
      {{"--matchpoint", "AQJ98", "-"}, "matchpoint"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const BatchResult text = Batch(c.args);
    std::vector<std::string> jsonArgs = c.args;
    jsonArgs.insert(jsonArgs.begin(), "--json");
    const BatchResult json = Batch(jsonArgs);
    ASSERT_EQ(text.status, kBatchOk) << text.err;
    ASSERT_EQ(json.status, kBatchOk) << json.err;
    // The whole object must fit on one line, so that output from --stdin can be read line by line.
    // It also makes sure there is a last character to look at next.
    ASSERT_EQ(SplitLines(json.out).size(), 1u);
    ASSERT_EQ(json.out.back(), '\n');

    Json j;
    ASSERT_TRUE(JsonReader(json.out).Read(j)) << json.out;
    ASSERT_EQ(j.type, Json::kObject);
    EXPECT_EQ(j["mode"].text, c.mode);
    const bool special = std::string(c.mode) != "standard";
    const bool imp = std::string(c.mode) == "imp";
    EXPECT_EQ(j["contract"].type, imp ? Json::kObject : Json::kNull);
    EXPECT_EQ(j["tricksNeeded"].type, imp ? Json::kNumber : Json::kNull);
    EXPECT_EQ(j["schema"].Integer(), 1);
    EXPECT_EQ(j["line"].type, Json::kNull);
    EXPECT_EQ(TableHand(j["north"]) + " - " + TableHand(j["south"]), j["combination"].text);
    // Checked with ASSERT because the fields of this object are read straight after.
    ASSERT_EQ(j["specialBest"].type, special ? Json::kObject : Json::kNull);
    if (special && j["specialBest"]["kind"].text == "set") {
      EXPECT_EQ(Bracketed(j["specialBest"]["lines"]), j["specialBest"]["text"].text);
    }
    ExpectJsonAgreesWithText(j, text.out, special, imp);
  }

  // The contract is entered in lower case without a gap and comes back in a normal form: "6hxx" as
  // "6H XX".
  const BatchResult imp = Batch({"--json", "--imp", "6hxx", "--tricks", "9", "AQ9", "J8765"});
  ASSERT_EQ(imp.status, kBatchOk) << imp.err;
  Json j;
  ASSERT_TRUE(JsonReader(imp.out).Read(j));
  EXPECT_EQ(j["contract"]["text"].text, "6H XX");
  EXPECT_EQ(j["contract"]["level"].Integer(), 6);
  EXPECT_EQ(j["contract"]["denomination"].text, "H");
  EXPECT_TRUE(j["contract"]["redoubled"].boolean);
  EXPECT_FALSE(j["contract"]["vulnerable"].boolean);
  EXPECT_EQ(j["knownWest"].Integer(), 0);
}

TEST_F(BatchTest, JsonFromStandardInputIsOneObjectALine) {
  // Comment and blank lines give no object but are counted, so the three combinations carry the
  // numbers 2, 4 and 5. The text after the # on the last line is dropped before the counts are
  // read.
  const BatchResult r =
      Batch({"--json", "--stdin"}, "# hands\nAQJT9 8765\n\nAK 2\nAQ9 J8765 1 2 # known\n");
  EXPECT_EQ(r.status, kBatchUsage);
  EXPECT_EQ(r.err, "quorvane-batch: line 4: N/S need at least 5 cards in suit\n");
  const std::vector<std::string> lines = SplitLines(r.out);
  ASSERT_EQ(lines.size(), 3u) << "one for each line that holds a combination";
  for (const std::string& line : lines) EXPECT_TRUE(ValidJson(line)) << line;
  Json first, third;
  ASSERT_TRUE(JsonReader(lines[0]).Read(first));
  EXPECT_EQ(first["line"].Integer(), 2);
  EXPECT_EQ(first["combination"].text, "AQJT9 - 8765");
  // A rejected combination still gets an object in its place, besides the message on the error
  // output, so a reader can match objects to input lines.
  EXPECT_EQ(lines[1], R"({"schema":1,"line":4,"status":2,"error":"N/S need at least 5 cards in suit"})");
  ASSERT_TRUE(JsonReader(lines[2]).Read(third));
  EXPECT_EQ(third["line"].Integer(), 5);
  EXPECT_EQ(third["combination"].text, "AQ9 - J8765");
  EXPECT_EQ(third["knownWest"].Integer(), 1);
  EXPECT_EQ(third["knownEast"].Integer(), 2);
}

TEST_F(BatchTest, LineNumbersHeadTheTextRecordsOfStandardInputWhenAskedFor) {
  const BatchResult one = Batch({"AQJT9", "8765"});
  const BatchResult plain = Batch({"--stdin"}, "# hands\nAQJT9 8765\nAK 2\n\n AQJT9 8765 #\n");
  EXPECT_EQ(plain.out, one.out + one.out) << "without the option the records stand alone";
  const BatchResult r =
      Batch({"--stdin", "--line-numbers"}, "# hands\nAQJT9 8765\nAK 2\n\n AQJT9 8765 #\n");
  EXPECT_EQ(r.status, kBatchUsage);
  EXPECT_EQ(r.out, "# line 2\n" + one.out + "# line 5\n" + one.out);
  EXPECT_EQ(r.err, "quorvane-batch: line 3: N/S need at least 5 cards in suit\n");

  const BatchResult alone = Batch({"--line-numbers", "AQJT9", "8765"});
  EXPECT_EQ(alone.status, kBatchUsage);
  EXPECT_EQ(alone.err, "quorvane-batch: --line-numbers needs --stdin\n");
}

}  // namespace
