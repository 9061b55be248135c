/*
 * Checks how output adapts to the terminal: StyleOf turns a no-colour setting and a codeset name
 * into a TerminalStyle, and AppendAttribute and AppendGlyph follow that style when they add escape
 * sequences and characters to a string. The two switches are independent, so colour can be off
 * while symbols stay UTF-8.
 */
#include "platform/terminal_style.h"

#include <gtest/gtest.h>

#include <string>

namespace con {
namespace {

TEST(TerminalStyleTest, NoColorSetAndNotEmptyTurnsColourOffAndOnlyUtf8GetsSymbols) {
  struct Case { const char* noColor; const char* codeset; bool colour, utf8; };
  for (const Case c : {Case{nullptr, "UTF-8", true, true}, Case{"", "UTF-8", true, true},
                       Case{"1", "UTF-8", false, true}, Case{"yes", "ANSI_X3.4-1968", false, false},
                       Case{nullptr, "ISO-8859-1", true, false}, Case{nullptr, nullptr, true, false}}) {
    const TerminalStyle style = StyleOf(c.noColor, c.codeset);
    EXPECT_EQ(style.colour, c.colour) << (c.noColor ? c.noColor : "(unset)");
    EXPECT_EQ(style.utf8, c.utf8) << (c.codeset ? c.codeset : "(none)");
  }
}

// White (what applies) and dark grey (what no longer does) differ by bold
// alone once the colours are off; the other colours carry no meaning.
TEST(TerminalStyleTest, WithoutColourWhiteIsBoldAndEverythingElsePlain) {
  const TerminalStyle plain{false, true};
  struct Case { std::uint8_t attr; const char* coloured; const char* bare; };
  // The low four bits are the foreground and the high ones the background. 0x1E is foreground 14,
  // giving 93, on background 1, giving 44, because ANSI numbers blue 4 and not 1.
  for (const Case c : {Case{0x0F, "\x1b[0;1;97;40m", "\x1b[0;1m"}, Case{0x08, "\x1b[0;90;40m", "\x1b[0m"},
                       Case{0x07, "\x1b[0;37;40m", "\x1b[0m"}, Case{0x02, "\x1b[0;32;40m", "\x1b[0m"},
                       Case{0x1E, "\x1b[0;93;44m", "\x1b[0m"}}) {
    std::string coloured, bare;
    AppendAttribute(coloured, c.attr, TerminalStyle{});
    AppendAttribute(bare, c.attr, plain);
    EXPECT_EQ(coloured, c.coloured) << int{c.attr};
    EXPECT_EQ(bare, c.bare) << int{c.attr};
  }
}

TEST(TerminalStyleTest, SuitSymbolsAreUtf8OrLetters) {
  std::string utf8, letters;
  // Both strings collect the whole run, so code 0 must add a space and 200 a question mark in
  // either style.
  for (const int ch : {3, 4, 5, 6, int{'A'}, 0, 200}) {
    AppendGlyph(utf8, static_cast<unsigned char>(ch), TerminalStyle{true, true});
    AppendGlyph(letters, static_cast<unsigned char>(ch), TerminalStyle{true, false});
  }
  EXPECT_EQ(utf8, "\u2665\u2666\u2663\u2660A ?");
  EXPECT_EQ(letters, "HDCSA ?");
}

}  // namespace
}  // namespace con
