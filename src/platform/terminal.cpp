#include "platform/terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/key_decoder.h"
#include "platform/terminal_style.h"

namespace con {
namespace {

constexpr auto kFrameInterval = std::chrono::milliseconds(20);
constexpr char kEnterScreen[] = "\x1b[?1049h\x1b[0m\x1b[2J";
constexpr char kLeaveScreen[] = "\x1b[0m\x1b[?25h\x1b[?1049l";
constexpr int kEsc = 27;
// Esc keys given after the terminal went away: far more than any chain of
// dialogs needs to get back to the menu and leave it.
constexpr int kEscKeysAfterLoss = 1000;
constexpr std::size_t kSignalStackSize = 64 * 1024;

termios g_original;
termios g_raw;
volatile sig_atomic_t g_started = 0;  // from StartTerminal to StopTerminal
volatile sig_atomic_t g_active = 0;   // raw mode and the alternate screen are in force
volatile sig_atomic_t g_redraw = 0;   // resized or resumed: every cell is drawn again
volatile sig_atomic_t g_awaitingKey = 0;
volatile sig_atomic_t g_hungUp = 0;
bool g_lost = false;

// Signals that may come at any moment; they are held back while the terminal
// state changes outside a handler. (Faults are synchronous and not held.)
constexpr int kAsyncEndingSignals[] = {SIGINT, SIGTERM, SIGQUIT, SIGPIPE, SIGXCPU,
                                       SIGALRM, SIGUSR1, SIGUSR2};
constexpr int kFaultSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

sigset_t AsyncSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kAsyncEndingSignals) sigaddset(&set, sig);
  for (int sig : {SIGHUP, SIGTSTP, SIGCONT, SIGWINCH}) sigaddset(&set, sig);
  return set;
}

// Holds the asynchronous signals back for its lifetime.
class SignalsHeld {
 public:
  SignalsHeld() {
    const sigset_t set = AsyncSignals();
    ::sigprocmask(SIG_BLOCK, &set, &previous_);
  }
  ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

void WriteAll(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

// The functions down to the handlers make only async-signal-safe calls.
void RestoreTerminalNow() {
  if (!g_active) return;
  g_active = 0;
  WriteAll(kLeaveScreen, sizeof kLeaveScreen - 1);
  ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_original);
}

// Takes the terminal back after a stop. A process continued in the background
// may not touch the terminal; it is continued again when brought forward.
void ResumeTerminalNow() {
  if (!g_started || ::tcgetpgrp(STDIN_FILENO) != ::getpgrp()) return;
  if (::tcsetattr(STDIN_FILENO, TCSADRAIN, &g_raw) != 0) return;
  WriteAll(kEnterScreen, sizeof kEnterScreen - 1);
  g_active = 1;
  g_redraw = 1;
}

void OnFatalSignal(int sig) {
  RestoreTerminalNow();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// Ctrl+C in the middle of a calculation stops the calculation; anywhere else
// it ends the run.
void OnBreak(int sig) {
  if (BreakStopsCalculation()) {
    RaiseBreak();
    return;
  }
  OnFatalSignal(sig);
}

// While a key is awaited a hang-up ends the run the ordinary way (see
// TerminalLost); in the middle of a calculation it ends the run at once.
void OnHangUp(int sig) {
  if (g_awaitingKey) {
    g_hungUp = 1;
    return;
  }
  OnFatalSignal(sig);
}

// Stops the process as the default action of SIGTSTP would, and returns when
// it is continued.
void StopAsByDefault() {
  struct sigaction byDefault {}, ours {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  ::sigaction(SIGTSTP, &byDefault, &ours);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  ::raise(SIGTSTP);  // held: it is blocked while its handler runs
  ::sigprocmask(SIG_UNBLOCK, &tstp, nullptr);  // the process stops here
  ::sigprocmask(SIG_BLOCK, &tstp, nullptr);
  ::sigaction(SIGTSTP, &ours, nullptr);
}

void OnStop(int) {
  const int savedErrno = errno;
  RestoreTerminalNow();
  StopAsByDefault();
  // SIGCONT normally takes the terminal back; an orphaned process group is
  // not stopped at all and gets none.
  if (!g_active) ResumeTerminalNow();
  errno = savedErrno;
}

// Also after a stop that could not be caught (SIGSTOP): the shell may have
// changed the terminal modes and drawn over the screen meanwhile.
void OnContinue(int) {
  const int savedErrno = errno;
  ResumeTerminalNow();
  errno = savedErrno;
}

void OnResize(int) { g_redraw = 1; }

[[noreturn]] void EndAfterLoss();

class TerminalBackend final : public Backend {
 public:
  TerminalBackend() { Invalidate(); }

  int ReadRawChar() override {
    while (pending_.empty()) {
      if (g_lost) return KeyAfterLoss();
      Present(true);
      std::vector<int> decoded;
      g_awaitingKey = 1;
      decoder_.Decode([this](int timeoutMs) { return NextByte(timeoutMs); }, decoded);
      g_awaitingKey = 0;
      if (g_lost || TooSmall()) continue;  // keys typed while the notice shows are dropped
      const auto arrived = std::chrono::steady_clock::now();
      for (const int c : decoded) pending_.push_back(PendingChar{c, arrived});
    }
    const PendingChar next = pending_.front();
    pending_.pop_front();
    // The scan code of an extended key belongs to the key of its zero.
    if (!inExtendedKey_) {
      if (haveKey_)
        gapMs_ = static_cast<int>(std::min<std::chrono::milliseconds::rep>(
            std::chrono::duration_cast<std::chrono::milliseconds>(next.arrived - lastKey_).count(),
            kLongKeyGap));
      haveKey_ = true;
      lastKey_ = next.arrived;
    }
    inExtendedKey_ = !inExtendedKey_ && next.c == 0;
    return next.c;
  }

  bool KeyboardGone() const override { return g_lost; }

  // Keys that came in one read (a paste, or a terminal that sends a burst)
  // are 0 ms apart.
  int KeyGapMs() const override { return gapMs_; }

  // Flushes come faster than frames: a flush within a frame interval of the
  // last frame waits for the next output, key wait or exit to be drawn.
  void Flush() override { Present(false); }

  void Present(bool force) override {
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - lastFrame_ < kFrameInterval) {
      dirty_ = true;
      return;
    }
    lastFrame_ = now;
    dirty_ = false;
    Render();
  }

 private:
  int KeyAfterLoss() {
    if (++keysAfterLoss_ > kEscKeysAfterLoss) {
      // A screen that waits for a key other than Esc.
      EndAfterLoss();
    }
    return kEsc;
  }

  // The byte source of the decoder: -1 on a timeout, and once the terminal is
  // gone.
  int NextByte(int timeoutMs) {
    if (inPos_ < inBuffer_.size()) return inBuffer_[inPos_++];
    inBuffer_.clear();
    inPos_ = 0;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
      if (g_hungUp) return Lost();
      if (g_redraw) Render();
      int wait = 50;
      if (timeoutMs >= 0) {
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - start).count();
        if (spent >= timeoutMs) return -1;
        wait = static_cast<int>(timeoutMs - spent);
      }
      pollfd pfd{STDIN_FILENO, POLLIN, 0};
      const int ready = ::poll(&pfd, 1, wait);
      if (ready < 0) {
        if (errno == EINTR) continue;
        return Lost();
      }
      if (ready == 0) {
        if (dirty_) Present(true);
        continue;
      }
      if (pfd.revents & POLLNVAL) return Lost();
      unsigned char buf[256];
      const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
      if (n == 0) return Lost();  // hung up
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        return Lost();
      }
      inBuffer_.assign(buf, buf + n);
      inPos_ = 1;
      return inBuffer_[0];
    }
  }

  static int Lost() {
    g_lost = true;
    return -1;
  }

  void Invalidate() {
    for (auto& row : shown_)
      for (auto& cell : row) cell = Cell{0xFF, 0xFF};
    shownCursorCol_ = shownCursorRow_ = -1;
    noticeShown_ = false;
  }

  bool TooSmall() const {
    winsize ws{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0) return false;
    return ws.ws_col < kColumns || ws.ws_row < kRows;
  }

  void RenderNotice() {
    if (noticeShown_) return;
    noticeShown_ = true;
    const std::string text =
        "\x1b[0m\x1b[2J\x1b[HQuorvane needs a terminal of at least 80 columns by 25 rows.\r\n"
        "Please make this window larger.";
    WriteAll(text.data(), text.size());
  }

  // Draws nothing while the terminal is not ours (stopped, gone); the redraw
  // flag then has the whole screen drawn when it is.
  void Render() {
    if (!g_active || g_lost) return;
    if (g_redraw) {
      g_redraw = 0;
      Invalidate();
    }
    if (TooSmall()) {
      RenderNotice();
      for (auto& row : shown_)
        for (auto& cell : row) cell = Cell{0xFF, 0xFF};
      return;
    }
    if (noticeShown_) {
      WriteAll("\x1b[0m\x1b[2J", 8);
      noticeShown_ = false;
    }
    std::string out = "\x1b[?25l";
    bool changed = false;
    int attr = -1;
    for (int r = 1; r <= kRows; ++r) {
      bool positioned = false;
      for (int c = 1; c <= kColumns; ++c) {
        const Cell cell = CellAt(c, r);
        Cell& old = shown_[r - 1][c - 1];
        if (cell.ch == old.ch && cell.attr == old.attr) {
          positioned = false;
          continue;
        }
        changed = true;
        if (!positioned) {
          out += "\x1b[" + std::to_string(r) + ';' + std::to_string(c) + 'H';
          positioned = true;
        }
        if (cell.attr != attr) {
          AppendAttribute(out, cell.attr, style_);
          attr = cell.attr;
        }
        AppendGlyph(out, cell.ch, style_);
        old = cell;
      }
    }
    const int cursorCol = WindowLeft() + WhereX() - 1, cursorRow = WindowTop() + WhereY() - 1;
    // A key wait with nothing new to show (a run of keys that change nothing)
    // writes nothing.
    if (!changed && cursorCol == shownCursorCol_ && cursorRow == shownCursorRow_) return;
    shownCursorCol_ = cursorCol;
    shownCursorRow_ = cursorRow;
    out += "\x1b[" + std::to_string(cursorRow) + ';' + std::to_string(cursorCol) + "H\x1b[?25h";
    WriteAll(out.data(), out.size());
  }

  const TerminalStyle style_ = EnvironmentStyle();
  Cell shown_[kRows][kColumns];
  int shownCursorCol_ = -1, shownCursorRow_ = -1;
  KeyDecoder decoder_;
  struct PendingChar {
    int c;
    std::chrono::steady_clock::time_point arrived;
  };
  std::deque<PendingChar> pending_;
  std::chrono::steady_clock::time_point lastKey_{};
  bool haveKey_ = false;
  bool inExtendedKey_ = false;
  int gapMs_ = kLongKeyGap;
  std::vector<unsigned char> inBuffer_;
  std::size_t inPos_ = 0;
  int keysAfterLoss_ = 0;
  bool dirty_ = false;
  bool noticeShown_ = false;
  std::chrono::steady_clock::time_point lastFrame_{};
};

// The handlers run on a stack of their own, so that a stack overflow, too,
// restores the terminal.
void InstallSignalStack() {
  static char stack[kSignalStackSize];
  stack_t alternate{};
  alternate.ss_sp = stack;
  alternate.ss_size = sizeof stack;
  ::sigaltstack(&alternate, nullptr);
}

void Install(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_ONSTACK;
  // One handler at a time: a stop or an ending signal in the middle of
  // another handler's terminal writes waits for it.
  action.sa_mask = AsyncSignals();
  if (handler == OnStop) sigdelset(&action.sa_mask, SIGCONT);  // continued while in OnStop
  ::sigaction(sig, &action, nullptr);
}

void InstallSignalHandlers() {
  InstallSignalStack();
  for (int sig : kAsyncEndingSignals) Install(sig, OnFatalSignal);
  for (int sig : kFaultSignals) Install(sig, OnFatalSignal);
  Install(SIGINT, OnBreak);
  Install(SIGHUP, OnHangUp);
  Install(SIGTSTP, OnStop);
  Install(SIGCONT, OnContinue);
  Install(SIGWINCH, OnResize);
  // A file that outgrows the size limit is a failed write, reported where
  // the file is written, not the end of the run.
  ::signal(SIGXFSZ, SIG_IGN);
}

termios RawModeOf(const termios& original) {
  termios raw = original;
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cflag |= CS8;
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);
  raw.c_lflag |= ISIG;  // Ctrl+C stays the break key, Ctrl+Z suspends
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

void EndAfterLoss() {
  StopTerminal();
  std::fputs("quorvane: the terminal went away; the run was cut short.\n", stderr);
  std::exit(kTerminalLostStatus);
}

}  // namespace

bool StandardStreamsAreTerminals() { return ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO); }

bool StartTerminal() {
  if (!StandardStreamsAreTerminals() || ::tcgetattr(STDIN_FILENO, &g_original) != 0) return false;
  g_raw = RawModeOf(g_original);
  // A signal that comes before the handlers are all in place is handled
  // when this block ends.
  const SignalsHeld held;
  if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_raw) != 0) return false;
  g_started = 1;
  g_active = 1;
  InstallSignalHandlers();
  WriteAll(kEnterScreen, sizeof kEnterScreen - 1);
  SetBackend(std::make_unique<TerminalBackend>());
  // Registered after the console exists, so that at exit it runs before the
  // console is destroyed.
  static const bool registered = std::atexit([] { StopTerminal(); }) == 0;
  (void)registered;
  return true;
}

void StopTerminal() {
  if (!g_started) return;
  if (CurrentBackend()) CurrentBackend()->Present(true);
  const SignalsHeld held;
  RestoreTerminalNow();
  g_started = 0;
}

bool TerminalLost() { return g_lost; }

}  // namespace con
