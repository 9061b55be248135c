#include "ui/walk.h"

#include <string>

#include "cards/cards.h"
#include "cards/deal.h"
#include "ui/deal_diagram.h"
#include "cards/known_play.h"
#include "cards/play.h"
#include "layouts/masks.h"
#include "search/end_position.h"
#include "layouts/layout_table.h"
#include "platform/console.h"
#include "ui/defence_review.h"
#include "ui/free_play.h"
#include "ui/help.h"
#include "ui/keys.h"
#include "ui/line_words.h"
#include "ui/panel.h"

namespace {

constexpr std::string_view kOtherDefence =
    "press \"Esc\" to quit this line or \"Enter\" for other defence";

int UpperKey(int key) { return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key; }

bool IsCardKey(int key) { return key > 0 && key < 128; }

void EraseLastChar() { con::Write("\b \b"); }


// "entry to South used; " while the defender answers a lead that used one.
std::string EntryNote(const DealContext& ctx) {
  if (!EntriesLimited(ctx) || TrickPosition(ctx) != 1 || !LeadUsedEntry(ctx, TrickCount(ctx)))
    return "";
  return std::string("entry to ") + SeatName(ctx.play.trickLeader[TrickCount(ctx)]) + " used; ";
}

// The next key that is neither a scroll key nor a help key; the help of the
// prompt is shown for each help key.
int ReadKey(AnalysisContext& ctx, LayoutPanelRecord& panel, HelpTopic help,
            bool questionMarkIsHelp) {
  for (;;) {
    const int key = GetKeyScrolling(ctx, panel);
    if (!IsHelpKey(key, questionMarkIsHelp)) return key;
    ShowHelp(help);
  }
}

int ReadKey(AnalysisContext& ctx, LayoutPanelRecord& panel, HelpTopic help) {
  return ReadKey(ctx, panel, help, true);
}

std::string AvailableLetters(const LineTableArray& lines) {
  std::string letters;
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    if (LineOf(lines, letter) != nullptr) letters += letter;
  return letters;
}

bool IsAvailable(int key, const std::string& letters) {
  return key >= 'A' && key <= 'Z' && letters.find(static_cast<char>(key)) != std::string::npos;
}

// "?" at the line prompt: the letter of the line to tell in words.
void AskForWords(AnalysisContext& ctx, LayoutPanelRecord& panel, const std::string& letters) {
  ShowMessage("which line in words? [" + letters + "]", "press its letter, or \"Esc\"");
  const int key = UpperKey(ReadKey(ctx, panel, HelpTopic::kLinePrompt, false));
  if (!IsAvailable(key, letters)) return;
  panel.words = DescribeLetteredLine(ctx, panel.lines, static_cast<char>(key));
  SetPanelView(panel, PanelView::kWords);
}

// The first line of the message that ends a walked line.
std::string FinishedText(int won, int more) {
  if (more == 0 && won == 1) return "Finished: 1 trick for declarer";
  if (more == 0) return "Finished: " + IntToStr(won) + " tricks for declarer";
  if (more == 1)
    return "Finished: 1 more trick for declarer who takes " + IntToStr(won + 1) + " tricks";
  return "Finished: " + IntToStr(more) + " more tricks for declarer who takes " +
         IntToStr(won + more) + " tricks";
}

}  // namespace

bool SameForDefenders(AnalysisContext& ctx, char a, char b) { return SameDefence(ctx, a, b); }

// A card placed with a defender and one that is not were searched apart, so
// the answer to one is not the answer to the other.
const PlayTreeNode* AnswerTo(AnalysisContext& ctx, const PlayTreeNode* nodes, char card) {
  for (const PlayTreeNode* node = nodes; node; node = node->sibling)
    if (SameForDefenders(ctx, node->defence, card) &&
        (card == '-' || node->defence == '-' || CardsExchangeable(ctx, node->defence, card)))
      return node;
  return nullptr;
}

void ShowFinished(AnalysisContext& ctx, LayoutPanelRecord& panel, bool& quit) {
  const int won = TricksTakenNS(ctx);
  const int more = TricksAtLineEnd(ctx);
  std::string text = FinishedText(won, more);
  const bool cardsLeft = !ctx.hands[kNorth].holding.empty() || !ctx.hands[kSouth].holding.empty();
  if (cardsLeft && NoLeadLeft(ctx)) text += " (no entry left)";
  // A defence that gave a trick away is named on the area's third row.
  const std::string note = panel.currentLine ? DefenceNote(ctx, *panel.currentLine, won + more) : "";
  if (note.empty())
    ShowMessage(text, kOtherDefence);
  else
    ShowMessage(text, kOtherDefence, note);
  quit = ReadKey(ctx, panel, HelpTopic::kFinished) == kKeyEsc;
}

void ChooseDefence(AnalysisContext& ctx, LayoutPanelRecord& panel, const PlayTreeNode* nodes,
                   bool& quit) {
  const Seat defender = SeatToPlay(ctx);
  const std::string own = HandText(ctx, defender);
  const std::string choices = own.empty() ? std::string("-") : own + " x -";
  quit = false;
  int key = 0;
  do {
    const bool undoable = TrickCount(ctx) > 1 || TrickPosition(ctx) > 2;
    ShowMessage(EntryNote(ctx) + "select a card for " + SeatName(SeatToPlay(ctx)) + " [" + choices +
                    "]",
                undoable ? "or press \"Backspace\" to undo last defence" : "");
    key = ReadKey(ctx, panel, HelpTopic::kDefence);
    if (key == kKeyEsc) {
      quit = true;
      break;
    }
    int upper = UpperKey(key);
    if (upper == 'X' && !own.empty()) upper = static_cast<unsigned char>(own.back());
    const char card = IsCardKey(upper) ? static_cast<char>(upper) : '\0';
    const bool choice =
        card != '\0' && ((card != '-' && CardIn(card, own)) || (card == '-' && VoidPossible(ctx)));
    if (!choice) continue;  // Backspace ends the loop through its condition

    const PlayTreeNode* node = AnswerTo(ctx, nodes, card);
    PlayCard(ctx, card);
    DrawDeal(ctx);
    DrawLayoutPanel(ctx, panel);
    if (ConsistentWeight(ctx) == 0) {
      ShowMessage("Impossible defence: probability of this defence is zero", kOtherDefence);
      key = ReadKey(ctx, panel, HelpTopic::kFinished);
      if (key == kKeyEsc) quit = true;
    } else {
      if (TrickPosition(ctx) == 0) {
        ShowMessage(std::string("trick for ") + SeatName(TrickWinner(ctx)), "press \"Enter\"");
        key = ReadKey(ctx, panel, HelpTopic::kTrickWon);
        CompleteTrick(ctx);
        DrawDeal(ctx);
      }
      if (key == kKeyEsc) {
        quit = true;
      } else if (key == kKeyBackspace) {
        key = ' ';  // takes back this defence only: the same defender chooses again
      } else if (node == nullptr) {
        ShowFinished(ctx, panel, quit);
      } else {
        PlayCard(ctx, node->reply);
        DrawDeal(ctx);
        // The lead of the next trick may bring its sentence into play.
        if (panel.view == PanelView::kWords) DrawLayoutPanel(ctx, panel);
        ChooseDefence(ctx, panel, node->continuation, quit);
        PlayBackCard(ctx);
      }
    }
    PlayBackCard(ctx);
    DrawDeal(ctx);
    DrawLayoutPanel(ctx, panel);
  } while (!quit && key != kKeyBackspace);
}

void WalkLine(AnalysisContext& ctx, LayoutPanelRecord& panel, const Strategy& line,
              std::string_view letters) {
  SetPanelCurrentLine(panel, &line);
  // Nine columns with the walked line in the middle where the letters allow.
  const std::size_t found = letters.find(line.letter);
  const int position = found == std::string_view::npos ? 0 : static_cast<int>(found) + 1;
  const int count = static_cast<int>(letters.size());
  int first = position - 4;
  if (first + 8 > count) first = count - 8;
  if (first < 1) first = 1;
  if (first <= count) SetPanelFirstColumn(panel, letters[static_cast<std::size_t>(first - 1)]);
  // The words follow the line walked, read while no card is played.
  if (panel.view == PanelView::kWords && panel.words.letter != line.letter) {
    panel.words = DescribeLetteredLine(ctx, panel.lines, line.letter);
    SetPanelView(panel, PanelView::kWords);
  }
  SetEchoDepth(ctx, 10);
  DrawLayoutPanel(ctx, panel);
  AutoCompleteOff(ctx);

  ConsoleState saved;
  SaveConsole(saved);
  con::Window(2, 16, 40, 16);
  con::Write("Play: ");
  bool quit = false;
  const bool leads =
      CardIn(line.card, ctx.hands[kNorth].holding) || CardIn(line.card, ctx.hands[kSouth].holding);
  if (leads) {
    PlayCard(ctx, line.card);
    DrawDeal(ctx);
    // A line in words shows the sentence of the lead in play.
    if (panel.view == PanelView::kWords) DrawLayoutPanel(ctx, panel);
    ChooseDefence(ctx, panel, line.tree, quit);
    PlayBackCard(ctx);
  } else {
    // No lead at all: the hand declarer starts in is void and the other
    // has no entry.
    ShowFinished(ctx, panel, quit);
  }
  con::ClrScr();
  RestoreConsole(saved);
  AutoCompleteOn(ctx);

  ctx.memory.Check();
  SetPanelCurrentLine(panel, nullptr);
}

void SelectLine(AnalysisContext& ctx, const LineTableArray& lines) {
  LayoutPanelRecord panel;
  SelectLine(ctx, panel, lines);
}

void SelectLine(AnalysisContext& ctx, LayoutPanelRecord& panel, const LineTableArray& lines) {
  SelectLine(ctx, panel, lines, nullptr);
}

void SelectLine(AnalysisContext& ctx, const AnalysisResult& result) {
  LayoutPanelRecord panel;
  SelectLine(ctx, panel, result);
}

void SelectLine(AnalysisContext& ctx, LayoutPanelRecord& panel, const AnalysisResult& result) {
  SelectLine(ctx, panel, result.lineTable, &result);
}

void SelectLine(AnalysisContext& ctx, LayoutPanelRecord& panel, const LineTableArray& lines,
                const AnalysisResult* result) {
  ConsoleState saved;
  SaveConsole(saved);
  con::Window(2, 15, 40, 15);
  InitLayoutPanel(ctx, panel, lines);
  panel.result = result;
  con::WriteLn();
  con::Write("Line: ");

  const std::string letters = AvailableLetters(lines);
  int key = 0;
  do {
    DrawDeal(ctx);
    DrawLayoutPanel(ctx, panel);
    // Free play needs the goals of the whole result.
    ShowMessage("select a line [" + letters + "]",
                result ? "press \"Esc\" for a new combination, \"F2\" for free play"
                       : "press \"Esc\" for a new combination");
    // "?" is a key of its own here: it asks for a line in words.
    key = UpperKey(ReadKey(ctx, panel, HelpTopic::kLinePrompt, false));
    if (IsAvailable(key, letters)) {
      const char letter = static_cast<char>(key);
      con::WriteChar(letter);
      WalkLine(ctx, panel, *LineOf(lines, letter), letters);
      EraseLastChar();
    } else if (key == kKeyF2 && result) {
      FreePlay(ctx, *result);
    } else if (key == kKeyTab) {
      NextPanelView(ctx, panel);
    } else if (key == '?') {
      AskForWords(ctx, panel, letters);
    }
  } while (key != kKeyEsc);

  ClearLayoutPanel();
  con::ClrScr();
  RestoreConsole(saved);
  panel.result = nullptr;
}
