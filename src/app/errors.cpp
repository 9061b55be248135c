/*
 * Brackets the error display with SaveConsole and RestoreConsole, so that the interrupted screen
 * gets its console state back.
 */
#include "app/errors.h"

#include "platform/console.h"
#include "ui/keys.h"

void ShowErrorWindow(std::string_view message) {
  ConsoleState saved;
  SaveConsole(saved);
  con::Window(20, 10, 60, 25);
  con::TextColor(kGreen);
  con::WriteLn("Error:");
  con::Write("  ");
  con::Write(message);
  con::WriteLn();
  con::ReadLine();
  RestoreConsole(saved);
}
