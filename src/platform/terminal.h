// The console backend for a real terminal: raw keyboard, alternate screen,
// redraw of the changed cells only, and the terminal restored on every exit,
// on the break key (Ctrl+C) and on every signal that ends the run. Ctrl+Z
// suspends the program with the terminal restored; on resuming it takes the
// terminal back and draws the screen anew.
#pragma once

namespace con {

// The exit status of a run whose terminal went away (a read error, or a
// hang-up while a key was awaited).
constexpr int kTerminalLostStatus = 1;

// True when standard input and output are both terminals.
bool StandardStreamsAreTerminals();

// Puts the terminal in raw mode, then installs the signal handlers and the
// terminal backend. Returns false (and changes nothing) when the terminal
// cannot be set up.
bool StartTerminal();

// Restores the terminal; safe to call more than once.
void StopTerminal();

// The terminal went away. From then on every key read is Esc, so that each
// dialog goes back as the user would and the run ends the ordinary way, leak
// check included; a screen that Esc does not leave ends the run after a
// bounded number of keys, with kTerminalLostStatus.
bool TerminalLost();

}  // namespace con
