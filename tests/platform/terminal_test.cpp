#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// A pseudo-terminal for the program under test: the test keeps the master
// side and reads what the program wrote.
class TerminalOnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
      GTEST_SKIP() << "no pseudo-terminal here";
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    ::ioctl(slave_, TIOCSWINSZ, &size);
  }
  void TearDown() override {
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }

  // Everything written to the terminal so far.
  std::string Output() const {
    std::string out;
    char buffer[4096];
    pollfd pfd{master_, POLLIN, 0};
    while (::poll(&pfd, 1, 0) > 0 && (pfd.revents & POLLIN)) {
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
  }

  int master_ = -1;
  int slave_ = -1;
};

volatile int g_never = 0;

// Recurses until the stack runs out; the test in the sum keeps it from being
// turned into a loop.
int Overflow(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (g_never) return 0;
  return Overflow(depth + 1) + frame[0];
}

void OverflowTheStackOnTheTerminal(int terminal) {
  ::dup2(terminal, STDIN_FILENO);
  ::dup2(terminal, STDOUT_FILENO);
  if (!con::StartTerminal()) std::_Exit(3);
  std::_Exit(Overflow(0));
}

// Without a stack of its own the handler cannot run when the stack has
// overflowed, and the terminal would stay raw on the alternate screen.
TEST_F(TerminalOnPty, StackOverflowStillRestoresTheTerminal) {
  termios before{};
  ASSERT_EQ(::tcgetattr(slave_, &before), 0);
  EXPECT_EXIT(OverflowTheStackOnTheTerminal(slave_), ::testing::KilledBySignal(SIGSEGV), "");
  termios after{};
  ASSERT_EQ(::tcgetattr(slave_, &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  const std::string out = Output();
  const std::size_t entered = out.find("\x1b[?1049h");
  ASSERT_NE(entered, std::string::npos) << "the program never took the terminal";
  EXPECT_NE(out.find("\x1b[?1049l", entered), std::string::npos) << "the screen was not left";
}

}  // namespace
