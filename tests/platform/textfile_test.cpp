/*
 * Checks how text files are appended to, created, replaced and read when something goes wrong: a
 * write that fails part way, a second writer, or a path that is no plain file. Text given to a
 * TextFile waits in memory until Close, so lock, header, write and undo are all judged by the
 * result of Close and by the bytes then on disk. ReplaceAtomically is checked by the old contents,
 * the new contents and the temporary's name. Failures are real ones, caused by a file size limit
 * or a full file system, and each limit sits in a block of its own so that later writes are free
 * of it.
 */
#include "platform/textfile.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_test_support.h"

namespace {

using namespace file_test;

// Lines of CR LF text, `count` of them, 30 bytes each.
std::string Lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    std::string line = "line " + std::to_string(i);
    // Pads to 28 characters, so that with CR LF each line has 30 bytes whatever the digits of its
    // number. The tests compute limits and cut points from this: Lines(100) is 3000 bytes.
    line.resize(28, '.');
    text += line + "\r\n";
  }
  return text;
}

// googletest builds a new fixture object for each test, so dir_ is new each time too. Tests rely
// on that when they reuse names: mkdir and mkfifo fail on a name that already exists.
class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.ok()); }

  // Appends `text` to the file as one TextFile; the result of the close.
  static bool Append(const std::string& path, const std::string& text) {
    files::TextFile file;
    if (!file.OpenAppend(path)) return false;
    // The result of Write is not looked at, since it only collects the text; a failure to store it
    // shows in Close. A false from this helper can therefore mean a refused open as well as a
    // failed write.
    file.Write(text);
    return file.Close();
  }
  static bool Create(const std::string& path, const std::string& text) {
    files::TextFile file;
    if (!file.CreateNew(path)) return false;
    file.Write(text);
    return file.Close();
  }

  ScratchDir dir_;
};

// The 9000 bytes of Lines(300) are there so that a writer passing text on in buffers of a few KiB
// would be caught with part of it in the file before the Close.
TEST_F(TextFileTest, WrittenTextReachesTheFileOnlyAtTheCloseAndInOnePiece) {
  const std::string path = dir_.File("a.txt");
  WriteAll(path, "old\r\n");
  files::TextFile file;
  ASSERT_TRUE(file.OpenAppend(path));
  EXPECT_TRUE(file.Write("one\r\n"));
  EXPECT_TRUE(file.Write(Lines(300)));
  // A kill now loses the record as a whole, instead of leaving its first
  // buffers in the file.
  EXPECT_EQ(ReadAll(path), "old\r\n");
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(ReadAll(path), "old\r\none\r\n" + Lines(300));
  EXPECT_FALSE(file.Write("after the close"));
}

// The file has 1200 bytes and the append brings 3000, so 4200 is the smallest limit that fits. At
// 1200 not one byte can be added; at 2434 the system takes 1234 bytes, 41 whole lines and 4 bytes
// of the next, before it refuses more. That part must be cut off again, back to 1200.
TEST_F(TextFileTest, AppendStoppedByTheSizeLimitCutsTheFileBackToItsOldLength) {
  const std::string old = Lines(40);    // 1200 bytes
  const std::string text = Lines(100);  // 3000 bytes
  struct Case {
    const char* name;
    rlim_t limit;
    bool fits;
  };
  const Case cases[] = {
      {"old file already over the limit", 500, false},
      {"limit at the old end", 1200, false},
      {"limit in the middle of a line", 1200 + 1234, false},
      {"one byte short", 4199, false},
      {"exactly enough", 4200, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_.File("limited.txt");
    WriteAll(path, old);
    bool closed = false;
    {
      // Lives only for this block: the next round's WriteAll has to store 1200 bytes, which the
      // 500 of the first case would not allow.
      FileSizeLimit limit(c.limit);
      ASSERT_TRUE(limit.ok());
      closed = Append(path, text);
    }
    EXPECT_EQ(closed, c.fits);
    EXPECT_EQ(ReadAll(path), c.fits ? old + text : old);
  }
}

// 3000 bytes against a limit of 1000: the file is made and can be partly filled before the write
// fails, so Close has to remove it. The second Create, with the limit gone, shows that the name is
// free again.
TEST_F(TextFileTest, NewFileThatCannotBeWrittenWholeIsRemovedAgain) {
  const std::string path = dir_.File("new.txt");
  {
    FileSizeLimit limit(1000);
    ASSERT_TRUE(limit.ok());
    EXPECT_FALSE(Create(path, Lines(100)));
  }
  // No empty or half file stays behind to be taken for an existing one.
  EXPECT_FALSE(IsThere(path));
  EXPECT_TRUE(Create(path, Lines(100)));
  EXPECT_EQ(ReadAll(path), Lines(100));
}

// The reader is opened with O_NONBLOCK because opening a pipe for reading otherwise waits for a
// writer. Both ways of opening must refuse each path and leave the object closed.
TEST_F(TextFileTest, OnlyPlainFilesAreOpenedForWriting) {
  const std::string directory = dir_.File("dir");
  const std::string pipe = dir_.File("pipe");
  ASSERT_EQ(::mkdir(directory.c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  // With somebody reading, a pipe opens for writing; it still must not be
  // taken, since it cannot be cut back after a failed write.
  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  for (const std::string& path : {directory, pipe, std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    files::TextFile file;
    EXPECT_FALSE(file.OpenAppend(path));
    EXPECT_FALSE(file.CreateNew(path));
    EXPECT_FALSE(file.IsOpen());
  }
  ::close(reader);
}

// Runs on a small mounted file system inside the scratch directory, so that running out of space
// can be provoked for real. Where it cannot be mounted the tests are skipped with the reason, not
// failed.
class SmallFileSystemTest : public TextFileTest {
 protected:
  void SetUp() override {
    TextFileTest::SetUp();
    fs_ = std::make_unique<SmallFileSystem>(dir_.path(), 4);
    if (!fs_->mounted()) GTEST_SKIP() << fs_->why();
  }
  // Releases the file system while dir_, which holds its mount point, still exists.
  void TearDown() override { fs_.reset(); }

  std::unique_ptr<SmallFileSystem> fs_;
};

// Of the 300 new bytes, 10 fit into the last page and 290 do not, so the append fails after it has
// already changed the file. The same append after MakeRoomAgain shows that the failure left
// nothing that hinders a later one.
TEST_F(SmallFileSystemTest, AppendToAFullFileSystemLeavesTheFileAsItWas) {
  // The old text ends just before a page boundary, so that the new text
  // fills the page and then finds no next one: a short write, then ENOSPC.
  const std::string old(SmallFileSystem::PageSize() - 10, 'o');
  const std::string path = fs_->File("full.txt");
  WriteAll(path, old);
  ASSERT_TRUE(fs_->FillUp());
  EXPECT_FALSE(Append(path, Lines(10)));
  EXPECT_EQ(ReadAll(path), old);
  EXPECT_FALSE(Create(fs_->File("new.txt"), Lines(10)));
  EXPECT_FALSE(IsThere(fs_->File("new.txt")));

  fs_->MakeRoomAgain();
  EXPECT_TRUE(Append(path, Lines(10)));
  EXPECT_EQ(ReadAll(path), old + Lines(10));
}

// The new text goes to the temporary first, so a lack of space is met there and the old file is
// never touched.
TEST_F(SmallFileSystemTest, ReplacingOnAFullFileSystemKeepsTheOldFileAndNoTemporary) {
  const std::string path = fs_->File("settings.ini");
  WriteAll(path, "old\r\n");
  ASSERT_TRUE(fs_->FillUp());
  EXPECT_FALSE(files::ReplaceAtomically(path, Lines(10)));
  EXPECT_EQ(ReadAll(path), "old\r\n");
  EXPECT_FALSE(IsThere(files::TemporaryFor(path)));
}

// Two different causes of failure: first the limit of 100 stops the 300 bytes of the temporary,
// then, with no limit, a directory occupies the temporary's name. The directory is made only after
// the first check, which needs the name to be free.
TEST_F(TextFileTest, FailedReplaceKeepsTheOldFileAndLeavesNoTemporary) {
  const std::string path = dir_.File("settings.ini");
  const std::string temp = files::TemporaryFor(path);
  WriteAll(path, "old\r\n");
  {
    FileSizeLimit limit(100);
    ASSERT_TRUE(limit.ok());
    EXPECT_FALSE(files::ReplaceAtomically(path, Lines(10)));
  }
  EXPECT_EQ(ReadAll(path), "old\r\n");
  EXPECT_FALSE(IsThere(temp));

  // A directory by the temporary's name is not removed to make way.
  ASSERT_EQ(::mkdir(temp.c_str(), 0755), 0);
  EXPECT_FALSE(files::ReplaceAtomically(path, Lines(10)));
  EXPECT_EQ(ReadAll(path), "old\r\n");
  EXPECT_TRUE(std::filesystem::is_directory(temp));
}

// A rename would put a plain file in place of a pipe without complaint, so the kind of the target
// has to be looked at beforehand. For the link it is the kind of what it leads to that counts,
// here a character device.
TEST_F(TextFileTest, ReplaceNeverPutsAPlainFileInPlaceOfAnotherKind) {
  const std::string directory = dir_.File("dir.ini");
  const std::string pipe = dir_.File("pipe.ini");
  ASSERT_EQ(::mkdir(directory.c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  const std::string viaLink = dir_.File("null.ini");
  ASSERT_EQ(::symlink("/dev/null", viaLink.c_str()), 0);
  for (const std::string& path : {directory, pipe, viaLink}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(files::ReplaceAtomically(path, "text\r\n"));
    EXPECT_FALSE(IsThere(files::TemporaryFor(path)));
  }
  EXPECT_TRUE(std::filesystem::is_directory(directory));
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

// Modes 0444 and 0400 give nobody the right to write, yet the replace must succeed: putting a new
// file in place by rename needs rights on the directory, not on the old file. The file is unlinked
// before each round because WriteAll could not reopen a read-only one without root's rights.
TEST_F(TextFileTest, ReplacedFileKeepsItsPermissions) {
  for (const mode_t mode : {0444, 0400, 0600, 0640, 0664}) {
    SCOPED_TRACE(mode);
    const std::string path = dir_.File("mode.ini");
    ::unlink(path.c_str());
    WriteAll(path, "old\r\n");
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    EXPECT_TRUE(files::ReplaceAtomically(path, "new\r\n"));
    EXPECT_EQ(ReadAll(path), "new\r\n");
    EXPECT_EQ(ModeOf(path), mode);
  }
}

TEST_F(TextFileTest, ReplacedFileKeepsItsOwnerWhereTheUserMayGiveFilesAway) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
  const std::string path = dir_.File("owner.ini");
  WriteAll(path, "old\r\n");
  // Owner and group differ from each other, so a swap of the two would show. The mode is set after
  // the chown, which may clear mode bits.
  ASSERT_EQ(::chown(path.c_str(), 4321, 4322), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  EXPECT_TRUE(files::ReplaceAtomically(path, "new\r\n"));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 4322u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(TextFileTest, ReplaceWritesThroughSymbolicLinksToTheirTarget) {
  ASSERT_EQ(::mkdir(dir_.File("real").c_str(), 0755), 0);
  struct Case {
    const char* name;
    // The first entry is the link that is handed to ReplaceAtomically; later entries continue the
    // chain. Links are not removed between cases, so each case needs link names of its own.
    std::vector<std::pair<std::string, std::string>> links;  // link, what it holds
    std::string target;
  };
  // An absolute target has to be built from dir_, while relative ones are resolved from the
  // directory of the link that holds them. So real/up.ini, holding ../real/up-target.ini, leads to
  // real/up-target.ini; resolved from the scratch directory itself it would lead outside it.
  const std::string absoluteTarget = dir_.File("real/absolute.ini");
  const std::vector<Case> cases = {
      {"relative link", {{"rel.ini", "real/relative.ini"}}, "real/relative.ini"},
      {"absolute link", {{"abs.ini", absoluteTarget}}, "real/absolute.ini"},
      {"link to a link", {{"first.ini", "second.ini"}, {"second.ini", "real/chain.ini"}},
       "real/chain.ini"},
      {"link relative to its own directory", {{"real/up.ini", "../real/up-target.ini"}},
       "real/up-target.ini"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [link, contents] : c.links)
      ASSERT_EQ(::symlink(contents.c_str(), dir_.File(link).c_str()), 0);
    const std::string target = dir_.File(c.target);
    // The target is unlinked at the start of both rounds, so in the second the link points at
    // nothing and the replace has to make the file there, leaving the link a link.
    for (const bool targetExists : {true, false}) {
      SCOPED_TRACE(targetExists ? "target exists" : "dangling link");
      ::unlink(target.c_str());
      if (targetExists) {
        WriteAll(target, "old\r\n");
        ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
      }
      const std::string link = dir_.File(c.links.front().first);
      EXPECT_TRUE(files::ReplaceAtomically(link, "new\r\n"));
      EXPECT_TRUE(std::filesystem::is_symlink(link));
      EXPECT_EQ(ReadAll(target), "new\r\n");
      if (targetExists) {
        EXPECT_EQ(ModeOf(target), 0640u);
      }
      EXPECT_FALSE(IsThere(files::TemporaryFor(target)));
      EXPECT_FALSE(IsThere(files::TemporaryFor(link)));
    }
  }
}

// Each link leads to the other, so following them never reaches a file. The call has to give up
// and return false, with both links kept.
TEST_F(TextFileTest, LinksThatGoRoundInACircleFail) {
  const std::string a = dir_.File("a.ini");
  const std::string b = dir_.File("b.ini");
  ASSERT_EQ(::symlink("b.ini", a.c_str()), 0);
  ASSERT_EQ(::symlink("a.ini", b.c_str()), 0);
  EXPECT_FALSE(files::ReplaceAtomically(a, "new\r\n"));
  EXPECT_TRUE(std::filesystem::is_symlink(a));
  EXPECT_TRUE(std::filesystem::is_symlink(b));
}

// The temporary's name depends on the path alone, so one left by a killed run lies exactly where
// the next replace wants to write. It must be removed, not reused: a read-only one could not be
// opened for writing by an ordinary user, and writing through a link would overwrite the victim.
TEST_F(TextFileTest, StaleTemporaryIsRemovedByTheNextReplace) {
  const std::string path = dir_.File("stale.ini");
  const std::string temp = files::TemporaryFor(path);
  const std::string victim = dir_.File("victim.txt");
  WriteAll(victim, "not to be written\r\n");
  struct Case {
    const char* name;
    // Puts the stale temporary in place; the lambdas capture nothing, so they convert to this
    // plain pointer.
    void (*make)(const std::string& temp, const std::string& victim);
  };
  const Case cases[] = {
      {"half-written file",
       [](const std::string& t, const std::string&) { WriteAll(t, "0+\r\n3"); }},
      {"read-only file",
       [](const std::string& t, const std::string&) {
         WriteAll(t, "junk");
         ::chmod(t.c_str(), 0400);
       }},
      {"link to another file",
       [](const std::string& t, const std::string& v) {
         ASSERT_EQ(::symlink(v.c_str(), t.c_str()), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteAll(path, "old\r\n");
    c.make(temp, victim);
    ASSERT_TRUE(IsThere(temp));
    EXPECT_TRUE(files::ReplaceAtomically(path, "new\r\n"));
    EXPECT_EQ(ReadAll(path), "new\r\n");
    EXPECT_FALSE(IsThere(temp));
    EXPECT_EQ(ReadAll(victim), "not to be written\r\n");
  }
}

// Two instances of the program saving into one file: the second saves while
// the first has opened the file and not yet written, then the first's write
// fails. Only the first's own bytes may go.
TEST_F(TextFileTest, AFailedWriteKeepsWhatAnotherWriterAddedMeanwhile) {
  struct Case {
    const char* name;
    const char* old;  // nullptr: no file, the first writer makes it
  };
  const Case cases[] = {{"appending to a kept file", "old\r\n"}, {"making the file", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_.File("shared.txt");
    ::unlink(path.c_str());
    if (c.old) WriteAll(path, c.old);
    const std::string before = c.old ? c.old : "";
    files::TextFile first;
    ASSERT_TRUE(c.old ? first.OpenAppend(path) : first.CreateNew(path));
    first.Write(Lines(100));
    // Both appends finish while first is open, so an open file that waits for its Close must not
    // hold the lock.
    ASSERT_TRUE(Append(path, "second\r\n"));
    ASSERT_TRUE(Append(path, "third\r\n"));
    bool closed = true;
    {
      FileSizeLimit limit(before.size() + 100);
      ASSERT_TRUE(limit.ok());
      closed = first.Close();
    }
    EXPECT_FALSE(closed);
    EXPECT_EQ(ReadAll(path), before + "second\r\nthird\r\n");
  }
}

// The first save of a new file fails and removes the file again, while
// another instance has it open to append: that one's text must reach a file
// by the name, not the removed one.
TEST_F(TextFileTest, AWriterWhoseFileWasRemovedWritesToTheFileMadeAnew) {
  const std::string path = dir_.File("new.txt");
  files::TextFile first, second;
  ASSERT_TRUE(first.CreateNew(path));
  first.SetHeader("header\r\n");
  first.Write(Lines(100));
  ASSERT_TRUE(second.OpenAppend(path));
  second.SetHeader("header\r\n");
  second.Write("second\r\n");
  {
    FileSizeLimit limit(100);
    ASSERT_TRUE(limit.ok());
    EXPECT_FALSE(first.Close());
  }
  EXPECT_TRUE(second.Close());
  EXPECT_EQ(ReadAll(path), "header\r\nsecond\r\n");
}

// Whether the header is due is decided at the Close, by the length of the file then, not by who
// made it. When first closes, the file already holds header and text, so first adds its text
// alone.
TEST_F(TextFileTest, TheHeaderIsWrittenOnlyIntoAnEmptyFile) {
  const std::string path = dir_.File("headed.txt");
  files::TextFile first, second;
  // Both find no file; the first makes it, the second then opens it.
  ASSERT_TRUE(first.OpenAppendOrCreate(path));
  ASSERT_TRUE(second.OpenAppendOrCreate(path));
  for (files::TextFile* file : {&first, &second}) file->SetHeader("header\r\n");
  first.Write("first\r\n");
  second.Write("second\r\n");
  // The one that opened the existing file writes first: it gets the header.
  EXPECT_TRUE(second.Close());
  EXPECT_TRUE(first.Close());
  EXPECT_EQ(ReadAll(path), "header\r\nsecond\r\nfirst\r\n");
}

// A flock belongs to the open file, not to the process, so this descriptor blocks the writer even
// within one program. The append needs a thread of its own, since its Close waits until this
// thread unlocks.
TEST_F(TextFileTest, TheTextWaitsWhileAnotherWriterHoldsTheFile) {
  const std::string path = dir_.File("locked.txt");
  WriteAll(path, "old\r\n");
  const int other = ::open(path.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  bool closed = false;
  std::thread writer([&] { closed = Append(path, "new\r\n"); });
  // Gives the writer time to reach the lock; a writer that did not wait would have changed the
  // file by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // The other writer's text, still being written, ends the file meanwhile.
  EXPECT_EQ(ReadAll(path), "old\r\n");
  ASSERT_EQ(::write(other, "other\r\n", 7), 7);
  ::flock(other, LOCK_UN);
  // Only after the join may closed be read, as the thread writes it without a lock.
  writer.join();
  ::close(other);
  EXPECT_TRUE(closed);
  EXPECT_EQ(ReadAll(path), "old\r\nother\r\nnew\r\n");
}

TEST_F(TextFileTest, OnlyPlainFilesAreRead) {
  const std::string directory = dir_.File("dir");
  const std::string pipe = dir_.File("pipe");
  ASSERT_EQ(::mkdir(directory.c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  // A pipe with no writer would block the open; a device such as /dev/zero
  // never ends.
  for (const std::string& path : {directory, pipe, std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    files::TextFile file;
    EXPECT_FALSE(file.OpenRead(path, 1000));
    EXPECT_FALSE(file.IsOpen());
  }
}

// The bound covers the file as a whole: of the ten lines, three take 90 bytes and the fourth gets
// the remaining 10, still counted as a line. The 1000 given to ReadLine is larger than the whole
// bound, so it never does the cutting here. Lines(3) ends in a line end and must not yield an
// empty fourth line.
TEST_F(TextFileTest, ReadingStopsAtTheBytesAllowed) {
  const std::string path = dir_.File("long.txt");
  struct Case {
    const char* name;
    std::string text;
    std::size_t lines;  // the lines read within 100 bytes
  };
  const Case cases[] = {
      {"short lines", Lines(10), 4},               // 30 bytes a line: the fourth is cut
      {"no line end", std::string(5000, 'x'), 1},  // one line, cut at 100 bytes
      {"within the bound", Lines(3), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteAll(path, c.text);
    files::TextFile file;
    ASSERT_TRUE(file.OpenRead(path, 100));
    std::string line;
    std::size_t read = 0, characters = 0;
    while (file.ReadLine(line, 1000)) {
      ++read;
      characters += line.size();
    }
    EXPECT_EQ(read, c.lines);
    EXPECT_LE(characters, 100u);
  }
}

// A rename would give only this name the new contents and leave the other name with the old file.
// Writing in place serves both, and since the new text is shorter, the rest of the old one has to
// be cut off.
TEST_F(TextFileTest, ReplaceWritesAHardLinkedFileInPlace) {
  const std::string path = dir_.File("settings.ini");
  const std::string other = dir_.File("other-name.ini");
  WriteAll(path, "old contents that are longer\r\n");
  ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);
  EXPECT_TRUE(files::ReplaceAtomically(path, "new\r\n"));
  EXPECT_EQ(ReadAll(path), "new\r\n");
  EXPECT_EQ(ReadAll(other), "new\r\n");
  EXPECT_FALSE(IsThere(files::TemporaryFor(path)));
}

}  // namespace
