/*
 * Draws a framed list of keys over the screen, waits for one key and puts the covered cells back.
 * The texts are constant tables, one for each topic; TopicOf pairs a table with its title, and the
 * public functions either hand that pair out or draw it. Drawing depends on the order in
 * ShowKeyHelp: the size of the box is worked out first, then Covered saves what lies under it, and
 * only then is anything written. Covered's destructor undoes it all when the function ends.
 */
#include "ui/help.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/console.h"
#include "ui/keys.h"

namespace {

// Other tables copy these rows by index, so the order counts and a change of wording reaches each
// of them.
constexpr KeyHelp kScrollKeys[] = {
    {"Up, Down", "scroll the right-hand panel one row"},
    {"PgUp, PgDn", "scroll it eight rows"},
};

constexpr KeyHelp kCards[] = {
    {"A K Q J T 9..2", "add that card (either case; 1 then 0 is the ten)"},
    {"x", "add the lowest card that neither hand holds"},
    {"Backspace", "take the lowest card out again"},
    {"Esc", "empty the hand; on an empty hand go back"},
    {"Enter", "the hand is complete"},
    {"Ctrl+K", "South complete: give the defenders' known cards"},
    {"Ctrl+L", "South complete: known cards, then the conditions"},
    {"F1 or ?", "this help"},
};

constexpr KeyHelp kKnownCount[] = {
    {"Right or Up", "one more"},
    {"Left or Down", "one less"},
    {"0 to 9", "that number; two digits typed quickly (10) one"},
    {"Enter", "confirm"},
    {"Esc", "back to the hands"},
    {"F1 or ?", "this help"},
};

constexpr KeyHelp kTricksNeeded[] = {
    {"Right or Up", "one more"},
    {"Left or Down", "one less"},
    {"0 to 9", "that number; two digits typed quickly (10) one"},
    {"Enter", "confirm and calculate"},
    {"Esc", "back to the hands, no calculation"},
    {"F1 or ?", "this help"},
};

constexpr KeyHelp kContract[] = {
    {"Right or Up", "the next contract up (1 club to 7 no trumps)"},
    {"Left or Down", "the next contract down"},
    {"1 to 7", "the level"},
    {"C D H S N", "clubs, diamonds, hearts, spades, no trumps"},
    {"Enter", "confirm"},
    {"Esc", "back to the hands"},
    {"F1 or ?", "this help"},
};

constexpr KeyHelp kDoubled[] = {
    {"Right or Up", "doubled, then redoubled"},
    {"Left or Down", "back towards not doubled"},
    {"N D R", "No, Doubled, Redoubled"},
    {"Enter", "confirm"},
    {"Esc", "back to the hands"},
    {"F1 or ?", "this help"},
};

constexpr KeyHelp kYesNo[] = {
    {"Space", "Yes or No (any other key, too)"},
    {"Enter", "confirm"},
    {"Esc", "go back, the answer as it is shown"},
    {"F1 or ?", "this help"},
};

// A row with empty keys continues the text of the row above. The question mark has a meaning of
// its own at this prompt, which is why F1 stands alone as the help key.
constexpr KeyHelp kLinePrompt[] = {
    {"a letter", "walk that line trick by trick"},
    {"? and a letter", "that line in words, in the right-hand panel"},
    {"Tab", "the panel's next table: layouts, strategy x goal,"},
    {"", "payoffs (matchpoints and IMPs)"},
    kScrollKeys[0],
    kScrollKeys[1],
    {"F2", "free play: choose every card, each with its"},
    {"", "chance for a goal"},
    {"Esc", "a new combination"},
    {"F1", "this help"},
};

constexpr KeyHelp kDefence[] = {
    {"a card", "the defender plays it"},
    {"x", "his lowest card"},
    {"-", "he shows out"},
    {"Backspace", "take back the last defence"},
    {"Esc", "leave the line"},
    kScrollKeys[0],
    kScrollKeys[1],
    {"F1 or ?", "this help"},
};

constexpr KeyHelp kTrickWon[] = {
    {"Enter", "go on with the line"},
    {"Backspace", "take back the card just played"},
    {"Esc", "leave the line"},
    kScrollKeys[0],
    kScrollKeys[1],
    {"F1 or ?", "this help"},
};

constexpr KeyHelp kFinished[] = {
    {"Enter", "the same defender chooses again"},
    {"Esc", "leave the line"},
    kScrollKeys[0],
    kScrollKeys[1],
    {"F1 or ?", "this help"},
};

constexpr KeyHelp kFreePlay[] = {
    {"a card", "play it (declarer's or a defender's)"},
    {"x", "a defender's lowest card"},
    {"-", "the defender shows out"},
    {"Tab", "the figures of the next goal, then of the"},
    {"", "expected tricks"},
    {"Backspace", "take back the last card"},
    {"Esc", "leave free play"},
    {"F1 or ?", "this help"},
};

// Both members only refer to the constant tables and literals, which live as long as the program,
// so a Topic can be returned and copied freely.
struct Topic {
  std::string_view title;
  std::span<const KeyHelp> keys;
};

// The end-of-line topic leaves the switch and shares the last return with any value that has no
// case. A topic added to the enum without a case here would therefore show the keys for the end of
// a line.
Topic TopicOf(HelpTopic topic) {
  switch (topic) {
    case HelpTopic::kCards: return {"Keys for the cards of a hand", kCards};
    case HelpTopic::kKnownCount: return {"Keys for the known cards", kKnownCount};
    case HelpTopic::kTricksNeeded: return {"Keys for the tricks needed", kTricksNeeded};
    case HelpTopic::kContract: return {"Keys for the contract", kContract};
    case HelpTopic::kDoubled: return {"Keys for doubled or redoubled", kDoubled};
    case HelpTopic::kYesNo: return {"Keys for Yes or No", kYesNo};
    case HelpTopic::kLinePrompt: return {"Keys for choosing a line", kLinePrompt};
    case HelpTopic::kDefence: return {"Keys for a defender's card", kDefence};
    case HelpTopic::kTrickWon: return {"Keys at the end of a trick", kTrickWon};
    case HelpTopic::kFreePlay: return {"Keys of free play", kFreePlay};
    case HelpTopic::kFinished: break;
  }
  return {"Keys at the end of a line", kFinished};
}

constexpr std::uint8_t kHelpAttr = 0x1F;  // white on blue
// Room for the keys before their explanation starts. Longer key texts are cut to this width, so
// the tables have to keep within it.
constexpr int kKeyColumnWidth = 16;
constexpr std::string_view kClose = "any key closes this window";
// The window keeps off the last column and the last row, so that putting the
// screen back never writes the screen's last cell (which would scroll it).
constexpr int kTop = 3;
constexpr int kMaxRight = con::kColumns - 1;
constexpr int kMaxBottom = con::kRows - 1;

// Screen positions counted from 1, with the right column and the bottom row belonging to the
// region.
struct Region {
  int left, top, right, bottom;
};

// The cells under the window, to be put back.
std::vector<con::Cell> Under(const Region& r) {
  // Collected row by row from the left; PutBack reads the list in the same order without any
  // positions stored.
  std::vector<con::Cell> cells;
  for (int row = r.top; row <= r.bottom; ++row)
    for (int column = r.left; column <= r.right; ++column)
      cells.push_back(con::CellAt(column, row));
  return cells;
}

// Leaves the full-screen window and the last cell's colours behind, so the caller has to restore
// the console's state afterwards.
void PutBack(const Region& r, const std::vector<con::Cell>& cells) {
  // Positions count from the corner of the current window, so the whole screen must be the window
  // before screen positions can be used.
  con::Window(1, 1, con::kColumns, con::kRows);
  std::size_t i = 0;
  for (int row = r.top; row <= r.bottom; ++row) {
    // Placed once for each row; writing moves the cursor on through the rest.
    con::GotoXY(r.left, row);
    for (int column = r.left; column <= r.right; ++column, ++i) {
      con::SetTextAttr(cells[i].attr);
      con::WriteChar(static_cast<char>(cells[i].ch));
    }
  }
}

// Keeps what the window covers, and the console's state, until it goes.
class Covered {
 public:
  // The cells are read while the object is built, so it has to exist before the first character of
  // the box is drawn.
  explicit Covered(const Region& r) : region_(r), under_(Under(r)) { SaveConsole(saved_); }
  ~Covered() {
    // The cells go first, because writing them changes the window, the cursor and the colours that
    // the second step brings back.
    PutBack(region_, under_);
    RestoreConsole(saved_);
  }
  // A copy would put the same cells back a second time when it went, over whatever had been drawn
  // since.
  Covered(const Covered&) = delete;
  Covered& operator=(const Covered&) = delete;

 private:
  Region region_;
  std::vector<con::Cell> under_;
  ConsoleState saved_;
};

void WriteRow(const Region& r, int row, std::string_view text) {
  // The frame and its blanks take two columns on each side: a box of 20 columns leaves 20 - 4 = 16
  // for the text. Longer text is cut and shorter text padded, so the old screen does not show
  // through and the right edge stays straight.
  const int inner = r.right - r.left - 3;
  std::string line(text.substr(0, static_cast<std::size_t>(inner)));
  line.resize(static_cast<std::size_t>(inner), ' ');
  con::GotoXY(r.left, row);
  con::Write("| " + line + " |");
}

}  // namespace

// The caller says whether the question mark may count, since some prompts use it for something
// else; F1 counts everywhere.
bool IsHelpKey(int key, bool questionMarkIsHelp) {
  return key == kKeyF1 || (questionMarkIsHelp && key == '?');
}

std::string_view HelpTitle(HelpTopic topic) { return TopicOf(topic).title; }
std::span<const KeyHelp> HelpKeys(HelpTopic topic) { return TopicOf(topic).keys; }

void ShowHelp(HelpTopic topic) {
  const Topic t = TopicOf(topic);
  ShowKeyHelp(t.title, t.keys);
}

void ShowKeyHelp(std::string_view title, std::span<const KeyHelp> keys) {
  std::vector<std::string> lines;
  for (const KeyHelp& k : keys) {
    std::string line(k.keys);
    line.resize(kKeyColumnWidth, ' ');
    lines.push_back(line + std::string(k.does));
  }
  // The title and the closing words set a least width, so a table of short rows still has room for
  // both.
  std::size_t width = std::max(title.size(), kClose.size());
  for (const std::string& line : lines) width = std::max(width, line.size());
  const int boxWidth = std::min(static_cast<int>(width) + 4, kMaxRight);
  // Six rows besides the keys: two borders, the title, the closing words and a blank row next to
  // each of these. Ten rows of keys make a box of 16, from row 3 to row 18.
  const int boxHeight = std::min(static_cast<int>(lines.size()) + 6, kMaxBottom - kTop + 1);
  Region r;
  // Centred: on 80 columns a box of 60 runs from column 11 to 70. The widest box allowed starts at
  // column 1 and still ends short of the last column.
  r.left = (con::kColumns - boxWidth) / 2 + 1;
  r.right = r.left + boxWidth - 1;
  r.top = kTop;
  r.bottom = kTop + boxHeight - 1;

  // The screen comes back also when the wait for the key ends otherwise
  // (a test's keys run out).
  const Covered covered(r);
  con::Window(1, 1, con::kColumns, con::kRows);
  con::SetTextAttr(kHelpAttr);
  const std::string border = "+" + std::string(static_cast<std::size_t>(boxWidth - 2), '-') + "+";
  con::GotoXY(r.left, r.top);
  con::Write(border);
  WriteRow(r, r.top + 1, title);
  WriteRow(r, r.top + 2, "");
  int row = r.top + 3;
  for (const std::string& line : lines)
    if (row <= r.bottom - 3) WriteRow(r, row++, line);
  WriteRow(r, r.bottom - 2, "");
  WriteRow(r, r.bottom - 1, kClose);
  con::GotoXY(r.left, r.bottom);
  con::Write(border);
  // The cursor waits after the closing words, inside the window.
  con::GotoXY(r.left + 2 + static_cast<int>(kClose.size()), r.bottom - 1);
  // The key only closes the box and is not passed on to the dialog underneath.
  GetKey();
}
