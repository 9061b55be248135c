// Quorvane: analysis of single-suit card combinations in bridge.
#include <cstdio>

#include "app/menu.h"
#include "platform/console.h"
#include "platform/terminal.h"

int main() {
  if (!con::StandardStreamsAreTerminals()) {
    std::fputs("quorvane: this is an interactive program; run it in a terminal "
               "(standard input and output must both be a terminal).\n",
               stderr);
    return 1;
  }
  if (!con::StartTerminal()) {
    std::fputs("quorvane: the terminal could not be set up.\n", stderr);
    return 1;
  }
  const int code = RunProgram();
  con::StopTerminal();
  return code;
}
