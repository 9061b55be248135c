/*
 * Keeps the screen in memory and leaves showing it and reading keys to the installed backend. Text
 * passes character by character through one routine that handles control codes, wrapping and
 * scrolling within the current window; the public writers then tell the backend once that the
 * screen changed. Window, cursor, attribute and backend share one state, held in screen
 * coordinates and converted to window-relative ones at the interface. The break flags stand
 * outside that state, so a signal handler can touch them.
 */
#include "platform/console.h"

#include <cstdio>
#include <stdexcept>

namespace con {
namespace {

class SilentBackend final : public Backend {
 public:
  int ReadRawChar() override {
    // Throwing makes a key wait without a keyboard fail at once instead of blocking for ever.
    throw std::runtime_error("console: a key was awaited but no keyboard is attached");
  }
  void Present(bool) override {}
};

struct ConsoleState {
  Cell screen[kRows][kColumns];
  int left = 1, top = 1, right = kColumns, bottom = kRows;  // window, screen coordinates
  int col = 1, row = 1;                                     // cursor, screen coordinates
  std::uint8_t attr = 7;
  std::unique_ptr<Backend> backend = std::make_unique<SilentBackend>();
};

// Built on first use, so the state is ready whichever routine is called first.
ConsoleState& State() {
  static ConsoleState state;
  return state;
}

void Changed() { State().backend->Present(false); }

// Moves the window's rows up by one and blanks the last in the current attribute; cells outside
// the window and the cursor stay put.
void ScrollWindowUp() {
  ConsoleState& s = State();
  for (int r = s.top; r < s.bottom; ++r)
    for (int c = s.left; c <= s.right; ++c) s.screen[r - 1][c - 1] = s.screen[r][c - 1];
  for (int c = s.left; c <= s.right; ++c) s.screen[s.bottom - 1][c - 1] = Cell{' ', s.attr};
}

void LineFeed() {
  ConsoleState& s = State();
  if (s.row < s.bottom)
    ++s.row;
  else
    ScrollWindowUp();
}

// Does not notify the backend, so callers can write a whole text and present it once.
void PutRaw(char c) {
  ConsoleState& s = State();
  switch (c) {
    case 7:
      return;
    case 8:
      if (s.col > s.left) --s.col;
      return;
    case 10:
      LineFeed();
      return;
    case 13:
      s.col = s.left;
      return;
    default:
      break;
  }
  s.screen[s.row - 1][s.col - 1] = Cell{static_cast<std::uint8_t>(c), s.attr};
  if (s.col < s.right) {
    ++s.col;
  } else {
    // Wrapping happens as soon as the last column is filled, so a character in the window's bottom
    // right cell scrolls it at once.
    s.col = s.left;
    LineFeed();
  }
}

}  // namespace

void SetBackend(std::unique_ptr<Backend> backend) {
  State().backend = backend ? std::move(backend) : std::make_unique<SilentBackend>();
}

Backend* CurrentBackend() { return State().backend.get(); }

void Reset() {
  ConsoleState& s = State();
  for (auto& row : s.screen)
    for (auto& cell : row) cell = Cell{' ', 7};
  s.left = 1, s.top = 1, s.right = kColumns, s.bottom = kRows;
  s.col = 1, s.row = 1;
  s.attr = 7;
  Changed();
}

// Impossible corners leave the old window and cursor as they were.
void Window(int left, int top, int right, int bottom) {
  if (left < 1 || top < 1 || right > kColumns || bottom > kRows || left > right || top > bottom)
    return;
  ConsoleState& s = State();
  s.left = left, s.top = top, s.right = right, s.bottom = bottom;
  s.col = left, s.row = top;
}

int WindowLeft() { return State().left; }
int WindowTop() { return State().top; }
int WindowRight() { return State().right; }
int WindowBottom() { return State().bottom; }

void ClrScr() {
  ConsoleState& s = State();
  for (int r = s.top; r <= s.bottom; ++r)
    for (int c = s.left; c <= s.right; ++c) s.screen[r - 1][c - 1] = Cell{' ', s.attr};
  s.col = s.left, s.row = s.top;
  Changed();
}

void ClrEol() {
  ConsoleState& s = State();
  for (int c = s.col; c <= s.right; ++c) s.screen[s.row - 1][c - 1] = Cell{' ', s.attr};
  Changed();
}

void GotoXY(int x, int y) {
  ConsoleState& s = State();
  // With the window's left edge at 10, x = 3 gives screen column 12.
  const int col = s.left + x - 1, row = s.top + y - 1;
  if (x < 1 || y < 1 || col > s.right || row > s.bottom) return;
  s.col = col, s.row = row;
}

int WhereX() { return State().col - State().left + 1; }
int WhereY() { return State().row - State().top + 1; }

std::uint8_t TextAttr() { return State().attr; }
void SetTextAttr(std::uint8_t attr) { State().attr = attr; }
void TextColor(int colour) {
  ConsoleState& s = State();
  // Keeps the background bits and clears the top bit: attribute 0x9F with colour 4 becomes 0x14.
  s.attr = static_cast<std::uint8_t>((s.attr & 0x70) | (colour & 0x0F));
}

void WriteChar(char c) {
  PutRaw(c);
  Changed();
}

void Write(std::string_view text) {
  for (char c : text) PutRaw(c);
  Changed();
}

void WriteInt(long value, int width) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%*ld", width, value);
  Write(buffer);
}

void WriteLn() {
  PutRaw(13);
  PutRaw(10);
  Changed();
}

void WriteLn(std::string_view text) {
  for (char c : text) PutRaw(c);
  WriteLn();
}

void Flush() { State().backend->Flush(); }

int ReadRawChar() {
  // Forces out any update the backend has held back, so the user sees the current screen before
  // the wait.
  State().backend->Present(true);
  return State().backend->ReadRawChar();
}

bool KeyboardGone() { return State().backend->KeyboardGone(); }

int KeyGapMs() { return State().backend->KeyGapMs(); }

namespace {
// Read and written by the terminal's signal handler.
volatile std::sig_atomic_t g_breakStops = 0;
volatile std::sig_atomic_t g_breakRaised = 0;
}  // namespace

void SetBreakStopsCalculation(bool on) {
  // Lowered before stopping is enabled, so a break arriving just afterwards is not wiped out.
  if (on) g_breakRaised = 0;
  g_breakStops = on ? 1 : 0;
}
bool BreakStopsCalculation() { return g_breakStops != 0; }
void RaiseBreak() { g_breakRaised = 1; }
const volatile std::sig_atomic_t* BreakFlag() { return &g_breakRaised; }

std::string ReadLine() {
  std::string line;
  for (;;) {
    const int c = ReadRawChar();
    // Checked after the read, because a character returned once the keyboard is gone was not
    // typed; the text so far is returned.
    if (KeyboardGone()) break;
    if (c == 0) {
      // Left unread, the scan code would be taken as text: Up, 72, would type an H.
      ReadRawChar();  // an extended key has no place in a typed line
      continue;
    }
    if (c == 13) break;
    if (c == 8) {
      if (!line.empty()) {
        line.pop_back();
        // Code 8 only moves the cursor, so a blank overwrites the character and a second step
        // returns.
        Write("\b \b");
      }
      continue;
    }
    if (c < 32) continue;
    line.push_back(static_cast<char>(c));
    WriteChar(static_cast<char>(c));
  }
  WriteLn();
  return line;
}

// Positions are not checked: column must be 1 to 80 and row 1 to 25.
Cell CellAt(int column, int row) { return State().screen[row - 1][column - 1]; }

std::string RowText(int row) {
  std::string text(kColumns, ' ');
  for (int c = 0; c < kColumns; ++c) text[c] = static_cast<char>(State().screen[row - 1][c].ch);
  return text;
}

std::string RowTextTrimmed(int row) {
  std::string text = RowText(row);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::uint8_t ColourAt(int column, int row) {
  return static_cast<std::uint8_t>(CellAt(column, row).attr & 0x0F);
}

}  // namespace con
