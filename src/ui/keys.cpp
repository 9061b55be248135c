/*
 * Reads keys as single numbers and draws messages in a window of their own, with the console state
 * saved before and restored after.
 */
#include "ui/keys.h"

#include "platform/console.h"

// A 0 announces an extended key whose scan code follows: 0 then 72 gives 200, the Up key.
int GetKey() {
  const int c = con::ReadRawChar();
  if (c != 0) return c & 0xFF;
  return (con::ReadRawChar() + 128) & 0xFF;
}

void SaveConsole(ConsoleState& state) {
  state.attr = con::TextAttr();
  state.left = con::WindowLeft();
  state.top = con::WindowTop();
  state.right = con::WindowRight();
  state.bottom = con::WindowBottom();
  state.x = con::WhereX();
  state.y = con::WhereY();
}

void RestoreConsole(const ConsoleState& state) {
  con::SetTextAttr(state.attr);
  // The cursor position counts from the window's corner, so the window is set first.
  con::Window(state.left, state.top, state.right, state.bottom);
  con::GotoXY(state.x, state.y);
}

void ShowMessage(std::string_view first, std::string_view second) {
  ConsoleState saved;
  SaveConsole(saved);
  con::Window(10, 22, 70, 24);
  con::ClrScr();
  con::WriteLn(first);
  con::WriteLn(second);
  RestoreConsole(saved);
}

void ShowMessage(std::string_view first, std::string_view second, std::string_view third) {
  // Goes first, because it clears all three rows.
  ShowMessage(first, second);
  ConsoleState saved;
  SaveConsole(saved);
  con::Window(10, 24, 70, 24);
  // Written up to the last column, the row would scroll away.
  con::Write(third.substr(0, 60));
  RestoreConsole(saved);
}
