/*
 * Checks how the save options are read from the initialisation file, shown and changed on the
 * options screen, and written back. A settings object naming a file in a scratch directory is
 * shared by all steps of a fixture test: the file is prepared, InitOutputOptions loads it, keys
 * are queued, and EditOutputOptions consumes them. The queue has to be filled before the screen
 * runs. Afterwards the tests compare the options in memory, the bytes on disk and the console. The
 * second fixture concentrates on saves that fail, get interrupted or replace an existing file.
 */
#include "ui/options.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/file_test_support.h"
#include "platform/textfile.h"
#include "test_support.h"
#include "ui/keys.h"

namespace {

// None of these lines sets an option when read back: the "3+" in the second stands inside the
// line, not at its start. With CR LF they take 30 + 51 + 2 = 83 bytes; five option lines of 4
// bytes bring a written file to 103.
constexpr const char* kHeader =
    "Quorvane initialisation file\r\n"
    "a line that starts with '3+' means option 3 is on\r\n"
    "\r\n";

OutputOptionsRecord Options(bool o0, bool o3, bool o4, bool o5, bool o6) {
  return OutputOptionsRecord{o0, o3, o4, o5, o6};
}

// Non-fatal checks, so one run reports every option that differs, each under its digit.
void ExpectOptions(const OutputOptionsRecord& actual, const OutputOptionsRecord& expected) {
  EXPECT_EQ(actual.writeEnabled, expected.writeEnabled) << "option 0";
  EXPECT_EQ(actual.strategyGoalTable, expected.strategyGoalTable) << "option 3";
  EXPECT_EQ(actual.tricksTable, expected.tricksTable) << "option 4";
  EXPECT_EQ(actual.payoffTable, expected.payoffTable) << "option 5";
  EXPECT_EQ(actual.dateAndTime, expected.dateAndTime) << "option 6";
}

// Writing to file is off and the four optional parts are on. Options that a file doesn't mention
// end up with these values after InitOutputOptions.
const OutputOptionsRecord kDefaults = Options(false, true, true, true, true);

// The message area of the options screen, from its first column.
std::string MessageRow(int row) {
  const std::string text = con::RowTextTrimmed(row);
  // Column 10 is index 9. The length test matters because substr throws when the start lies beyond
  // the end, as it would on a blank row that was trimmed to nothing.
  return text.size() > 9 ? text.substr(9) : std::string();
}

// The notice of a save that failed, which waits for one key.
void ExpectNotSavedNotice(con::ScriptedBackend& keys) {
  // Callers queue exactly one key beyond Enter. If no notice appeared, that key would still be
  // pending here.
  EXPECT_EQ(keys.Pending(), 0u) << "the notice waits for one key";
  EXPECT_EQ(MessageRow(22), "Could not save the options to 'Quorvane.ini';");
  EXPECT_EQ(MessageRow(23), "they hold for this run only - press any key");
}

// A save that worked: the hints are still in the message area and no key
// was waited for.
void ExpectNoNotice(con::ScriptedBackend& keys) {
  EXPECT_EQ(keys.Pending(), 0u);
  EXPECT_EQ(MessageRow(22), "press \"Enter\" to confirm");
}

// Each test gets a directory of its own for the initialisation file.
class OptionsTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char pattern[] = "/tmp/quorvane-options-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    path_ = dir_ + "/Quorvane.ini";
    settings_.iniPath = path_;
  }
  // Write permission comes back first, because a test may leave the directory at 0500 and then
  // nothing in it could be removed. rmdir takes only an empty directory, so the file and its
  // ".new" neighbour go before it.
  void TearDown() override {
    ::chmod(dir_.c_str(), 0700);
    std::remove(path_.c_str());
    std::remove((path_ + ".new").c_str());
    ::rmdir(dir_.c_str());
    ConsoleTest::TearDown();
  }
  void WriteFile(const std::string& contents) {
    // Binary mode keeps CR, LF and NUL bytes exactly as given; opening truncates, so each call
    // replaces the former contents.
    std::ofstream out(path_, std::ios::binary);
    out << contents;
  }
  // Gives an empty string for a missing file as well as for an empty one; FileExists tells the two
  // apart.
  std::string ReadFile() {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool FileExists() { return ::access(path_.c_str(), F_OK) == 0; }
  // Screen row without trailing blanks, from the options window's first column.
  static std::string PageRow(int row) {
    const std::string text = Row(row);
    return text.size() > 9 ? text.substr(9) : std::string();
  }

  SaveSettings settings_;
  std::string dir_;
  std::string path_;
};

TEST_F(OptionsTest, ReadIniFileTakesOnlyLinesThatCount) {
  struct Case {
    const char* name;
    std::string contents;
    OutputOptionsRecord expected;
  };
  // An option line needs its digit in the first column and '+' or '-' directly after it. In the
  // long-line case 255 z's precede "0+", so a reader that cut lines into pieces of 255 would
  // wrongly switch option 0 on; only "4-" counts. The binary case passes its length, 23, since the
  // string would otherwise end at its first NUL. There "6-" counts although a NUL follows, while
  // "0" followed by a NUL doesn't.
  const std::vector<Case> cases = {
      {"empty file", "", kDefaults},
      {"only 3-", "3-", Options(false, false, true, true, true)},
      {"rest of the line ignored", "0+ and more text\r\n", Options(true, true, true, true, true)},
      {"last one wins", "4+\r\n4-\r\n", Options(false, true, false, true, true)},
      {"other digits, plus first, one character",
       "1-\r\n2-\r\n+3\r\n+-\r\n3\r\n0\r\n-\r\n 3-\r\n5*\r\n", kDefaults},
      {"LF line ends", "0+\n3-\n6-\n", Options(true, false, true, true, false)},
      {"CRLF line ends", "5-\r\n0+\r\n", Options(true, true, true, false, true)},
      {"last line without line end", "3-\r\n6-", Options(false, false, true, true, false)},
      {"text after a long line is not a new line", std::string(255, 'z') + "0+\r\n4-\r\n",
       Options(false, true, false, true, true)},
      {"very long line that counts", "5-" + std::string(5000, 'q') + "\r\n6-\n",
       Options(false, true, true, false, false)},
      {"binary bytes", std::string("\0\xff\x01\r\r\n\x80\x00+\n6-\0junk\n0\x00\n\xfe+", 23),
       Options(false, true, true, true, false)},
      {"the eight-line form", std::string(kHeader) + "0+\r\n3-\r\n4+\r\n5-\r\n6+\r\n",
       Options(true, false, true, false, true)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(c.contents);
    // Starts from the defaults again each time, so no case inherits options from the one before:
    // after "3-" and "6-" in the LF case, the CRLF case expects both back on.
    InitOutputOptions(settings_);
    ExpectOptions(settings_.options, c.expected);
  }
}

TEST_F(OptionsTest, MissingFileKeepsCurrentValues) {
  InitOutputOptions(settings_);
  ExpectOptions(settings_.options, kDefaults);
  settings_.options = Options(true, false, false, true, false);
  // Unlike InitOutputOptions, ReadIniFile sets no defaults. The values differ from the defaults
  // here, so a reset would be noticed.
  ReadIniFile(settings_);
  ExpectOptions(settings_.options, Options(true, false, false, true, false));
  EXPECT_FALSE(FileExists());
}

// A pipe by the name blocked the start for ever, a link to an endless
// device kept it reading; such a file is passed over like a missing one.
TEST_F(OptionsTest, AnIniFileThatIsNoPlainFileKeepsTheDefaults) {
  struct Case {
    const char* name;
    bool (*make)(const std::string& path);
  };
  const Case cases[] = {
      {"pipe", [](const std::string& p) { return ::mkfifo(p.c_str(), 0644) == 0; }},
      {"link to /dev/zero", [](const std::string& p) { return ::symlink("/dev/zero", p.c_str()) == 0; }},
      {"directory", [](const std::string& p) { return ::mkdir(p.c_str(), 0755) == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.make(path_));
    // The opposite of the default in every option, so the check below passes only if
    // InitOutputOptions really set the defaults.
    settings_.options = Options(true, false, false, false, false);
    InitOutputOptions(settings_);
    ExpectOptions(settings_.options, kDefaults);
    ::rmdir(path_.c_str());
    // For each case one of the two removals fails, which is ignored. remove() deletes the link
    // itself, not the device behind it. The name must be free before the next case can create its
    // file.
    std::remove(path_.c_str());
  }
}

TEST_F(OptionsTest, WriteIniFileWritesTheEightLines) {
  settings_.options = Options(true, false, true, false, true);
  WriteIniFile(settings_);
  EXPECT_EQ(ReadFile(), std::string(kHeader) + "0+\r\n3-\r\n4+\r\n5-\r\n6+\r\n");
  settings_.options = kDefaults;
  // The second save has to replace the first: appended text would break the exact comparison.
  WriteIniFile(settings_);
  EXPECT_EQ(ReadFile(), std::string(kHeader) + "0-\r\n3+\r\n4+\r\n5+\r\n6+\r\n");
}

TEST_F(OptionsTest, PageWithoutFileShowsWritingOffAndDimsTheRest) {
  InitOutputOptions(settings_);
  keys().QueueKey(kKeyEsc);
  EditOutputOptions(settings_);
  const std::vector<std::string> page = {
      "Save analysis options",
      std::string(31, '-'),
      "",
      "You may save several result of the analysis",
      "of a suit combination to file.",
      "It will be written to the file 'Quorvane.txt'",
      "in the same directory as 'Quorvane.exe'",
      "",
      "0. [ ] Enable write to file",
      "",
      "The output will consist of:",
      "1.     North - South",
      "2.     Best results and best strategies table",
      "3. [X] Strategy x goal table",
      "4. [X] Tricks table",
      "5. [X] Payoff table (when applicable)",
      "6. [X] Date and time",
      "",
      "Press 0, 3, 4, 5, 6 to change that option",
      "",
      "press \"Enter\" to confirm",
      "press \"ESC\" to exit without saving changes",
  };
  for (std::size_t i = 0; i < page.size(); ++i) {
    // The page begins in row 2, so page[8], the line of option 0, is expected in row 10, and
    // page[20], the Enter hint, in row 22, where a failed save puts its notice.
    const int row = static_cast<int>(i) + 2;
    EXPECT_EQ(PageRow(row), page[i]) << "row " << row;
    // With option 0 off, rows 11 to 18 are dimmed, from the blank line under it down to "6. [X]
    // Date and time". The hints below stay white.
    const int expectedColour = row >= 11 && row <= 18 ? kDarkGrey : kWhite;
    for (std::size_t col = 0; col < page[i].size(); ++col)
      ASSERT_EQ(con::ColourAt(10 + static_cast<int>(col), row), expectedColour)
          << "row " << row << " column " << 10 + col;
  }
  EXPECT_FALSE(FileExists());
}

TEST_F(OptionsTest, OptionZeroOnShowsThePageInWhite) {
  // Called directly, without EditOutputOptions, the page starts at row 1 and column 1, so each
  // line stands one row higher than in the test above.
  ShowOptionsPage(true, false, true, false, true);
  EXPECT_EQ(Row(9), "0. [X] Enable write to file");
  EXPECT_EQ(Row(14), "3. [ ] Strategy x goal table");
  EXPECT_EQ(Row(15), "4. [X] Tricks table");
  EXPECT_EQ(Row(16), "5. [ ] Payoff table (when applicable)");
  EXPECT_EQ(Row(17), "6. [X] Date and time");
  for (int row = 1; row <= 17; ++row)
    if (!Row(row).empty()) {
      EXPECT_EQ(con::ColourAt(1, row), kWhite) << row;
    }
  // The low four bits of the attribute are the text colour.
  EXPECT_EQ(con::TextAttr() & 0x0F, kWhite);
}

TEST_F(OptionsTest, EscDropsChangesAndLeavesTheFileAlone) {
  const std::string old = "3-\n junk\n";
  WriteFile(old);
  InitOutputOptions(settings_);
  // The two 3s cancel out, and 0, 4 and 6 are flipped once. After Esc the options must be those
  // loaded from the file, where only 3 differs from the defaults.
  keys().QueueText("33046");
  keys().QueueKey(kKeyEsc);
  EditOutputOptions(settings_);
  ExpectOptions(settings_.options, Options(false, false, true, true, true));
  // A rewrite would have dropped the junk line and added the header, so equal bytes show that
  // nothing was saved.
  EXPECT_EQ(ReadFile(), old);
}

TEST_F(OptionsTest, EnterWithoutChangeRewritesTheFileInItsEightLineForm) {
  WriteFile("6-\nsomething else\n0+\n");
  InitOutputOptions(settings_);
  keys().QueueKey(kKeyEnter);
  EditOutputOptions(settings_);
  ExpectOptions(settings_.options, Options(true, true, true, true, false));
  EXPECT_EQ(ReadFile(), std::string(kHeader) + "0+\r\n3+\r\n4+\r\n5+\r\n6-\r\n");
}

TEST_F(OptionsTest, ConfirmedChangesTakeEffectAndAreWritten) {
  InitOutputOptions(settings_);
  // Only the digits of the options change anything; an extended key's scan
  // code is no digit, even where its value is that of one.
  keys().QueueText("0451x2\x01");
  keys().QueueKey(128 + '3');
  keys().QueueKey(kKeyF1);
  keys().QueueText("6\r");
  EditOutputOptions(settings_);
  // From the defaults, 0 goes on and 4, 5 and 6 go off, while 1, 2, 'x', the control character and
  // both extended keys change nothing.
  ExpectOptions(settings_.options, Options(true, true, false, false, false));
  EXPECT_EQ(ReadFile(), std::string(kHeader) + "0+\r\n3+\r\n4-\r\n5-\r\n6-\r\n");
  InitOutputOptions(settings_);
  ExpectOptions(settings_.options, Options(true, true, false, false, false));
}

TEST_F(OptionsTest, OptionsScreenGivesTheCallerItsConsoleBack) {
  InitOutputOptions(settings_);
  // A window, cursor and colour unlike those of the options page, so anything the screen failed to
  // restore would show.
  con::Window(3, 5, 60, 20);
  con::GotoXY(4, 6);
  con::TextColor(kGreen);
  keys().QueueText("0\x1b");
  EditOutputOptions(settings_);
  EXPECT_EQ(con::WindowLeft(), 3);
  EXPECT_EQ(con::WindowTop(), 5);
  EXPECT_EQ(con::WindowRight(), 60);
  EXPECT_EQ(con::WindowBottom(), 20);
  EXPECT_EQ(con::WhereX(), 4);
  EXPECT_EQ(con::WhereY(), 6);
  EXPECT_EQ(con::TextAttr() & 0x0F, kGreen);
}

TEST_F(OptionsTest, UnwritableFileLeavesOptionsInEffectAndTheOldFileWhole) {
  const std::string old = "0-\n3-\n";
  WriteFile(old);
  InitOutputOptions(settings_);
  // Without write permission on the directory no file can be created or replaced in it, though the
  // old file's own mode is unchanged.
  ASSERT_EQ(::chmod(dir_.c_str(), 0500), 0);
  // Root passes permission checks regardless, and the save would then succeed.
  if (::access(dir_.c_str(), W_OK) == 0) GTEST_SKIP() << "directory permissions not enforced";
  // Flips option 0, confirms, and answers the notice with the space.
  keys().QueueText("0\r ");
  EditOutputOptions(settings_);
  ExpectNotSavedNotice(keys());
  ExpectOptions(settings_.options, Options(true, false, true, true, true));
  EXPECT_EQ(ReadFile(), old);
  ReadIniFile(settings_);  // the file still says what it said
  ExpectOptions(settings_.options, Options(false, false, true, true, true));
}

TEST_F(OptionsTest, FileInAMissingDirectoryKeepsTheOptionsAndSaysSo) {
  InitOutputOptions(settings_);
  // The directory "absent" is never created. The path changes only after loading, so the options
  // start from the defaults.
  settings_.iniPath = dir_ + "/absent/Quorvane.ini";
  keys().QueueText("5\r ");
  EditOutputOptions(settings_);
  ExpectNotSavedNotice(keys());
  ExpectOptions(settings_.options, Options(false, true, true, false, true));
}

// The initialisation file in a directory under the test temp directory,
// where a small file system can be mounted for it.
class IniFileTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    ASSERT_TRUE(dir_.ok());
    UseIniIn(dir_.path());
  }
  void TearDown() override {
    // Lets go of the small file system while the directory it was made in still exists; dir_ lasts
    // as long as the fixture object.
    fs_.reset();
    ConsoleTest::TearDown();
  }
  // Sets the file, its temporary and the path in the settings together, since the checks rely on
  // all three belonging to the same file.
  void UseIniIn(const std::string& directory) {
    path_ = directory + "/" + kIniFileName;
    temp_ = files::TemporaryFor(path_);
    settings_.iniPath = path_;
  }
  // A small file system for the file, or a reason to skip.
  bool MountSmallFileSystem() {
    fs_ = std::make_unique<file_test::SmallFileSystem>(dir_.path(), 4);
    // fs_ is kept on failure, because the caller asks it for the reason to skip.
    if (!fs_->mounted()) return false;
    UseIniIn(fs_->path());
    return true;
  }
  // Options 0 and 3 flipped on the screen and confirmed with Enter.
  void ConfirmAChange(bool expectNotice) {
    // Starts from a fresh screen, so that a notice left by an earlier save in the same test can't
    // satisfy the checks.
    con::Reset();
    keys().QueueText("03\r");
    // Queued only when a notice is due: without one, this key would stay pending and
    // ExpectNotSavedNotice would fail.
    if (expectNotice) keys().QueueKey(kKeyEnter);
    EditOutputOptions(settings_);
  }
  // The options of kOldFile, with 0 and 3 flipped, hold for the run; the file
  // still holds the old ones.
  void ExpectChangeKeptForThisRunOnly() {
    // kOldFile over the defaults gives 0 on, 3 off, 6 off; flipping 0 and 3 gives the values here.
    // They must be checked before ReadIniFile below overwrites them with the file's.
    ExpectOptions(settings_.options, Options(false, true, true, true, false));
    EXPECT_EQ(file_test::ReadAll(path_), kOldFile);
    EXPECT_FALSE(file_test::IsThere(temp_)) << "the temporary is left behind";
    ReadIniFile(settings_);
    ExpectOptions(settings_.options, Options(true, false, true, true, false));
  }

  static constexpr const char* kOldFile = "0+\r\n3-\r\n6-\r\n";
  // The result of ConfirmAChange on kOldFile. Options 4 and 5, which the old file leaves out, are
  // written with their defaults.
  static constexpr const char* kNewFile =
      "Quorvane initialisation file\r\n"
      "a line that starts with '3+' means option 3 is on\r\n"
      "\r\n"
      "0-\r\n3+\r\n4+\r\n5+\r\n6-\r\n";

  SaveSettings settings_;
  file_test::ScratchDir dir_;
  std::unique_ptr<file_test::SmallFileSystem> fs_;
  std::string path_;
  std::string temp_;
};

TEST_F(IniFileTest, FailedSaveShowsANoticeAndKeepsTheChangeForThisRun) {
  {
    SCOPED_TRACE("a directory named like the file");
    ASSERT_EQ(::mkdir(path_.c_str(), 0755), 0);
    InitOutputOptions(settings_);
    ConfirmAChange(true);
    ExpectNotSavedNotice(keys());
    ExpectOptions(settings_.options, Options(true, false, true, true, true));
    EXPECT_TRUE(std::filesystem::is_directory(path_));
    EXPECT_FALSE(file_test::IsThere(temp_));
    // rmdir succeeds only on an empty directory, so this also shows that the save put nothing
    // inside. The next block needs the name for a regular file.
    ASSERT_EQ(::rmdir(path_.c_str()), 0);
  }
  {
    SCOPED_TRACE("a directory named like its temporary");
    file_test::WriteAll(path_, kOldFile);
    ASSERT_EQ(::mkdir(temp_.c_str(), 0755), 0);
    InitOutputOptions(settings_);
    ConfirmAChange(true);
    ExpectNotSavedNotice(keys());
    ExpectOptions(settings_.options, Options(false, true, true, true, false));
    EXPECT_EQ(file_test::ReadAll(path_), kOldFile);
    // The obstacle must survive the failed save. ExpectChangeKeptForThisRunOnly can't be used in
    // this block, since it demands that nothing exists under the temporary's name.
    EXPECT_TRUE(std::filesystem::is_directory(temp_));
    ASSERT_EQ(::rmdir(temp_.c_str()), 0);
  }
  {
    SCOPED_TRACE("a file-size limit below the file's length");
    file_test::WriteAll(path_, kOldFile);
    InitOutputOptions(settings_);
    {
      // The new contents take 103 bytes, so 40 stops the write part way. The limit object lives
      // only in this inner block, and the checks come after it.
      file_test::FileSizeLimit limit(40);
      ASSERT_TRUE(limit.ok());
      ConfirmAChange(true);
    }
    ExpectNotSavedNotice(keys());
    ExpectChangeKeptForThisRunOnly();
  }
}

TEST_F(IniFileTest, FullOrReadOnlyFileSystemShowsTheNoticeEvenToRoot) {
  // Root gets past permission bits, but not past a full or read-only file system.
  if (!MountSmallFileSystem()) GTEST_SKIP() << fs_->why();
  file_test::WriteAll(path_, kOldFile);
  {
    SCOPED_TRACE("full");
    ASSERT_TRUE(fs_->FillUp());
    InitOutputOptions(settings_);
    ConfirmAChange(true);
    ExpectNotSavedNotice(keys());
    ExpectChangeKeptForThisRunOnly();
    fs_->MakeRoomAgain();
  }
  {
    SCOPED_TRACE("read-only");
    // Comes last because the file system takes no more changes after this; the file written before
    // the first block serves both cases.
    ASSERT_TRUE(fs_->MakeReadOnly());
    InitOutputOptions(settings_);
    ConfirmAChange(true);
    ExpectNotSavedNotice(keys());
    ExpectChangeKeptForThisRunOnly();
  }
}

TEST_F(IniFileTest, ReplacedFileKeepsItsPermissions) {
  // Read-only stays read-only, and private stays private.
  for (const mode_t mode : {0444, 0600}) {
    // The trace prints the mode in decimal: 292 for 0444 and 384 for 0600.
    SCOPED_TRACE(mode);
    ::unlink(path_.c_str());
    // The unlink before it is needed: the file of the first round is left at 0444, and an ordinary
    // user couldn't open it for writing.
    file_test::WriteAll(path_, kOldFile);
    ASSERT_EQ(::chmod(path_.c_str(), mode), 0);
    InitOutputOptions(settings_);
    ConfirmAChange(false);
    ExpectNoNotice(keys());
    EXPECT_EQ(file_test::ReadAll(path_), kNewFile);
    EXPECT_EQ(file_test::ModeOf(path_), mode);
  }
}

TEST_F(IniFileTest, SymbolicLinkIsWrittenThroughToItsTarget) {
  ASSERT_EQ(::mkdir(dir_.File("settings").c_str(), 0755), 0);
  const std::string target = dir_.File("settings/quorvane.ini");
  // A relative target is resolved from the directory of the link, so this names the same file as
  // target.
  ASSERT_EQ(::symlink("settings/quorvane.ini", path_.c_str()), 0);
  // The order matters: the dangling case needs the target absent, and its save creates it.
  for (const bool targetExists : {false, true}) {
    SCOPED_TRACE(targetExists ? "target exists" : "dangling link");
    if (targetExists) file_test::WriteAll(target, kOldFile);
    InitOutputOptions(settings_);
    ConfirmAChange(false);
    ExpectNoNotice(keys());
    EXPECT_TRUE(std::filesystem::is_symlink(path_));
    // Without a file the defaults were changed.
    const std::string expected =
        targetExists ? kNewFile : std::string(kHeader) + "0+\r\n3-\r\n4+\r\n5+\r\n6+\r\n";
    // Read by the target's own name, so a save that wrote somewhere else would be noticed.
    EXPECT_EQ(file_test::ReadAll(target), expected);
  }
}

// A save killed while it writes the temporary leaves it behind; the next
// save cleans it up, and the file in between is the old one, whole.
TEST_F(IniFileTest, TemporaryLeftByAKilledSaveIsCleanedUpByTheNext) {
  file_test::WriteAll(path_, kOldFile);
  InitOutputOptions(settings_);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child works on its own copy of the options, so the parent's stay as loaded. It must leave
  // through _exit: returning would run the rest of the test and its clean-up a second time.
  if (child == 0) {
    // SIGXFSZ at its default ends the child in the middle of the write.
    ::signal(SIGXFSZ, SIG_DFL);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit is lowered, to 40 of the 103 bytes that the save has to write.
    limit.rlim_cur = 40;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    settings_.options.writeEnabled = false;
    WriteIniFile(settings_);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A save that got through would end the child with status 0 and fail here.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;
  ASSERT_TRUE(file_test::IsThere(temp_));
  // Cut within the header: its first line of 30 bytes and 10 bytes of the second.
  EXPECT_EQ(file_test::ReadAll(temp_).size(), 40u);
  EXPECT_EQ(file_test::ReadAll(path_), kOldFile);

  // No reload is needed: the parent still holds the options of kOldFile, and flipping 0 and 3
  // yields kNewFile.
  ConfirmAChange(false);
  ExpectNoNotice(keys());
  EXPECT_EQ(file_test::ReadAll(path_), kNewFile);
  EXPECT_FALSE(file_test::IsThere(temp_));
}

}  // namespace
