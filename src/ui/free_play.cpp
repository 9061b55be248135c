/*
 * Lets the user play the suit card by card from either side, with a figure beside each possible
 * card. The string of cards played is the state of the loop: the table of choices is worked out
 * from it, and PlayCard and PlayBackCard move the deal in step with it. The table is computed
 * again only when that string has changed; other keys just draw it again, perhaps for another
 * goal. Both ways out of the loop take back all the cards before the echo depth and the console
 * are restored.
 */
#include "ui/free_play.h"

#include <cstdio>
#include <string>
#include <vector>

#include "cards/play.h"
#include "layouts/masks.h"
#include "platform/console.h"
#include "search/choices.h"
#include "ui/deal_diagram.h"
#include "ui/help.h"
#include "ui/keys.h"

namespace {

constexpr int kLeft = 41, kTop = 2, kRight = 80, kBottom = 18;
constexpr int kWidth = 39;  // the panel's columns but the last, which would wrap
constexpr std::string_view kKeys = "\"Tab\" next goal, \"Backspace\" back a card, \"Esc\" leave";

int UpperKey(int key) { return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key; }

// The goals of the results table, highest first, then 0 for the expected
// tricks: what Tab steps through.
std::vector<int> ShownGoals(const AnalysisResult& result) {
  // A goal without a line in the result is left out. The closing 0 is always there, so the list is
  // never empty and Tab can divide by its size.
  std::vector<int> goals;
  for (int g = 10; g >= 1; --g)
    if (!result.goalLines[static_cast<std::size_t>(g)].empty()) goals.push_back(g);
  goals.push_back(0);
  return goals;
}

// The value is a sum over the weighted layouts. With a total weight of 1000, a value of 250 for a
// goal reads 25.0000%, and a value of 2500 for the expected tricks reads 2.5000.
std::string Figure(AnalysisContext& ctx, int goal, std::int32_t value) {
  const double total = static_cast<double>(TotalWeight(ctx));
  char text[32];
  if (goal > 0)
    std::snprintf(text, sizeof text, "%8.4f%%", static_cast<double>(value) * 100.0 / total);
  else
    std::snprintf(text, sizeof text, "%7.4f", static_cast<double>(value) / total);
  return text;
}

std::string CardText(char card) { return card == 'T' ? "10" : std::string(1, card); }

void DrawChoices(AnalysisContext& ctx, const ChoiceTable& table, int goal) {
  // The caller's window is the one-row prompt; it must be current again afterwards, on the early
  // return as well.
  ConsoleState saved;
  SaveConsole(saved);
  con::Window(kLeft, kTop, kRight, kBottom);
  con::ClrScr();
  con::TextColor(kWhite);
  const std::string heading =
      "Free play: " + (goal > 0 ? std::to_string(goal) + (goal == 1 ? " trick" : " tricks") : "expected tricks");
  con::Write(heading.substr(0, kWidth));
  con::GotoXY(1, 2);
  if (table.over) {
    con::Write("The play of the suit has ended.");
    RestoreConsole(saved);
    return;
  }
  con::Write(table.declarer ? "Best for declarer: the largest" : "Best defence: the smallest");
  const std::int32_t best = BestFigure(table, goal);
  int row = 4;
  for (const Choice& choice : table.choices) {
    // The list starts at row 4 of a panel of 17 rows, so 14 choices fit and the rest are not
    // drawn.
    if (row > kBottom - kTop + 1) break;
    con::GotoXY(1, row++);
    const std::int32_t value = choice.best.element[goal];
    // Cards that tie for the best figure are all lit.
    con::TextColor(value == best ? kWhite : kDarkGrey);
    std::string text = CardText(choice.card);
    // Fixed widths line the figures up: four columns for the card, as the ten is written "10", and
    // seven for the seat.
    text.resize(4, ' ');
    text += SeatName(choice.seat);
    text.resize(11, ' ');
    con::Write(text + Figure(ctx, goal, value));
  }
  con::TextColor(kWhite);
  RestoreConsole(saved);
}

// The cards offered, as the walk lists a hand: "AQ2 - 543" at a lead.
std::string Offered(const ChoiceTable& table, Seat seat) {
  std::string cards;
  for (const Choice& choice : table.choices)
    if (choice.seat == seat) cards += choice.card;
  return cards;
}

// Builds the question from the table, so it offers just the cards that Chosen will accept. At a
// lead either hand may have cards, and a hand without any is not mentioned.
std::string Prompt(const ChoiceTable& table, Seat toPlay) {
  if (toPlay == kNone) {
    const std::string north = Offered(table, kNorth), south = Offered(table, kSouth);
    if (south.empty()) return "select a lead for North [" + north + "]";
    if (north.empty()) return "select a lead for South [" + south + "]";
    return "select a lead for North or South [" + north + " - " + south + "]";
  }
  std::string cards = Offered(table, toPlay);
  // Showing out is listed last, apart from the cards: a defender's "95-" is displayed as "95 x -",
  // and a lone "-" stays as it is, without the x.
  const bool out = !cards.empty() && cards.back() == '-';
  if (out) cards.pop_back();
  std::string list = cards;
  if (!cards.empty() && !table.declarer) list += " x";
  if (out) list += list.empty() ? "-" : " -";
  return std::string("select a card for ") + SeatName(toPlay) + " [" + list + "]";
}

// The choice the key stands for, or none.
const Choice* Chosen(const ChoiceTable& table, Seat toPlay, int key) {
  int upper = UpperKey(key);
  if (upper == 'X' && toPlay != kNone && !table.declarer) {
    const Choice* lowest = nullptr;
    // The last real card found wins, which is the lowest as long as the table lists each hand from
    // the top down. A defender with no card gets no choice this way and has to show out with "-".
    for (const Choice& choice : table.choices)
      if (choice.card != '-') lowest = &choice;
    return lowest;
  }
  for (const Choice& choice : table.choices)
    if (upper > 0 && upper < 128 && choice.card == static_cast<char>(upper)) return &choice;
  return nullptr;
}

}  // namespace

void FreePlay(AnalysisContext& ctx, const AnalysisResult& result) {
  ConsoleState saved;
  SaveConsole(saved);
  con::Window(2, 16, 40, 16);
  con::Write("Play: ");
  // Kept to be put back at the end, since the depth belongs to the context and outlasts this call.
  const int echoDepth = ctx.play.echoDepth;
  SetEchoDepth(ctx, 13);
  const std::vector<int> goals = ShownGoals(result);
  std::size_t goalAt = 0;
  // The cards played, and how many of them each choice played: a declarer's
  // hand with no card left plays its '-' with the card before it.
  std::string played;
  std::vector<std::size_t> steps;
  bool fresh = true;
  ChoiceTable table;
  for (;;) {
    if (fresh) {
      table = AnalyseChoices(ctx, played);
      fresh = false;
    }
    DrawDeal(ctx);
    if (!table.complete) {
      // Leaves through the common end below, so the cards already played are still taken back.
      ShowMessage("Not enough memory for the figures of these cards", "press a key");
      GetKey();
      break;
    }
    DrawChoices(ctx, table, goals[goalAt]);
    const Seat toPlay = SeatToPlay(ctx);
    if (table.over)
      ShowMessage("Finished: " + std::to_string(table.tricks) + (table.tricks == 1 ? " trick" : " tricks") +
                      " for declarer",
                  "\"Backspace\" back a card, \"Esc\" leave free play");
    else
      ShowMessage(Prompt(table, toPlay), kKeys);
    const int key = GetKey();
    if (IsHelpKey(key, true)) {
      ShowHelp(HelpTopic::kFreePlay);
    } else if (key == kKeyEsc) {
      break;
    } else if (key == kKeyTab) {
      goalAt = (goalAt + 1) % goals.size();
    } else if (key == kKeyBackspace) {
      if (steps.empty()) continue;
      // One card off the deal for one character off the string; if the two got out of step, the
      // clean-up at the end would take back the wrong number.
      for (std::size_t n = steps.back(); n > 0; --n) {
        PlayBackCard(ctx);
        played.pop_back();
      }
      steps.pop_back();
      fresh = true;
    } else if (const Choice* choice = table.over ? nullptr : Chosen(table, toPlay, key)) {
      // The card is tried on a copy, so a refused play leaves both the string and the deal
      // untouched.
      std::string next = played + choice->card;
      // The '-' of a declarer's hand that has no card follows at once.
      if (!CheckPlay(ctx, next).empty()) continue;
      // Starts at the old length and so has to run before the string is replaced. If the step is
      // two characters long, both are played and 2 is stored, and a single Backspace takes both
      // back.
      for (std::size_t i = played.size(); i < next.size(); ++i) PlayCard(ctx, next[i]);
      steps.push_back(next.size() - played.size());
      played = next;
      fresh = true;
    }
  }
  while (!played.empty()) {
    PlayBackCard(ctx);
    played.pop_back();
  }
  SetEchoDepth(ctx, echoDepth);
  DrawDeal(ctx);
  // Clears the prompt's row while its window is still current; after the restore it would clear
  // the caller's window instead.
  con::ClrScr();
  RestoreConsole(saved);
  ctx.memory.Check();
}
