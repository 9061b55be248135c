// The batch command against what a shell can hand it: bytes that a terminal
// takes as commands, numbers of any length, an option given twice, an output
// that cannot be written, an input that cannot be read, and a heap that runs
// out.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "app/batch.h"
#include "app/batch_options.h"
#include "app/batch_test_support.h"
#include "app/errors.h"
#include "platform/memory.h"

namespace {

using namespace batch_support;
using namespace std::string_literals;

const char* const kTooLarge =
    "Not enough memory for evaluating this\n"
    "suit combination. You may try a\n"
    "similar suit combination using more\n"
    "sequential cards in each hand.\n";

// Every byte of a message but its line ends is printable ASCII.
bool PrintableLines(const std::string& text) {
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c != '\n' && (u < 0x20 || u >= 0x7F)) return false;
  }
  return true;
}

class BatchRobustnessTest : public BatchTest {};

TEST_F(BatchRobustnessTest, BytesOfABadArgumentAreEchoedEscaped) {
  struct Case {
    std::vector<std::string> args;
    std::string input;
    const char* message;
  };
  const Case cases[] = {
      {{"A\x1b[2J", "543"}, "", R"(unknown character '\x1b' in North's cards "A\x1b[2J")"},
      {{"AKQ", "5\xc3\xa9"}, "", R"(unknown character '\xc3' in South's cards "5\xc3\xa9")"},
      {{"--known-west", "1\a", "AKQ2", "543"}, "", R"(--known-west: '1\x07' is not a number)"},
      {{"--imp", "3N\r", "--tricks", "3", "AKQ2", "543"},
       "",
       R"(bad contract '3N\x0d': give a level 1-7 and C, D, H, S, N or NT, optionally X or XX)"},
      {{"--colour\x1b]0;owned\a", "AKQ2", "543"},
       "",
       R"(unknown option '--colour\x1b]0;owned\x07' (see --help))"},
      {{"--stdin"},
       "AQJT9 87\x1b\x00\x7f"
       "5\n"s,
       R"(line 1: unknown character '\x1b' in South's cards "87\x1b\x00\x7f5")"},
      {{"--stdin"},
       "AQJT9 8765 0 \x9b"
       "2J\n",
       R"(line 1: known East cards: '\x9b2J' is not a number)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const BatchResult r = Batch(c.args, c.input);
    EXPECT_EQ(r.status, kBatchUsage);
    EXPECT_EQ(r.err, std::string("quorvane-batch: ") + c.message + "\n");
    EXPECT_TRUE(PrintableLines(r.err));
  }
}

TEST_F(BatchRobustnessTest, NumbersOfAnyLengthAreOutOfRangeNotNotANumber) {
  struct Case {
    std::vector<std::string> args;
    std::string input;
    const char* message;
  };
  const Case cases[] = {
      {{"--known-west", "99999999999", "AKQ2", "543"},
       "",
       "--known-west: 99999999999 is out of range 0..13"},
      {{"--memory", "123456789012345678901234567890", "AKQ2", "543"},
       "",
       "--memory: 123456789012345678901234567890 is out of range 1..1048576"},
      {{"--memory", "0001048577", "AKQ2", "543"},
       "",
       "--memory: 1048577 is out of range 1..1048576"},
      {{"--tricks=000000000000000000014", "--imp", "4S", "AKQ2", "543"},
       "",
       "--tricks: 14 is out of range 0..13"},
      {{"--known-east", "-1", "AKQ2", "543"}, "", "--known-east: '-1' is not a number"},
      {{"--known-east", "+1", "AKQ2", "543"}, "", "--known-east: '+1' is not a number"},
      {{"--stdin"},
       "AQJT9 8765 0 12345678901234567890\n",
       "line 1: known East cards: 12345678901234567890 is out of range 0..13"},
      {{"--stdin"},
       "AQJT9 8765 0099999999999 0\n",
       "line 1: known West cards: 99999999999 is out of range 0..13"},
      {{"--stdin"},
       "AQJT9 8765 13 000000000010\n",
       "line 1: known East cards: 10 is out of range 0..9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const BatchResult r = Batch(c.args, c.input);
    EXPECT_EQ(r.status, kBatchUsage);
    EXPECT_EQ(r.err, std::string("quorvane-batch: ") + c.message + "\n");
  }
  // Leading zeros are no reason to refuse a count.
  const BatchResult zeros = Batch({"--known-east", "0000000002", "AQJT9", "8765"});
  EXPECT_EQ(zeros.status, kBatchOk) << zeros.err;
  EXPECT_EQ(zeros.out, Batch({"--known-east", "2", "AQJT9", "8765"}).out);
}

TEST_F(BatchRobustnessTest, AnOptionGivenTwiceIsRefused) {
  const std::vector<std::vector<std::string>> cases = {
      {"--json", "--json", "AKQ2", "543"},
      {"--known-west", "1", "--known-west=2", "AKQ2", "543"},
      {"--imp", "3N", "--tricks", "3", "--imp", "4S", "AKQ2", "543"},
      {"--stdin", "--stdin"},
      {"--matchpoint", "AKQ2", "--", "--matchpoint"},  // after -- it is a hand
  };
  const char* const names[] = {"--json", "--known-west", "--imp", "--stdin", nullptr};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i][0]);
    const BatchResult r = Batch(cases[i]);
    EXPECT_EQ(r.status, kBatchUsage);
    if (names[i])
      EXPECT_EQ(r.err, std::string("quorvane-batch: option ") + names[i] + " given twice\n");
    else
      EXPECT_EQ(r.err, "quorvane-batch: unknown character '-' in South's cards \"--matchpoint\"\n");
  }
}

TEST_F(BatchRobustnessTest, ShortHelpIsTheHelpAndTellsEveryExitStatus) {
  const BatchResult shortHelp = Batch({"-h"});
  const BatchResult help = Batch({"--help"});
  EXPECT_EQ(shortHelp.status, kBatchOk);
  EXPECT_EQ(shortHelp.out, help.out);
  EXPECT_NE(help.out.find("  -h, --help        this text\n"), std::string::npos);
  EXPECT_NE(help.out.find("5 a write to\nstandard output failed"), std::string::npos);
}

// ---- writes that fail -----------------------------------------------------

class FullDevice {
 public:
  FullDevice() : file_(std::fopen("/dev/full", "w")) {}
  ~FullDevice() {
    if (file_) std::fclose(file_);
  }
  std::FILE* file() const { return file_; }

 private:
  std::FILE* file_;
};

TEST_F(BatchRobustnessTest, FailedWriteIsReportedWithStatusFiveAndEndsTheRun) {
  const char* const kFull = "quorvane-batch: write error: No space left on device\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
  };
  const Case cases[] = {
      {"text", {"AQJT9", "8765"}, ""},
      {"json", {"--json", "AQJT9", "8765"}, ""},
      {"help", {"--help"}, ""},
      {"version", {"--version"}, ""},
      // The run stops at the first record: line 2 is never read.
      {"standard input", {"--stdin"}, "AQJT9 8765\nAK 2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FullDevice full;
    ASSERT_NE(full.file(), nullptr);
    const BatchResult r = BatchTo(full.file(), c.args, c.input);
    EXPECT_EQ(r.status, kBatchWrite);
    EXPECT_EQ(r.err, kFull);
  }

  // The worse status of the lines before the failed write still counts.
  FullDevice full;
  const BatchResult r = BatchTo(full.file(), {"--stdin"}, "AK 2\nAQJT9 8765\n");
  EXPECT_EQ(r.status, kBatchWrite);
  EXPECT_EQ(r.err,
            std::string("quorvane-batch: line 1: N/S need at least 5 cards in suit\n") + kFull);
}

TEST_F(BatchRobustnessTest, BrokenPipeEndsTheRunQuietly) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  std::FILE* out = fdopen(ends[1], "w");
  ASSERT_NE(out, nullptr);
  // As under a parent that ignores SIGPIPE: the write fails with EPIPE.
  const auto previous = std::signal(SIGPIPE, SIG_IGN);
  const BatchResult r = BatchTo(out, {"--stdin"}, "AQJT9 8765\nAK 2\n");
  std::signal(SIGPIPE, previous);
  std::fclose(out);
  EXPECT_EQ(r.status, kBatchWrite) << "the records after the first were lost";
  EXPECT_EQ(r.err, "") << "line 2 is not read and nothing is said";
}

// ---- input that cannot be read ----------------------------------------------

// Runs the command with `in` as standard input.
BatchResult BatchFrom(std::FILE* in, std::vector<std::string> args) {
  args.insert(args.begin(), "quorvane-batch");
  std::vector<char*> argv;
  for (std::string& w : args) argv.push_back(w.data());
  argv.push_back(nullptr);
  MemoryStream out, err;
  BatchResult result;
  result.status = RunBatch(static_cast<int>(args.size()), argv.data(), in, out.file(), err.file());
  result.out = out.Close();
  result.err = err.Close();
  return result;
}

// A stream that gives `text` and then fails with EIO, as a disk might.
std::FILE* FailingAfter(const std::string& text) {
  auto* left = new std::string(text);
  cookie_io_functions_t io{};
  io.read = [](void* cookie, char* buffer, std::size_t size) -> ssize_t {
    auto* rest = static_cast<std::string*>(cookie);
    if (rest->empty()) {
      errno = EIO;
      return -1;
    }
    const std::size_t n = rest->copy(buffer, size);
    rest->erase(0, n);
    return static_cast<ssize_t>(n);
  };
  io.close = [](void* cookie) {
    delete static_cast<std::string*>(cookie);
    return 0;
  };
  return fopencookie(left, "r", io);
}

TEST_F(BatchRobustnessTest, ReadErrorOnStandardInputIsReportedWithStatusSix) {
  const std::string first = Batch({"AQJT9", "8765"}).out;
  struct Case {
    const char* name;
    std::FILE* in;
    std::string out;
    const char* error;
  };
  std::FILE* directory = std::fopen("/", "r");
  // A descriptor closed under its stream, as with `<&-`.
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[1]);
  std::FILE* closed = fdopen(ends[0], "r");
  ASSERT_NE(closed, nullptr);
  close(ends[0]);
  const Case cases[] = {
      {"a directory", directory, "", "Is a directory"},
      {"a closed descriptor", closed, "", "Bad file descriptor"},
      // Line 1 is analysed; line 2, cut short by the error, is not.
      {"an error after a line", FailingAfter("AQJT9 8765\nAQ9 J8"), first,
       "Input/output error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.in, nullptr);
    const BatchResult r = BatchFrom(c.in, {"--stdin"});
    std::fclose(c.in);
    EXPECT_EQ(r.status, kBatchRead);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "quorvane-batch: read error on standard input: "s + c.error + "\n");
  }
}

// ---- the memory budget --------------------------------------------------------

// Where size_t has 32 bits (the page's WebAssembly build), 4096 MiB or more
// would count 0 bytes or wrap; the range of --memory stops below that.
TEST(MemoryBudgetTest, FitsTheSizeTypeOfTheMachine) {
  constexpr std::uint64_t k32 = 0xFFFF'FFFFu;
  constexpr std::uint64_t k64 = ~std::uint64_t{0};
  EXPECT_EQ(LargestMemoryMib(k32), 4095);
  EXPECT_EQ(LargestMemoryMib(k64), 1L << 20);
  struct Case {
    long mib;
    std::uint64_t sizeMax, bytes;
  };
  const Case cases[] = {
      {1, k32, 1u << 20},
      {4095, k32, 4095ull << 20},
      {4096, k32, k32},  // never 0, should a caller skip the range
      {1L << 20, k32, k32},
      {4096, k64, 4096ull << 20},
      {1L << 20, k64, 1ull << 40},
  };
  for (const Case& c : cases) EXPECT_EQ(MemoryBudgetBytes(c.mib, c.sizeMax), c.bytes) << c.mib;
}

// ---- a heap that runs out -------------------------------------------------

void ThrowBadAlloc(AnalysisContext&) { throw std::bad_alloc(); }

// What operator new does when the heap has nothing: it asks the handler
// until the handler throws or returns after giving memory back. The handler
// gives back the spare nodes, then the reserve; the bound only stops a broken
// handler.
int g_guardLowered = 0;
void HeapFailsOnce(AnalysisContext& ctx) {
  for (int i = 0; i < 4 && ctx.memory.Ok(); ++i) std::get_new_handler()();
  if (!ctx.memory.Ok()) ++g_guardLowered;
}

void HeapFailsForGood(AnalysisContext&) {
  for (int i = 0; i < 4; ++i) std::get_new_handler()();
}

TEST_F(BatchRobustnessTest, BadAllocGivesTheMemoryMessageAndReleasesTheAnalysis) {
  SetBatchProbe(ThrowBadAlloc);
  const BatchResult single = Batch({"AQJT9", "8765"});
  EXPECT_EQ(single.status, kBatchMemory);
  EXPECT_EQ(single.out, "");
  EXPECT_EQ(single.err, kTooLarge) << "no leak report: everything was released";

  const BatchResult lines = Batch({"--stdin", "--json"}, "AQJT9 8765\nAK 2\nAQ9 J8765\n");
  EXPECT_EQ(lines.status, kBatchMemory);
  EXPECT_EQ(lines.out,
            R"({"schema":1,"line":1,"status":3,"error":"Not enough memory for evaluating this )"
            R"(suit combination. You may try a similar suit combination using more sequential )"
            R"(cards in each hand."})"
            "\n");
  EXPECT_EQ(lines.err, std::string("quorvane-batch: line 1: AQJT9 - 8765\n") + kTooLarge +
                           "quorvane-batch: the lines after line 1 are not read\n");
  SetBatchProbe(nullptr);

  EXPECT_EQ(std::get_new_handler(), nullptr) << "the handler of the run is taken down";
  const BatchResult after = Batch({"AQJT9", "8765"});
  EXPECT_EQ(after.status, kBatchOk) << after.err;
}

TEST_F(BatchRobustnessTest, HeapThatRunsOutLowersTheGuardBeforeItThrows) {
  const BatchResult good = Batch({"AQJT9", "8765"});
  // Here the heap runs out after the evaluation: the record is whole and
  // goes out. The reserve is taken again after each line, so the second
  // line finds one too.
  g_guardLowered = 0;
  SetBatchProbe(HeapFailsOnce);
  const BatchResult r = Batch({"--stdin"}, "AQJT9 8765\nAQJT9 8765\n");
  SetBatchProbe(nullptr);
  EXPECT_EQ(g_guardLowered, 2);
  EXPECT_EQ(r.status, kBatchOk) << r.err;
  EXPECT_EQ(r.out, good.out + good.out);
  EXPECT_EQ(r.err, "");

  // With the reserve spent too, the request throws: the memory message, and
  // the run ends.
  SetBatchProbe(HeapFailsForGood);
  const BatchResult spent = Batch({"--stdin"}, "AQJT9 8765\nAQJT9 8765\n");
  SetBatchProbe(nullptr);
  EXPECT_EQ(spent.status, kBatchMemory);
  EXPECT_EQ(spent.out, "");
  EXPECT_EQ(spent.err, std::string("quorvane-batch: line 1: AQJT9 - 8765\n") + kTooLarge +
                           "quorvane-batch: the lines after line 1 are not read\n");
  EXPECT_EQ(Batch({"AQJT9", "8765"}).out, good.out);
}

}  // namespace
