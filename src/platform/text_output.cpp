/*
 * Forwards each ConsoleOut call to the matching function in con.
 */
#include "platform/text_output.h"

#include "platform/console.h"

void ConsoleOut::Write(std::string_view text) { con::Write(text); }
void ConsoleOut::WriteLn() { con::WriteLn(); }
void ConsoleOut::SetColour(int colour) { con::TextColor(colour); }
