#include "platform/terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/key_decoder.h"

namespace con {
namespace {

constexpr auto kFrameInterval = std::chrono::milliseconds(20);
constexpr char kLeaveScreen[] = "\x1b[0m\x1b[?25h\x1b[?1049l";

termios g_original;
volatile sig_atomic_t g_active = 0;
volatile sig_atomic_t g_resized = 0;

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

// Only async-signal-safe calls: used from the signal handlers too.
void RestoreTerminalNow() {
  if (!g_active) return;
  g_active = 0;
  WriteAll(kLeaveScreen, sizeof kLeaveScreen - 1);
  ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_original);
}

void OnFatalSignal(int sig) {
  RestoreTerminalNow();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void OnResize(int) { g_resized = 1; }

void AppendGlyph(std::string& out, unsigned char ch) {
  switch (ch) {
    case 3: out += "\u2665"; return;  // heart
    case 4: out += "\u2666"; return;  // diamond
    case 5: out += "\u2663"; return;  // club
    case 6: out += "\u2660"; return;  // spade
    default: break;
  }
  if (ch < 32 || ch >= 127)
    out += (ch == 0 ? ' ' : '?');
  else
    out += static_cast<char>(ch);
}

void AppendAttribute(std::string& out, std::uint8_t attr) {
  static const int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  const int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  out += "\x1b[0";
  if (fg == 15) out += ";1";
  out += ';';
  out += std::to_string(fg < 8 ? 30 + kAnsiOfPc[fg] : 90 + kAnsiOfPc[fg - 8]);
  out += ';';
  out += std::to_string(40 + kAnsiOfPc[bg]);
  out += 'm';
}

class TerminalBackend final : public Backend {
 public:
  TerminalBackend() { Invalidate(); }

  int ReadRawChar() override {
    while (pending_.empty()) {
      Present(true);
      std::vector<int> decoded;
      decoder_.Decode([this](int timeoutMs) { return NextByte(timeoutMs); }, decoded);
      if (TooSmall()) continue;  // keys typed while the notice shows are dropped
      pending_.insert(pending_.end(), decoded.begin(), decoded.end());
    }
    const int c = pending_.front();
    pending_.pop_front();
    return c;
  }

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
  int NextByte(int timeoutMs) {
    if (inPos_ < inBuffer_.size()) return inBuffer_[inPos_++];
    inBuffer_.clear();
    inPos_ = 0;
    auto start = std::chrono::steady_clock::now();
    for (;;) {
      if (g_resized) {
        g_resized = 0;
        Invalidate();
        Render();
      }
      int wait = 50;
      if (timeoutMs >= 0) {
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - start).count();
        if (spent >= timeoutMs) return -1;
        wait = static_cast<int>(timeoutMs - spent);
      }
      pollfd pfd{STDIN_FILENO, POLLIN, 0};
      const int ready = ::poll(&pfd, 1, wait);
      if (ready < 0 && errno != EINTR) std::exit(0);
      if (ready <= 0) {
        if (dirty_) Present(true);
        continue;
      }
      unsigned char buf[256];
      const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
      if (n == 0) std::exit(0);  // the terminal went away
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        std::exit(0);
      }
      inBuffer_.assign(buf, buf + n);
      inPos_ = 1;
      return inBuffer_[0];
    }
  }

  void Invalidate() {
    for (auto& row : shown_)
      for (auto& cell : row) cell = Cell{0xFF, 0xFF};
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

  void Render() {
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
        if (!positioned) {
          out += "\x1b[" + std::to_string(r) + ';' + std::to_string(c) + 'H';
          positioned = true;
        }
        if (cell.attr != attr) {
          AppendAttribute(out, cell.attr);
          attr = cell.attr;
        }
        AppendGlyph(out, cell.ch);
        old = cell;
      }
    }
    const int cursorCol = WindowLeft() + WhereX() - 1, cursorRow = WindowTop() + WhereY() - 1;
    out += "\x1b[" + std::to_string(cursorRow) + ';' + std::to_string(cursorCol) + "H\x1b[?25h";
    WriteAll(out.data(), out.size());
  }

  Cell shown_[kRows][kColumns];
  KeyDecoder decoder_;
  std::deque<int> pending_;
  std::vector<unsigned char> inBuffer_;
  std::size_t inPos_ = 0;
  bool dirty_ = false;
  bool noticeShown_ = false;
  std::chrono::steady_clock::time_point lastFrame_{};
};

void InstallSignalHandlers() {
  struct sigaction fatal {};
  fatal.sa_handler = OnFatalSignal;
  sigemptyset(&fatal.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL,
                  SIGPIPE, SIGXCPU, SIGXFSZ, SIGALRM, SIGUSR1, SIGUSR2})
    ::sigaction(sig, &fatal, nullptr);
  struct sigaction resize {};
  resize.sa_handler = OnResize;
  sigemptyset(&resize.sa_mask);
  ::sigaction(SIGWINCH, &resize, nullptr);
}

}  // namespace

bool StandardStreamsAreTerminals() { return ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO); }

bool StartTerminal() {
  if (!StandardStreamsAreTerminals() || ::tcgetattr(STDIN_FILENO, &g_original) != 0) return false;
  termios raw = g_original;
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cflag |= CS8;
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);
  raw.c_lflag |= ISIG;                 // Ctrl+C stays the break key
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;   // no suspending with the terminal in raw mode
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  InstallSignalHandlers();
  if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw) != 0) return false;
  g_active = 1;
  std::atexit([] { StopTerminal(); });
  const char enter[] = "\x1b[?1049h\x1b[0m\x1b[2J";
  WriteAll(enter, sizeof enter - 1);
  SetBackend(std::make_unique<TerminalBackend>());
  return true;
}

void StopTerminal() {
  if (!g_active) return;
  if (CurrentBackend()) CurrentBackend()->Present(true);
  RestoreTerminalNow();
}

}  // namespace con
