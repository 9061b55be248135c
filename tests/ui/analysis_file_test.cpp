/*
 * Checks byte for byte what a save appends to the analysis file, and what a failed save leaves
 * behind. Each analysis runs in an EvaluatedAnalysis, goes through the fixture's Save to
 * AppendAnalysis, and the file is read back from a temporary directory. Expected texts are put
 * together from the constants below with plain line ends, which CrLf converts for the comparison.
 * A failing save draws a notice and waits for a key, so the key must be queued first and the
 * console must be blank for ExpectNotice to find its rows.
 */
#include "ui/analysis_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "app/menu.h"
#include "platform/clock.h"
#include "platform/file_test_support.h"
#include "strategy/payoff.h"
#include "test_support.h"
#include "ui/analysis_test_support.h"
#include "ui/keys.h"
#include "ui/options.h"

namespace {

using namespace analysis_support;

// Friday 7 March 2025, 09:05:00: day, month, hour and minute below 10.
const sysclock::DateTime kFriday{2025, 3, 7, 5, 9, 5, 0};

const std::string kHeader =
    "Quorvane Analyses File\n"
    "On request, Quorvane appends results of an analysis to this file.\n"
    "You may delete all or part of this file, if you like.\n" +
    std::string(68, '-') + "\n";
const std::string kRule = std::string(42, '-') + "\n";
const std::string kDate = "Friday, 03/07/2025, 09:05:00\n";

// AQJT9 - 8765 with nothing known.
const std::string kPlainResults =
    "Goal Succ prob Tricks Line\n"
    "  5   50.0000%        [A]\n"
    " max           4.5000 [A]\n";

// AQJT9 - 8765 with two of East's cards known.
const std::string kKnownResults =
    "Goal Succ prob Tricks Line\n"
    "  5   54.1667%        [A]\n"
    " max           4.5417 [A]\n";
const std::string kKnownGoals =
    "Line   5        max\n"
    "A    54.1667%   4.5417\n";
// The known cards lie outside this suit and leave East fewer free places: all four missing cards
// are with West in 6.7288%, with East in only 3.1056%.
const std::string kKnownLayouts =
    "West   - East     prob.  A\n"
    "       - Kxxx    3.1056% 4\n"
    "x      - Kxx    15.1398% 4\n"
    "xx     - Kx     20.1863% 4\n"
    "xxx    - K       7.4017% 4\n"
    "K      - xxx     5.0466% 5\n"
    "Kx     - xx     20.1863% 5\n"
    "Kxx    - x      22.2050% 5\n"
    "Kxxx   -         6.7288% 5\n";

// AQ9 - J8765: three lettered lines.
const std::string kSpecialResultsMp =
    "Goal Succ prob Tricks Line\n"
    "  5   16.3913%        [ABC]\n"
    "  4   93.2609%        [C]\n"
    "max & mp-best  4.0965 [C]\n";
const std::string kSpecialResultsImp =
    "Goal Succ prob Tricks Line\n"
    "  5   16.3913%        [ABC]\n"
    "  4   93.2609%        [C]\n"
    "max & imp-best 4.0965 [C]\n";
// A goal's figure adds up the layouts where the line takes at least that many tricks. Line C stays
// below 4 in three rows of the next table, 1.9565 + 2.8261 + 1.9565 = 6.7391%, which leaves
// 93.2609%.
const std::string kSpecialGoals =
    "Line   5         4        max\n"
    "A    16.3913%  71.2174%   3.8761\n"
    "B    16.3913%  84.7826%   4.0117\n"
    "C    16.3913%  93.2609%   4.0965\n";
// The last column has one digit per line in the order A, B, C: 454 means 4 tricks for A and C and
// 5 for B.
const std::string kSpecialLayouts =
    "West   - East     prob.  ABC\n"
    "       - KTxxx   1.9565% 333\n"
    "x      - KTxx    8.4783% 334\n"
    "xx     - KTx    10.1739% 344\n"
    "xxx    - KT      3.3913% 344\n"
    "T      - Kxxx    2.8261% 444\n"
    "Tx     - Kxx    10.1739% 444\n"
    "Txx    - Kx     10.1739% 444\n"
    "Txxx   - K       2.8261% 433\n"
    "K      - Txxx    2.8261% 555\n"
    "Kx     - Txx    10.1739% 445\n"
    "Kxx    - Tx     10.1739% 454\n"
    "Kxxx   - T       2.8261% 344\n"
    "KT     - xxx     3.3913% 555\n"
    "KTx    - xx     10.1739% 544\n"
    "KTxx   - x       8.4783% 444\n"
    "KTxxx  -         1.9565% 333\n";
// Each cell is the share of layouts where the row's line takes more tricks than the column's, less
// the share where it takes fewer. A beats B in 2.8261 + 10.1739 = 13.0000% and loses to it in
// 26.5652%, hence -13.57%; the mirrored cell has the opposite sign.
const std::string kMatchpointPayoffs =
    "Payoff table:\n"
    "      A       B       C \n"
    "A     0.00% -13.57% -22.04%\n"
    "B    13.57%   0.00%  -8.48%\n"
    "C    22.04%   8.48%   0.00%\n";
// 4 hearts doubled, vulnerable, 3 tricks needed.
const std::string kImpPayoffs =
    "Payoff table:\n"
    "      A       B       C \n"
    "A    0.0000 -0.6783 -1.1022\n"
    "B    0.6783  0.0000 -0.4239\n"
    "C    1.1022  0.4239  0.0000\n";

// The fourth flag asks for the payoff table and the fifth for the date line. The results table is
// expected even with the last four flags off.
constexpr OutputOptionsRecord kAllOn{true, true, true, true, true};
constexpr OutputOptionsRecord kAllOff{true, false, false, false, false};
constexpr OutputOptionsRecord kOnlyPayoff{true, false, false, true, false};
constexpr OutputOptionsRecord kPayoffAndDate{true, false, false, true, true};

class AnalysisFileTest : public ConsoleTest {
 protected:
  // The base goes first, as it installs the console. The fixed clock makes the date line
  // predictable.
  void SetUp() override {
    ConsoleTest::SetUp();
    ASSERT_TRUE(dir_.ok());
    settings_.clock = [] { return kFriday; };
  }

  // The record is written from the analysis's own context: it holds the
  // scoring mode and the layouts.
  void Save(const std::string& file, EvaluatedAnalysis& a) {
    AppendAnalysis(a.ctx, settings_, file, a.problem, a.analysis());
  }

  SaveSettings settings_;
  TempDir dir_;
};

// One save into a new file: what goes into the analysis, the output options, and the record
// expected after the file header.
struct RecordCase {
  const char* name;
  const char* north;
  const char* south;
  int knownWest, knownEast;
  Mode mode;
  Contract contract;
  int tricksNeeded;
  OutputOptionsRecord options;
  std::string record;  // with "\n" line ends
};

TEST_F(AnalysisFileTest, RecordHoldsWhatTheModeAndTheOptionsAskFor) {
  // With 3 tricks needed no line ever goes down, and the lines never differ by more than one
  // trick. A doubled vulnerable overtrick is 200 points or 5 IMPs, so B's gain on A is 5 x
  // 13.5652% = 0.6783, the figure in the IMP table.
  const Contract fourHeartsDoubledVul = MakeContract(4, 2, true, false, true);
  const std::vector<RecordCase> cases = {
      {"standard, all options, East's count known", "AQJT9", "8765", 0, 2, Mode::kStandard,
       Contract{}, 1, kAllOn,
       "\nAQJT9 - 8765\nNb known cards West: 0\nNb known cards East: 2\n\n" + kKnownResults +
           "\n" + kKnownGoals + "\n" + kKnownLayouts + "\n\n" + kDate + "\n" + kRule},
      {"standard, options 3 to 6 off", "AQJT9", "8765", 0, 0, Mode::kStandard, Contract{}, 1,
       kAllOff, "\nAQJT9 - 8765\n\n" + kPlainResults + "\n" + kRule},
      {"standard, only the payoff option: no payoff table", "AQJT9", "8765", 0, 0,
       Mode::kStandard, Contract{}, 1, kOnlyPayoff,
       "\nAQJT9 - 8765\n\n" + kPlainResults + "\n" + kRule},
      {"matchpoint, all options", "AQ9", "J8765", 0, 0, Mode::kMatchpoint, Contract{}, 1, kAllOn,
       "\nAQ9 - J8765\n\n" + kSpecialResultsMp + "\n" + kSpecialGoals + "\n" + kSpecialLayouts +
           "\n\n" + kMatchpointPayoffs + "\n" + kDate + "\n" + kRule},
      {"IMP, payoff table and date", "AQ9", "J8765", 0, 0, Mode::kImp, fourHeartsDoubledVul, 3,
       kPayoffAndDate,
       "\nAQ9 - J8765\nContract: 4H X vul\nTricks needed: 3\n\n" + kSpecialResultsImp + "\n" +
           kImpPayoffs + "\n" + kDate + "\n" + kRule},
  };
  int n = 0;
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new name for each case, so that every save creates its file and writes the header.
    const std::string file = dir_.File("Quorvane" + std::to_string(n++) + ".txt");
    settings_.options = c.options;
    EvaluatedAnalysis a(c.north, c.south, c.knownWest, c.knownEast, c.mode, c.contract,
                        c.tricksNeeded);
    ASSERT_NE(a.result, nullptr);
    Save(file, a);
    EXPECT_EQ(ReadWholeFile(file), CrLf(kHeader + c.record));
  }
}

TEST_F(AnalysisFileTest, FirstSaveWritesTheHeaderAndLaterSavesOnlyAppend) {
  settings_.options = kAllOff;
  const std::string file = dir_.File(kAnalysisFileName);
  const std::string first = "\nAQJT9 - 8765\n\n" + kPlainResults + "\n" + kRule;
  {
    EvaluatedAnalysis a("AQJT9", "8765", 0, 0, Mode::kStandard);
    Save(file, a);
    EXPECT_EQ(ReadWholeFile(file), CrLf(kHeader + first));
  }
  {
    EvaluatedAnalysis a("AQJT9", "8765", 0, 2, Mode::kStandard);
    Save(file, a);
    EXPECT_EQ(ReadWholeFile(file),
              CrLf(kHeader + first +
                   "\nAQJT9 - 8765\nNb known cards West: 0\nNb known cards East: 2\n\n" +
                   kKnownResults + "\n" + kRule));
  }
}

// The notes stop in the middle of a line. The line end that opens a record finishes that line, so
// the hands still start on a line of their own, and nothing else is put in between.
TEST_F(AnalysisFileTest, ExistingFileKeepsItsContentsAndGetsNoHeader) {
  settings_.options = kAllOff;
  const std::string file = dir_.File(kAnalysisFileName);
  const std::string notes = "my own notes\r\nno line end at the end";
  WriteWholeFile(file, notes);
  EvaluatedAnalysis a("AQJT9", "8765", 0, 0, Mode::kStandard);
  Save(file, a);
  EXPECT_EQ(ReadWholeFile(file), notes + CrLf("\nAQJT9 - 8765\n\n" + kPlainResults + "\n" + kRule));
}

// Expects the notice in the top four rows of an otherwise blank console, with the cursor on row 5.
// Callers queue exactly one key before the save; none left pending shows that the notice took it.
void ExpectNotice(con::ScriptedBackend& keys) {
  EXPECT_EQ(keys.Pending(), 0u) << "the notice waits for one key";
  EXPECT_EQ(con::RowTextTrimmed(1), "!!! Error writing to Quorvane.txt !!!");
  EXPECT_EQ(con::RowTextTrimmed(2), "The file may be open or read-only.");
  EXPECT_EQ(con::RowTextTrimmed(3), "");
  EXPECT_EQ(con::RowTextTrimmed(4), "press enter");
  EXPECT_EQ(con::WhereY(), 5);
}

// Places that no one, not even root, can append to or create.
TEST_F(AnalysisFileTest, FileThatCanBeNeitherOpenedNorCreatedGivesTheNotice) {
  settings_.options = kAllOff;
  EvaluatedAnalysis a("AQJT9", "8765", 0, 0, Mode::kStandard);
  {
    SCOPED_TRACE("a directory in the way");
    const std::string file = dir_.File(kAnalysisFileName);
    ASSERT_TRUE(std::filesystem::create_directory(file));
    keys().QueueKey(kKeyEnter);
    Save(file, a);
    ExpectNotice(keys());
    EXPECT_TRUE(std::filesystem::is_empty(file));
  }
  {
    SCOPED_TRACE("no such directory");
    con::Reset();
    const std::string file = dir_.File("missing/" + std::string(kAnalysisFileName));
    // A key other than Enter dismisses the notice too.
    keys().QueueKey('y');
    Save(file, a);
    ExpectNotice(keys());
    EXPECT_FALSE(std::filesystem::exists(dir_.File("missing")));
  }
}

TEST_F(AnalysisFileTest, ReadOnlyFileOrDirectoryGivesTheNoticeAndIsLeftAsItWas) {
  settings_.options = kAllOff;
  EvaluatedAnalysis a("AQJT9", "8765", 0, 0, Mode::kStandard);
  for (const bool fileExists : {true, false}) {
    SCOPED_TRACE(fileExists ? "read-only file" : "read-only directory");
    con::Reset();
    // Each round has its own directory, because the second takes write permission away from it.
    // TempDir gives the permission back before it removes the directory.
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string file = dir.File(kAnalysisFileName);
    const std::string before = "Quorvane Analyses File\r\nkept\r\n";
    if (fileExists) {
      WriteWholeFile(file, before);
      ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    } else {
      ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
    }
    // Root can write in spite of the mode bits, so the save would succeed and no notice would
    // come. The skip ends the whole test, not just this round.
    if (::access(fileExists ? file.c_str() : dir.path().c_str(), W_OK) == 0)
      GTEST_SKIP() << "permissions are not enforced for this user (root)";

    keys().QueueKey('y');
    Save(file, a);
    ExpectNotice(keys());
    if (fileExists)
      EXPECT_EQ(ReadWholeFile(file), before);
    else
      EXPECT_FALSE(std::filesystem::exists(file));
  }
}

// A save that fails part way through: the notice of a read-only file, and
// the file exactly as it was, never with part of a record.
TEST_F(AnalysisFileTest, SaveStoppedByTheSizeLimitGivesTheNoticeAndLeavesTheFileAsItWas) {
  settings_.options = kAllOn;
  EvaluatedAnalysis a("AQ9", "J8765", 0, 0, Mode::kMatchpoint);
  const std::string reference = dir_.File("reference.txt");
  Save(reference, a);
  const std::string firstSave = ReadWholeFile(reference);
  const std::string record = firstSave.substr(CrLf(kHeader).size());
  // The first case below leaves room for 500 bytes of the record; a shorter record would fit and
  // nothing would fail.
  ASSERT_GT(record.size(), 600u);
  const std::string notes = "my own notes\r\n";

  struct Case {
    const char* name;
    bool fileExists;
    // Largest size in bytes that the file may reach. The notes have 14 bytes, so a limit of 514
    // stops the save after 500 bytes of the record, and 14 lets nothing be added.
    rlim_t limit;
  };
  const Case cases[] = {
      {"existing file, limit in the middle of the record", true, notes.size() + 500},
      {"existing file, limit at its end", true, notes.size()},
      {"new file, limit in the header", false, 100},
      {"new file, limit after the header", false, CrLf(kHeader).size() + 10},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    con::Reset();
    const std::string file = dir_.File("limited" + std::to_string(n++) + ".txt");
    if (c.fileExists) WriteWholeFile(file, notes);
    keys().QueueKey(kKeyEnter);
    {
      // The limit must hold only inside this block, since the second save below has to succeed.
      file_test::FileSizeLimit limit(c.limit);
      ASSERT_TRUE(limit.ok());
      Save(file, a);
    }
    ExpectNotice(keys());
    if (c.fileExists)
      EXPECT_EQ(ReadWholeFile(file), notes);
    else
      EXPECT_FALSE(file_test::IsThere(file)) << "a file without its header would stay so";

    // With room again, the next save finds the file as the failed one did.
    Save(file, a);
    // The new file still gets its header here, as the failed save left no file, and the old one
    // gets the record just once.
    EXPECT_EQ(ReadWholeFile(file), c.fileExists ? notes + record : firstSave);
  }
}

// The same on a file system of the test's own: full, and read-only, which
// holds for root too.
class AnalysisFileSystemTest : public AnalysisFileTest {
 protected:
  void SetUp() override {
    AnalysisFileTest::SetUp();
    fs_ = std::make_unique<file_test::SmallFileSystem>(dir_.path(), 8);
    if (!fs_->mounted()) GTEST_SKIP() << fs_->why();
    settings_.options = kAllOff;
  }
  // Lets go of the file system while the directory it was set up on still exists; dir_ removes
  // that directory later, when the fixture is destroyed.
  void TearDown() override {
    fs_.reset();
    AnalysisFileTest::TearDown();
  }
  // Saves to the file and expects the notice and the file as it was.
  void ExpectFailedSave(const std::string& file, const std::string& before, bool fileExists) {
    con::Reset();
    keys().QueueKey(kKeyEnter);
    EvaluatedAnalysis a("AQJT9", "8765", 0, 0, Mode::kStandard);
    Save(file, a);
    ExpectNotice(keys());
    if (fileExists)
      EXPECT_EQ(ReadWholeFile(file), before);
    else
      EXPECT_FALSE(file_test::IsThere(file));
  }

  std::unique_ptr<file_test::SmallFileSystem> fs_;
};

TEST_F(AnalysisFileSystemTest, FullFileSystemGivesTheNoticeAndLeavesTheFileAsItWas) {
  // Ends a little before a page boundary: the record begins to fit.
  std::string before = CrLf(kHeader);
  // With pages of 4096 bytes the file has 4076. The first 20 bytes of the record still fit into
  // its last page, and the rest needs a page that the full file system cannot give, so the write
  // fails with part of the record already placed.
  before.resize(file_test::SmallFileSystem::PageSize() - 20, 'x');
  const std::string file = fs_->File(kAnalysisFileName);
  WriteWholeFile(file, before);
  ASSERT_TRUE(fs_->FillUp());
  {
    SCOPED_TRACE("existing file");
    ExpectFailedSave(file, before, true);
  }
  {
    SCOPED_TRACE("new file");
    ExpectFailedSave(fs_->File("new.txt"), "", false);
  }
}

TEST_F(AnalysisFileSystemTest, ReadOnlyFileSystemGivesTheNoticeEvenToRoot) {
  const std::string before = "Quorvane Analyses File\r\nkept\r\n";
  const std::string file = fs_->File(kAnalysisFileName);
  WriteWholeFile(file, before);
  ASSERT_TRUE(fs_->MakeReadOnly());
  {
    SCOPED_TRACE("existing file");
    ExpectFailedSave(file, before, true);
  }
  {
    SCOPED_TRACE("new file");
    ExpectFailedSave(fs_->File("new.txt"), "", false);
  }
}

// The weekday is a field of the input, with 0 for Sunday, 5 for Friday and 6 for Saturday, and has
// to agree with the date.
TEST(AnalysisFileDate, DateLineIsMonthFirstWithTwoDigitFields) {
  struct Case {
    sysclock::DateTime when;
    const char* text;
  };
  const Case cases[] = {
      {kFriday, "Friday, 03/07/2025, 09:05:00"},
      {{2024, 12, 1, 0, 0, 0, 9}, "Sunday, 12/01/2024, 00:00:09"},
      {{2026, 10, 31, 6, 23, 59, 59}, "Saturday, 10/31/2026, 23:59:59"},
  };
  for (const Case& c : cases) EXPECT_EQ(DateTimeText(c.when), c.text);
  EXPECT_EQ(TwoDigits(0), "00");
  EXPECT_EQ(TwoDigits(10), "10");
  // Two digits are the least width; longer numbers are not cut.
  EXPECT_EQ(TwoDigits(2025), "2025");
}

}  // namespace
