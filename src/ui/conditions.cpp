/*
 * Lets the user edit, one field a line, what declarer knows beyond his own cards, and puts the
 * result into one line of text. EditConditions runs the fields in a fixed order, and each writes
 * straight into the caller's values, so it keeps copies from the start and restores them when any
 * field ends without Enter. Most fields share one draw, read and erase loop and supply only how to
 * show the value and how a key changes it; the placed cards have a loop of their own, because keys
 * there can be refused. The combination as a whole is checked only after the last field.
 */
#include "ui/conditions.h"

#include <cstdint>
#include <string>
#include <vector>

#include "layouts/length_set.h"
#include "layouts/masks.h"
#include "platform/console.h"
#include "ui/help.h"
#include "ui/keys.h"

namespace {

constexpr std::string_view kConfirmHint = "press \"Enter\" to confirm";
constexpr std::string_view kArrowsHint = "with arrows right and left. Press \"Enter\" to confirm";

constexpr KeyHelp kEnter{"Enter", "confirm"};
constexpr KeyHelp kEsc{"Esc", "back to the hands, the conditions as they were"};
constexpr KeyHelp kThisHelp{"F1 or ?", "this help"};

constexpr KeyHelp kLengthKeys[] = {
    {"0 to 9", "add or take away that length"},
    {"O", "odd"},
    {"E", "even"},
    {"Backspace", "any length"},
    {"Right or Up", "the next of any, 0, 1, ..., odd, even"},
    {"Left or Down", "the one before"},
    kEnter,
    kEsc,
    kThisHelp,
};

constexpr KeyHelp kPlacedKeys[] = {
    {"A K Q J T 9..2", "place that card (either case)"},
    {"Backspace", "take the lowest card out again"},
    kEnter,
    kEsc,
    kThisHelp,
};

constexpr KeyHelp kEntryKeys[] = {
    {"Right or Up", "one more; above 9 unlimited"},
    {"Left or Down", "one less"},
    {"0 to 9", "that number"},
    {"U", "unlimited"},
    kEnter,
    kEsc,
    kThisHelp,
};

constexpr KeyHelp kStartKeys[] = {
    {"Right or Up", "the next of either, North, South"},
    {"Left or Down", "the one before"},
    {"N S E", "North, South, either"},
    kEnter,
    kEsc,
    kThisHelp,
};

// Holds views only: the titles are literals and the key tables have static storage, so both
// outlive the dialog.
struct Help {
  std::string_view title;
  std::span<const KeyHelp> keys;
};

// Codes outside a to z come back unchanged, so special keys can still be compared after the call.
int Upper(int key) { return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key; }

// The range test comes before the cast: a key code above 127 narrowed to char could otherwise pass
// for a rank.
bool IsRank(int key) { return key > 0 && key < 128 && CardIn(static_cast<char>(key), kRanks); }

// Each round steps back, overwrites with a space and steps back again, so the cursor ends where
// the erased text began.
void EraseBack(std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) con::Write("\b \b");
}

std::string LengthsShown(std::uint16_t lengths) {
  return lengths == kAnyWestLength ? std::string("any") : LengthSetText(lengths);
}

std::string EntriesShown(int entries) {
  return entries == kUnlimitedEntries ? std::string("unlimited") : std::to_string(entries);
}

std::string StartShown(Seat start) {
  return start == kNorth ? "North" : start == kSouth ? "South" : "either";
}

// The value is drawn after the prompt and redrawn in place after each key:
// `step` changes it and tells whether the key was one of its own; Enter ends
// the line, Esc returns at once.
template <typename Shown, typename Step>
int ChooseInPlace(std::string_view prompt, std::string_view hint, std::string_view second,
                  const Help& help, Shown shown, Step step) {
  con::Write(prompt);
  ShowMessage(hint, second);
  for (;;) {
    // Kept until the end of the round: step may change the value, but the erasing needs the length
    // of the text actually on the screen.
    const std::string text = shown();
    con::Write(text);
    const int key = Upper(GetKey());
    if (key == kKeyEnter) {
      con::WriteLn();
      return key;
    }
    // A lost keyboard counts as Esc; otherwise the loop would go on with no key to end it.
    if (key == kKeyEsc || con::KeyboardGone()) return kKeyEsc;
    if (IsHelpKey(key, true))
      ShowKeyHelp(help.title, help.keys);
    else
      step(key);
    // Runs after help too, since the next round writes the value again in any case.
    EraseBack(text.size());
  }
}

// Any, each single length the unknown cards allow, odd, even.
std::vector<std::uint16_t> LengthSteps(int unknownCards) {
  // Bit k stands for a length of k cards. With 3 unknown cards the steps are any, 1, 2, 4, 8, odd,
  // even.
  std::vector<std::uint16_t> steps{kAnyWestLength};
  for (int k = 0; k <= unknownCards && k <= 13; ++k)
    steps.push_back(static_cast<std::uint16_t>(1u << k));
  steps.push_back(kOddLengths);
  steps.push_back(kEvenLengths);
  return steps;
}

void StepLengths(std::uint16_t& lengths, int key, const std::vector<std::uint16_t>& steps) {
  // A set built from digits, such as 2-4 cards (4 + 8 + 16 = 28), matches no step and counts as
  // standing on "any": Right then goes to length 0, Left to "any".
  std::size_t at = 0;
  for (std::size_t i = 0; i < steps.size(); ++i)
    if (steps[i] == lengths) at = i;
  if (key == kKeyRight || key == kKeyUp) {
    // The arrows stop at both ends instead of wrapping round.
    if (at + 1 < steps.size()) lengths = steps[at + 1];
  } else if (key == kKeyLeft || key == kKeyDown) {
    lengths = steps[at > 0 ? at - 1 : 0];
  } else if (key >= '0' && key <= '9') {
    // The exclusive or below toggles one length: with 2 and 3 set (4 + 8 = 12), key 3 leaves 4,
    // which is length 2 alone. The digit is not compared with the number of unknown cards here;
    // EditConditions has the finished set checked.
    const auto bit = static_cast<std::uint16_t>(1u << (key - '0'));
    // From "any" a digit starts a set of its own; the last length taken
    // away gives "any" again rather than a set no layout can meet.
    lengths = lengths == kAnyWestLength ? bit : static_cast<std::uint16_t>(lengths ^ bit);
    if (lengths == 0) lengths = kAnyWestLength;
  } else if (key == 'O') {
    lengths = kOddLengths;
  } else if (key == 'E') {
    lengths = kEvenLengths;
  } else if (key == kKeyBackspace) {
    lengths = kAnyWestLength;
  }
}

// Why the card cannot be placed with `seat`, or empty.
std::string PlacementRefusal(char card, Seat seat, const Holding& other, const Holding& north,
                             const Holding& south) {
  // An empty result means the card may be placed, so callers test for emptiness. The hands come
  // before the other defender, which decides the message when a card is found in more than one
  // place.
  const std::string name(1, card);
  if (CardIn(card, north)) return "North holds the " + name + ": it cannot be placed";
  if (CardIn(card, south)) return "South holds the " + name + ": it cannot be placed";
  if (CardIn(card, other))
    return "the " + name + " is placed with " + SeatName(PartnerSeat[seat]) + " already";
  return "";
}

std::string LengthWords(std::uint16_t lengths) {
  if (lengths == kOddLengths) return "West an odd number of cards";
  if (lengths == kEvenLengths) return "West an even number of cards";
  // The value 2 is the mask with only bit 1 set, exactly one card, hence the singular.
  return "West " + LengthSetText(lengths) + (lengths == 2 ? " card" : " cards");
}

std::string Joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string text;
  for (const std::string& part : parts) {
    // The separator depends on the text so far, so an empty first part would get none; the callers
    // here pass non-empty parts.
    if (!text.empty()) text += separator;
    text += part;
  }
  return text;
}

}  // namespace

int ChooseLengths(std::uint16_t& lengths, int unknownCards) {
  // The lambdas below hold references to this list and to the caller's value, which is fine
  // because ChooseInPlace is done with them before this function returns.
  const std::vector<std::uint16_t> steps = LengthSteps(unknownCards);
  return ChooseInPlace(
      "West length: ", "choose West's lengths: a digit adds or removes that length",
      "arrows, O odd, E even, Backspace any; \"Enter\" confirms",
      Help{"Keys for West's lengths", kLengthKeys}, [&lengths] { return LengthsShown(lengths); },
      [&lengths, &steps](int key) { StepLengths(lengths, key, steps); });
}

int EditPlacedCards(Seat seat, Holding& placed, const Holding& other, const Holding& north,
                    const Holding& south) {
  // Cards carried over from another combination that the hands now hold
  // leave silently, as in the card editor.
  Holding clean;
  // Repeats and characters that are no rank go as well. The cast to unsigned char keeps a negative
  // char from reaching the range test as a negative key.
  for (char c : placed)
    if (IsRank(static_cast<unsigned char>(c)) &&
        PlacementRefusal(c, seat, other, north, south).empty() && !CardIn(c, clean))
      InsertCard(c, clean);
  placed = clean;
  const std::string hint =
      std::string("cards known to be with ") + SeatName(seat) + " [AKQJT98765432]";
  con::Write(seat == kWest ? "West has: " : "East has: ");
  // The column just after the prompt, where every full redraw of the cards starts.
  const int column = con::WhereX();
  ShowMessage(hint, kConfirmHint);
  con::Write(placed);
  bool refused = false;
  for (;;) {
    const int key = Upper(GetKey());
    // A refusal stays readable until the next key, whatever that is, and then gives way to the
    // hint.
    if (refused) ShowMessage(hint, kConfirmHint);
    refused = false;
    if (key == kKeyEnter) {
      con::WriteLn();
      return key;
    }
    if (key == kKeyEsc || con::KeyboardGone()) return kKeyEsc;
    if (IsHelpKey(key, true)) {
      ShowKeyHelp("Keys for the placed cards", kPlacedKeys);
    } else if (key == kKeyBackspace) {
      if (!placed.empty()) {
        // Only the last character goes, so erasing one cell is enough and no redraw is needed.
        placed.pop_back();
        EraseBack(1);
      }
    } else if (IsRank(key) && !CardIn(static_cast<char>(key), placed)) {
      const std::string refusal =
          PlacementRefusal(static_cast<char>(key), seat, other, north, south);
      if (!refusal.empty()) {
        ShowMessage(refusal, kConfirmHint);
        refused = true;
        continue;
      }
      InsertCard(static_cast<char>(key), placed);
      // The new card may belong between cards already shown, so the whole holding is written
      // again. It has just grown, so nothing of the old text is left over.
      con::GotoXY(column, con::WhereY());
      con::Write(placed);
    }
  }
}

int ChooseEntries(Seat seat, int& entries) {
  // A value out of range becomes unlimited before it is first shown, so the key steps below start
  // from 0 to kMaxEntries or from unlimited.
  if (entries != kUnlimitedEntries && (entries < 0 || entries > kMaxEntries))
    entries = kUnlimitedEntries;
  const std::string hint =
      std::string("choose the entries to ") + SeatName(seat) + " from outside the suit";
  return ChooseInPlace(
      seat == kNorth ? "Entries North: " : "Entries South: ", hint,
      "arrows, digits or U for unlimited. Press \"Enter\" to confirm",
      Help{"Keys for the entries", kEntryKeys}, [&entries] { return EntriesShown(entries); },
      [&entries](int key) {
        if (key == kKeyRight || key == kKeyUp) {
          // Unlimited sits one step above kMaxEntries. It is a marker and not a count, so both
          // arrows test for it before adding or subtracting.
          if (entries == kMaxEntries)
            entries = kUnlimitedEntries;
          else if (entries != kUnlimitedEntries)
            ++entries;
        } else if (key == kKeyLeft || key == kKeyDown) {
          if (entries == kUnlimitedEntries)
            entries = kMaxEntries;
          else if (entries > 0)
            --entries;
        } else if (key >= '0' && key <= '9') {
          entries = key - '0';
        } else if (key == 'U') {
          entries = kUnlimitedEntries;
        }
      });
}

int ChooseStart(Seat& start) {
  // Any other seat is turned into kNone, shown as "either", so the arrows have just three states
  // to handle.
  if (start != kNorth && start != kSouth) start = kNone;
  return ChooseInPlace(
      "Start in: ", "choose the hand declarer is in when the suit is first led", kArrowsHint,
      Help{"Keys for the hand declarer starts in", kStartKeys},
      [&start] { return StartShown(start); },
      [&start](int key) {
        // The order is either, North, South, with a stop at each end: Right on South stays South,
        // Left on either stays either.
        if (key == kKeyRight || key == kKeyUp) {
          start = start == kNone ? kNorth : kSouth;
        } else if (key == kKeyLeft || key == kKeyDown) {
          start = start == kSouth ? kNorth : kNone;
        } else if (key == 'N') {
          start = kNorth;
        } else if (key == 'S') {
          start = kSouth;
        } else if (key == 'E') {
          // E means either hand here, not East.
          start = kNone;
        }
      });
}

int EditConditions(LayoutConditions& layouts, EntryLimits& entries, const Holding& north,
                   const Holding& south, int knownWest, int knownEast) {
  const LayoutConditions layoutsBefore = layouts;
  const EntryLimits entriesBefore = entries;
  const auto giveUp = [&] {
    layouts = layoutsBefore;
    entries = entriesBefore;
    return kKeyEsc;
  };
  // With 4 cards in North and 3 in South, 13 - 7 = 6 cards are unknown.
  const int unknown = 13 - static_cast<int>(north.size() + south.size());
  const int firstRow = con::WhereY();
  for (;;) {
    if (ChooseLengths(layouts.westLengths, unknown) != kKeyEnter) return giveUp();
    // West is cleaned against East's cards first, so a card carried over with both defenders
    // leaves West and stays with East.
    if (EditPlacedCards(kWest, layouts.westHas, layouts.eastHas, north, south) != kKeyEnter)
      return giveUp();
    if (EditPlacedCards(kEast, layouts.eastHas, layouts.westHas, north, south) != kKeyEnter)
      return giveUp();
    if (ChooseEntries(kNorth, entries.north) != kKeyEnter) return giveUp();
    if (ChooseEntries(kSouth, entries.south) != kKeyEnter) return giveUp();
    if (ChooseStart(entries.start) != kKeyEnter) return giveUp();
    // Each field may be fine alone while together they rule out every layout, so this check needs
    // all of them.
    const std::string refusal =
        LayoutConditionsProblem(north, south, knownWest, knownEast, layouts);
    if (refusal.empty()) return kKeyEnter;
    ShowMessage(refusal, "press \"Enter\" to change the conditions");
    for (;;) {
      // Only Enter and giving up are heeded here; other keys leave the refusal on the screen.
      const int key = GetKey();
      if (key == kKeyEsc || con::KeyboardGone()) return giveUp();
      if (key == kKeyEnter) break;
    }
    // The fields again, on the same rows.
    const int rows = con::WindowBottom() - con::WindowTop() + 1;
    for (int row = firstRow; row <= rows; ++row) {
      con::GotoXY(1, row);
      con::ClrEol();
    }
    // Nothing is reset, so the next round begins with the values just entered.
    con::GotoXY(1, firstRow);
  }
}

std::string ConditionsSummary(const LayoutConditions& layouts, const EntryLimits& entries) {
  std::vector<std::string> known;
  if (layouts.westLengths != kAnyWestLength) known.push_back(LengthWords(layouts.westLengths));
  if (!layouts.westHas.empty()) known.push_back("West has " + layouts.westHas);
  if (!layouts.eastHas.empty()) known.push_back("East has " + layouts.eastHas);
  std::vector<std::string> reach;
  if (entries.north != kUnlimitedEntries) reach.push_back("N " + std::to_string(entries.north));
  if (entries.south != kUnlimitedEntries) reach.push_back("S " + std::to_string(entries.south));
  // The word "entries" appears only when a limit is set; a start in North alone gives "Conditions:
  // start N".
  std::string entryText = reach.empty() ? std::string() : "entries " + Joined(reach, ", ");
  if (entries.start != kNone) {
    if (!entryText.empty()) entryText += ", ";
    entryText += entries.start == kNorth ? "start N" : "start S";
  }
  std::vector<std::string> parts;
  if (!known.empty()) parts.push_back(Joined(known, ", "));
  if (!entryText.empty()) parts.push_back(entryText);
  if (parts.empty()) return "";
  // Commas join items within a group, and the semicolon parts what is known of the defenders'
  // cards from the entries and start.
  return "Conditions: " + Joined(parts, "; ");
}
