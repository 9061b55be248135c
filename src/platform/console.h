// Text console of 80 x 25 cells in the manner of a PC text screen: windows with
// their own cursor, wrapping and scrolling, 16-colour attributes and raw key
// codes (a zero character followed by a scan code for extended keys).
//
// The screen lives in memory; a backend shows it (a real terminal) or feeds
// scripted keys (tests). All positions given to and returned by the window
// routines are 1-based; window corners are screen coordinates, the cursor is
// relative to the window.
#pragma once

#include <csignal>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace con {

constexpr int kColumns = 80;
constexpr int kRows = 25;

// The time between two keys when the backend cannot tell: longer than any
// pause a dialog takes for typing on.
constexpr int kLongKeyGap = 1 << 30;

struct Cell {
  std::uint8_t ch;
  std::uint8_t attr;
};

// Where keys come from and where the screen goes.
class Backend {
 public:
  virtual ~Backend() = default;
  // Next raw character of the PC keyboard model: a character code, or 0
  // followed (on the next call) by a scan code. Blocks until one is there.
  virtual int ReadRawChar() = 0;
  // The screen changed. `force` asks for it to be shown now (before a key wait
  // and at exit); otherwise the backend may coalesce updates.
  virtual void Present(bool force) = 0;
  // The program flushed its output: show it now. A backend that draws on a
  // real terminal may leave out frames that would follow each other faster
  // than the eye can follow (a search writes its counter thousands of times
  // a second), as long as the latest state is shown soon after.
  virtual void Flush() { Present(true); }
  // The keys have gone for good (the terminal hung up): whatever is read now
  // is not typed by anyone.
  virtual bool KeyboardGone() const { return false; }
  // How many milliseconds before the key of the last character read the key
  // before it was typed (both characters of an extended key belong to one
  // key). kLongKeyGap when unknown.
  virtual int KeyGapMs() const { return kLongKeyGap; }
};

// Installs a backend (the console takes ownership). Null installs the silent
// default, which shows nothing and has no keys.
void SetBackend(std::unique_ptr<Backend> backend);
Backend* CurrentBackend();

// Whole-console reset: blank screen in attribute 7, full-screen window, cursor
// home, attribute 7. Keeps the backend.
void Reset();

void Window(int left, int top, int right, int bottom);
int WindowLeft();
int WindowTop();
int WindowRight();
int WindowBottom();

void ClrScr();
void ClrEol();
void GotoXY(int x, int y);
int WhereX();
int WhereY();

std::uint8_t TextAttr();
void SetTextAttr(std::uint8_t attr);
void TextColor(int colour);

// Writes with the control characters of the PC console: 8 moves the cursor
// left (no erase, stops at the window's left edge), 13 to the window's left
// edge, 10 one row down (scrolling the window at its last row), 7 is silent.
void WriteChar(char c);
void Write(std::string_view text);
void WriteInt(long value, int width = 0);
void WriteLn();
void WriteLn(std::string_view text);

// Shows pending output at once (the progress displays ask for this).
void Flush();

int ReadRawChar();
bool KeyboardGone();
// The backend's KeyGapMs: lets a dialog take keys typed in quick succession
// as one entry.
int KeyGapMs();

// The break key (Ctrl+C) ends the run, except while a calculation that can
// be stopped runs: then it raises the break flag, which the calculation
// watches, and the run goes on. Both are safe to call from a signal handler.
void SetBreakStopsCalculation(bool on);  // on also lowers the flag
bool BreakStopsCalculation();
void RaiseBreak();
const volatile std::sig_atomic_t* BreakFlag();
// Reads a line with echo until Enter; Backspace erases; the line end is echoed.
// Ends early when the keyboard is gone, so that nothing waits for an Enter
// that cannot come.
std::string ReadLine();

// The in-memory screen, 1-based.
Cell CellAt(int column, int row);
std::string RowText(int row);          // 80 CP437 bytes
std::string RowTextTrimmed(int row);   // without trailing blanks
std::uint8_t ColourAt(int column, int row);  // foreground colour (low 4 bits)

}  // namespace con
