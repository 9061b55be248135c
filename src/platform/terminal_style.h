// How the screen's cells are written to a real terminal: with colours or,
// when the user set NO_COLOR, with bold and plain only; with the suit
// symbols in UTF-8 or, when the locale's character set is not UTF-8, as the
// letters S, H, D and C.
#pragma once

#include <cstdint>
#include <string>

namespace con {

struct TerminalStyle {
  bool colour = true;
  bool utf8 = true;
};

// noColor: the value of NO_COLOR (null when unset); any non-empty value
// turns colour off. codeset: the character set of the user's locale.
TerminalStyle StyleOf(const char* noColor, const char* codeset);
// The style of this process's environment and locale.
TerminalStyle EnvironmentStyle();

// The escape sequence that selects a PC text attribute. Without colour, the
// bright white of what applies becomes bold, everything else plain.
void AppendAttribute(std::string& out, std::uint8_t attr, const TerminalStyle& style);
// One screen character (code page 437 for the suit symbols 3 to 6).
void AppendGlyph(std::string& out, unsigned char ch, const TerminalStyle& style);

}  // namespace con
