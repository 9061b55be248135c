/*
 * Sends characters straight to the console cursor, and erases by stepping back, writing a blank
 * and stepping back again.
 */
#include "ui/echo.h"

#include "platform/console.h"

void ConsoleEcho::Write(char c) { con::WriteChar(c); }

void ConsoleEcho::EraseLast() {
  con::WriteChar('\b');
  con::WriteChar(' ');
  con::WriteChar('\b');
}
