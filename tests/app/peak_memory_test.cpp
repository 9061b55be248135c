// The budget bounds what the process really takes: quorvane-batch, run as a
// child with a small budget on combinations that need far more, ends with
// the memory status, or answers with the best lines where every line does
// not fit, while its peak resident memory stays within the budget plus a
// fixed overhead (the program, its stack, the heap of the screens and
// texts).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "app/batch.h"

namespace {

constexpr long kOverheadKiB = 64 * 1024;

// quorvane-batch stands beside the test program in the build directory.
std::string BatchProgram() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "";
  std::string self(path, static_cast<std::size_t>(length));
  return self.substr(0, self.rfind('/') + 1) + "quorvane-batch";
}

struct ChildRun {
  int status = -1;
  long peakKiB = 0;
};

// Runs the program with the arguments, its output thrown away, and gives
// its exit status and its peak resident memory.
ChildRun RunChild(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int devnull = ::open("/dev/null", O_WRONLY);
    ::dup2(devnull, 1);
    ::dup2(devnull, 2);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ChildRun run;
  int status = 0;
  rusage usage{};
  if (pid > 0 && ::wait4(pid, &status, 0, &usage) == pid) {
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.peakKiB = usage.ru_maxrss;
  }
  return run;
}

TEST(PeakMemoryTest, TheBatchCommandStaysWithinItsBudgetPlusAFixedOverhead) {
#ifdef QUORVANE_SANITIZED
  GTEST_SKIP() << "the sanitizers' shadow memory and quarantine are no measure of the budget";
#endif
  const std::string program = BatchProgram();
  ASSERT_EQ(::access(program.c_str(), X_OK), 0) << "no " << program;
  struct Case {
    std::vector<std::string> args;
    long budgetMiB;
    int status;
  };
  const Case cases[] = {
      // Each needs many times its budget.
      {{"--memory", "64", "-", "KJ973"}, 64, kBatchMemory},
      {{"--memory", "64", "KT753", "8"}, 64, kBatchMemory},
      // One that fits.
      {{"--memory", "64", "A963", "KJ7"}, 64, kBatchOk},
      // Every line of KJ75 - 9 would take about 1.9 GiB; its best lines are
      // found in the room left when they ran out.
      {{"--memory", "128", "KJ75", "9"}, 128, kBatchOk},
  };
  for (const Case& c : cases) {
    const ChildRun run = RunChild(program, c.args);
    const std::string name = c.args[2] + " " + c.args[3];
    EXPECT_EQ(run.status, c.status) << name;
    EXPECT_GT(run.peakKiB, 0) << name;
    EXPECT_LE(run.peakKiB, c.budgetMiB * 1024 + kOverheadKiB) << name;
  }
}

}  // namespace
