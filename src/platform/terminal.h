// The console backend for a real terminal: raw keyboard, alternate screen,
// redraw of the changed cells only, and the terminal restored on every exit,
// on the break key (Ctrl+C) and on every signal that ends the run.
#pragma once

namespace con {

// True when standard input and output are both terminals.
bool StandardStreamsAreTerminals();

// Puts the terminal in raw mode and installs the terminal backend. Returns
// false (and changes nothing) when the terminal cannot be set up.
bool StartTerminal();

// Restores the terminal; safe to call more than once.
void StopTerminal();

}  // namespace con
