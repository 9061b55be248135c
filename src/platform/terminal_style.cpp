/*
 * Reduces the environment to a TerminalStyle, under which attributes and characters are then
 * appended to a caller's string. StyleOf decides from its arguments alone, while EnvironmentStyle
 * fetches them. The append functions keep no state between calls.
 */
#include "platform/terminal_style.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>
#include <string>

namespace con {

TerminalStyle StyleOf(const char* noColor, const char* codeset) {
  TerminalStyle style;
  style.colour = noColor == nullptr || *noColor == '\0';
  style.utf8 = codeset != nullptr &&
               (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  return style;
}

TerminalStyle EnvironmentStyle() {
  // The locale is read and put back at once: nothing else of the program
  // depends on it.
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  // Copied, because the next setlocale may overwrite the string it returned.
  const std::string saved = current ? current : "C";
  std::setlocale(LC_CTYPE, "");
  const std::string codeset = nl_langinfo(CODESET);
  std::setlocale(LC_CTYPE, saved.c_str());
  return StyleOf(std::getenv("NO_COLOR"), codeset.c_str());
}

void AppendAttribute(std::string& out, std::uint8_t attr, const TerminalStyle& style) {
  // PC colours have blue in bit 0 and red in bit 2, ANSI the reverse: 0x1E gives 93 on 44.
  static const int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  const int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  // The leading 0 clears the previous attribute, bold included.
  out += "\x1b[0";
  if (fg == 15) out += ";1";
  if (style.colour) {
    out += ';';
    out += std::to_string(fg < 8 ? 30 + kAnsiOfPc[fg] : 90 + kAnsiOfPc[fg - 8]);
    out += ';';
    out += std::to_string(40 + kAnsiOfPc[bg]);
  }
  out += 'm';
}

void AppendGlyph(std::string& out, unsigned char ch, const TerminalStyle& style) {
  static const char* const kSymbols[4] = {"\u2665", "\u2666", "\u2663", "\u2660"};
  static const char kLetters[4] = {'H', 'D', 'C', 'S'};
  if (ch >= 3 && ch <= 6) {
    if (style.utf8)
      out += kSymbols[ch - 3];
    else
      out += kLetters[ch - 3];
    return;
  }
  // Control bytes never reach the terminal, where they could move the cursor; NUL becomes a space.
  if (ch < 32 || ch >= 127)
    out += (ch == 0 ? ' ' : '?');
  else
    out += static_cast<char>(ch);
}

}  // namespace con
