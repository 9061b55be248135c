/*
 * Takes the problem from the keyboard: the two hands, the defenders' known counts and conditions,
 * and the contract with its doubling. EnterCombination drives the hands' part as one loop: North,
 * South, the check of the counts, then whatever the key that ended South asks for. A refused
 * combination or an Esc past North's hand starts the loop again with the values as they stand, so
 * the editors must accept a value that is already filled in. The choosers all work alike: write
 * the value, read a key, change the value, step the cursor back over the old text and write again.
 */
#include "ui/entry.h"

#include <string>

#include "platform/console.h"
#include "scoring/contract.h"
#include "strategy/describe.h"
#include "ui/conditions.h"
#include "ui/help.h"
#include "ui/keys.h"

namespace {

constexpr int kEntryLeft = 2, kEntryTop = 4, kEntryRight = 40, kEntryBottom = 14;
// The prompts "North: " and "South: " take seven columns.
constexpr int kHoldingColumn = 8;

// Only ASCII letters: extended key codes (128 and up) must stay as they are.
int Upper(int key) { return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key; }

// Each "\b \b" steps left, blanks the cell and steps left again, so the cursor ends where the
// erased text began.
void EraseBack(std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) con::Write("\b \b");
}

// The range test comes before the cast: an extended key code cut down to a char could otherwise
// look like a rank.
bool IsRank(int key) { return key > 0 && key < 128 && CardIn(static_cast<char>(key), kRanks); }

// Whatever the caller hands in, the editor works on a proper hand: ranks
// only, each once, none of the other hand's cards, highest first, and no more
// than a hand may hold here (the lowest cards go).
void Normalise(Holding& holding, std::string_view taken) {
  // With "A" taken, "2KAK" becomes "K2": the ace belongs to the other hand and the second king is
  // a repeat.
  Holding clean;
  for (const char c : holding)
    if (IsRank(static_cast<unsigned char>(c)) && !CardIn(c, taken) && !CardIn(c, clean))
      InsertCard(c, clean);
  // The cut works only on the sorted hand, where the end holds the lowest cards.
  if (clean.size() > kMaxEntryCards) clean.resize(kMaxEntryCards);
  holding = clean;
}

// The lowest card in neither hand; the ace when everything below it is gone,
// which the caller then refuses like any card already taken.
char LowestFreeCard(const Holding& holding, const Holding& taken) {
  // With "32" in one hand and "4" in the other the search stops at '5'. The test for 0 ends it as
  // well should the next rank not exist.
  char c = '2';
  while (c != 'A' && c != 0 && (CardIn(c, taken) || CardIn(c, holding))) c = NextHigherOf(c);
  return c;
}

// Shows the reason under the hands and holds them on the screen until the user has read it. The
// wait also ends when the keyboard is gone, as no Enter could come any more.
void RefuseCombination(std::string_view reason) {
  con::WriteLn();
  con::Write(reason);
  con::WriteLn();
  con::Write("Press \"Enter\"");
  // Only Enter, and Esc that goes back as everywhere, are read here (both
  // lead back to the hands): typed text would wrap and scroll the hands out
  // of the entry area.
  for (int key = GetKey(); key != kKeyEnter && key != kKeyEsc && !con::KeyboardGone();
       key = GetKey()) {
  }
  con::WriteLn();
}

constexpr std::string_view kArrowsHint = "with arrows right and left. Press \"Enter\" to confirm";
constexpr std::string_view kConfirmHint = "press \"Enter\" to confirm";
constexpr std::string_view kCardsHint = "enter cards [AKQJT98765432 x]";
constexpr std::string_view kCardsKeysHint =
    "\"Enter\" confirms, \"Ctrl+K\" known cards, \"Ctrl+L\" conditions";
// Two digits this close together are one number.
constexpr int kQuickKeysMs = 1000;

// The loop behind the number prompts. Enter ends the line, while Esc leaves the cursor behind the
// number, since the caller then draws the dialog anew or drops it.
int ChooseValue(std::string_view prompt, std::string_view hint, HelpTopic help,
                std::uint8_t& value, std::uint8_t low, std::uint8_t high) {
  con::Write(prompt);
  ShowMessage(hint, kArrowsHint);
  int firstDigit = -1;  // a digit just typed that a quick second one joins
  for (;;) {
    // Limiting at the top of the loop covers the value handed in and each change made below, and
    // neither Enter nor Esc alters it afterwards, so it is returned within the limits.
    if (value < low) value = low;
    if (value > high) value = high;
    con::WriteInt(value, 2);
    const int key = GetKey();
    // The waiting digit is good for the very next key only: an arrow or the help between two
    // digits makes the second one start a new number.
    const int typedDigit = firstDigit;
    firstDigit = -1;
    if (key == kKeyRight || key == kKeyUp) {
      // A value of 255 would wrap to 0, and the limit above would then turn it into the lowest
      // instead of the highest.
      if (value < 255) ++value;
    } else if (key == kKeyLeft || key == kKeyDown) {
      if (value > 0) --value;
    } else if (key >= '0' && key <= '9') {
      // "1" and a quick "0" give 1 * 10 + 0 = 10. The digit is remembered as typed, not as
      // limited: with a lowest value of 2 the "1" shows as 2, yet 10 can still be typed. After a
      // joined pair no digit waits, so a third one starts afresh.
      if (typedDigit >= 0 && con::KeyGapMs() <= kQuickKeysMs) {
        value = static_cast<std::uint8_t>(typedDigit * 10 + key - '0');
      } else {
        value = static_cast<std::uint8_t>(key - '0');
        firstDigit = key - '0';
      }
    } else if (IsHelpKey(key, true)) {
      ShowHelp(help);
    } else if (key == kKeyEnter) {
      con::WriteLn();
      return key;
    } else if (key == kKeyEsc) {
      return key;
    }
    // Back over the two columns the number was written in, so that the next pass overwrites it.
    con::Write("\b\b");
  }
}

}  // namespace

std::string CombinationProblem(std::size_t northCards, std::size_t southCards) {
  const auto tooMany = [](std::string_view seat, std::size_t count) {
    return "too many cards in " + std::string(seat) + "'s hand: " + std::to_string(count) +
           " (at most " + std::to_string(kMaxEntryCards) + ")";
  };
  // The single hands are tested before the sum, so ten cards in North are reported as North's
  // fault whatever South holds.
  if (northCards > kMaxEntryCards) return tooMany("North", northCards);
  if (southCards > kMaxEntryCards) return tooMany("South", southCards);
  // The 5 is spelled out in the text and has to change together with kMinPartnershipCards.
  if (northCards + southCards < kMinPartnershipCards) return "N/S need at least 5 cards in suit";
  if (northCards + southCards > kMaxPartnershipCards) return "Defenders need at least one card";
  return "";
}

// Keeps the hand sorted and free of repeats after every key, so the screen always shows exactly
// what the holding contains. The number of cards is not judged here beyond the upper limit; an
// empty hand can be confirmed, and CombinationProblem decides on both hands together.
int EditHolding(Holding& holding, Holding taken) {
  // When the hands are edited again, North may have been given a card that South still holds; it
  // drops out of South here.
  Normalise(holding, taken);
  con::Write(holding);
  bool afterOne = false;      // "1" then "0" is the ten
  bool noticeShown = false;   // the message area holds a notice, not the hint
  for (;;) {
    int key = Upper(GetKey());
    // A notice stays up until the next key, whichever it is, and then gives way to the hint.
    if (noticeShown) {
      ShowMessage(kCardsHint, kCardsKeysHint);
      noticeShown = false;
    }
    if (afterOne && key == '0') key = 'T';
    // Set anew at each key, so only a 0 directly after the 1 becomes a ten.
    afterOne = key == '1';
    // Remembered before the x is replaced by a card: an x that finds nothing free ends at the ace
    // and is ignored silently, while a taken card typed by name brings the notice.
    const bool typed = key != 'X';
    if (key == 'X') key = LowestFreeCard(holding, taken);
    if (IsHelpKey(key, true)) {
      ShowHelp(HelpTopic::kCards);
    } else if (typed && IsRank(key) && CardIn(static_cast<char>(key), taken)) {
      ShowMessage(std::string("the other hand holds the ") + static_cast<char>(key),
                  kCardsKeysHint);
      noticeShown = true;
    } else if (key == kKeyBackspace) {
      if (!holding.empty()) {
        // The hand is sorted, so the last character is the lowest card and not necessarily the one
        // typed last.
        holding.pop_back();
        EraseBack(1);
      }
    } else if (key == kKeyEsc) {
      // The first Esc only empties the hand; leaving takes another one.
      if (holding.empty()) return key;
      EraseBack(holding.size());
      holding.clear();
    } else if (key == kKeyEnter || key == kKeyCtrlK || key == kKeyCtrlL) {
      con::WriteLn();
      return key;
    } else if (holding.size() < kMaxEntryCards && IsRank(key) &&
               !CardIn(static_cast<char>(key), holding) &&
               !CardIn(static_cast<char>(key), taken)) {
      InsertCard(static_cast<char>(key), holding);
      // A new card can land in the middle, as a king typed after "A9" gives "AK9", so the whole
      // hand is written again from its first column. It has just grown by one, so nothing of the
      // old text is left over.
      con::GotoXY(kHoldingColumn, con::WhereY());
      con::Write(holding);
    }
  }
}

bool EnterCombination(Holding& north, Holding& south, std::uint8_t& knownWest,
                      std::uint8_t& knownEast) {
  LayoutConditions conditions;
  EntryLimits entries;
  return EnterCombination(north, south, knownWest, knownEast, conditions, entries);
}

void WriteConditionsSummary(const LayoutConditions& conditions, const EntryLimits& entries) {
  const std::string summary = ConditionsSummary(conditions, entries);
  // An empty summary writes nothing at all, not even a line end. Otherwise the lines are broken at
  // 38 characters, one less than the area's 39 columns.
  if (summary.empty()) return;
  // A row filled to the last column would wrap by itself before the line end.
  for (const std::string& line : WrapWords(summary, kEntryRight - kEntryLeft)) con::WriteLn(line);
}

bool EnterCombination(Holding& north, Holding& south, std::uint8_t& knownWest,
                      std::uint8_t& knownEast, LayoutConditions& conditions,
                      EntryLimits& entries) {
  for (;;) {
    ShowMessage(kCardsHint, kCardsKeysHint);
    con::Window(kEntryLeft, kEntryTop, kEntryRight, kEntryBottom);
    con::ClrScr();
    con::Write("North: ");
    // North is edited with no cards taken and so has first claim on every card; South is then held
    // to what is left.
    if (EditHolding(north, Holding()) == kKeyEsc) return false;
    con::Write("South: ");
    const int key = EditHolding(south, north);
    if (key == kKeyEsc) continue;
    const std::string problem = CombinationProblem(north.size(), south.size());
    if (!problem.empty()) {
      RefuseCombination(problem);
      continue;
    }
    const std::size_t total = north.size() + south.size();
    // Done before the known counts are asked for, so an Esc from those prompts leaves the old
    // conditions cleared already. Only Ctrl+L carries them over into the dialog to be changed.
    if (key != kKeyCtrlL) {
      conditions = LayoutConditions{};
      entries = EntryLimits{};
    }
    if (key != kKeyCtrlK && key != kKeyCtrlL) {
      knownWest = 0;
      knownEast = 0;
      return true;
    }
    if (ChooseNumber("Known Cards West: ", knownWest, 0, 13) == kKeyEsc) continue;
    // West's and East's free places together must hold the defenders' cards.
    const std::size_t eastLimit = 13 - knownWest + total;
    const auto eastHigh = static_cast<std::uint8_t>(eastLimit < 13 ? eastLimit : 13);
    if (ChooseNumber("Known Cards East: ", knownEast, 0, eastHigh) == kKeyEsc) continue;
    if (key == kKeyCtrlK) return true;
    // Taken before the dialog moves the cursor; the rows from here to the bottom of the area are
    // blanked afterwards.
    const int firstRow = con::WhereY();
    if (EditConditions(conditions, entries, north, south, knownWest, knownEast) == kKeyEsc)
      continue;
    // The summary stands where the dialog was.
    for (int row = firstRow; row <= kEntryBottom - kEntryTop + 1; ++row) {
      con::GotoXY(1, row);
      con::ClrEol();
    }
    con::GotoXY(1, firstRow);
    WriteConditionsSummary(conditions, entries);
    return true;
  }
}

int ChooseNumber(std::string_view prompt, std::uint8_t& value, std::uint8_t low,
                 std::uint8_t high) {
  return ChooseValue(prompt, "choose number of known cards", HelpTopic::kKnownCount, value, low,
                     high);
}

int ChooseTricksNeeded(std::uint8_t& value, std::uint8_t low, std::uint8_t high) {
  return ChooseValue("Tricks needed: ", "choose tricks needed from suit for contract ",
                     HelpTopic::kTricksNeeded, value, low, high);
}

// The arrows run through the contracts in bidding order, with the denomination changing fastest:
// one up from 1NT is 2 clubs, one down from 2 clubs is 1NT. At either end the key does nothing. A
// digit changes the level alone and a letter the denomination alone.
int ChooseContract(std::uint8_t& level, std::int8_t& denomination) {
  con::Write("Contract: ");
  ShowMessage("choose contract with arrows up and down", kConfirmHint);
  // The suit symbol is looked up by denomination; keep both in their ranges.
  if (level < 1) level = 1;
  if (level > 7) level = 7;
  if (denomination < 0) denomination = 0;
  if (denomination > 4) denomination = 4;
  for (;;) {
    con::WriteChar(static_cast<char>('0' + level));
    // Both forms fill three columns with the level, the suit symbol being followed by a blank, to
    // match the three steps back below.
    if (denomination == 4) {
      con::Write("NT");
    } else {
      con::WriteChar(SuitSymbol[denomination]);
      con::WriteChar(' ');
    }
    const int key = Upper(GetKey());
    if (IsHelpKey(key, true)) {
      ShowHelp(HelpTopic::kContract);
    } else if (key == kKeyRight || key == kKeyUp) {
      if (denomination < 4) {
        ++denomination;
      } else if (level < 7) {
        denomination = 0;
        ++level;
      }
    } else if (key == kKeyLeft || key == kKeyDown) {
      if (denomination > 0) {
        --denomination;
      } else if (level > 1) {
        denomination = 4;
        --level;
      }
    } else if (key >= '1' && key <= '7') {
      level = static_cast<std::uint8_t>(key - '0');
    } else if (key == kKeyEnter) {
      con::WriteLn();
      return key;
    } else {
      // The position of the letter is the denomination, so DenominationLetters must keep the order
      // clubs to no trumps. The result counts only for plain key codes; an extended one may match
      // a letter after the cast.
      const std::size_t pos = std::string_view(DenominationLetters).find(static_cast<char>(key));
      if (key < 128 && key > 0 && pos != std::string_view::npos)
        denomination = static_cast<std::int8_t>(pos);
    }
    con::Write("\b\b\b");
    // Esc is tested after the step back, so the cursor stands at the start of the contract when
    // the caller takes over.
    if (key == kKeyEsc) return key;
  }
}

int ChooseDoubled(bool& doubled, bool& redoubled) {
  con::Write("Doubled: ");
  ShowMessage("choose No/Doubled/Redoubled with arrows right and left", kConfirmHint);
  // The arrow keys step through No, Doubled and Redoubled on the two flags and rely on redoubled
  // never standing alone.
  if (redoubled) doubled = true;
  for (;;) {
    const std::string_view word = redoubled ? "Redoubled" : doubled ? "Doubled" : "No";
    con::Write(word);
    const int key = Upper(GetKey());
    if (IsHelpKey(key, true)) {
      ShowHelp(HelpTopic::kDoubled);
    } else if (key == kKeyRight || key == kKeyUp) {
      if (!doubled)
        doubled = true;
      else
        redoubled = true;
    } else if (key == kKeyLeft || key == kKeyDown) {
      if (redoubled)
        redoubled = false;
      else
        doubled = false;
    } else if (key == 'N') {
      doubled = false;
      redoubled = false;
    } else if (key == 'D') {
      doubled = true;
      redoubled = false;
    } else if (key == 'R') {
      doubled = true;
      redoubled = true;
    } else if (key == kKeyEnter) {
      con::WriteLn();
      return key;
    } else if (key == kKeyEsc) {
      return key;
    }
    // The word is the one on the screen, chosen before the key changed the flags, so its length is
    // right: nine columns for "Redoubled", two for "No".
    EraseBack(word.size());
  }
}

// Any key except Enter, Esc and the help keys turns the answer round.
int ChooseYesNo(std::string_view prompt, bool& flag) {
  con::Write(prompt);
  ShowMessage("choose Yes/No with space bar", kConfirmHint);
  con::Write(flag ? "Yes" : "No");
  for (;;) {
    const int key = GetKey();
    if (key == kKeyEnter) {
      con::WriteLn();
      return key;
    }
    if (key == kKeyEsc) return key;
    if (IsHelpKey(key, true)) {
      ShowHelp(HelpTopic::kYesNo);
      continue;
    }
    // The flag still has the old answer here. From "Yes" the cursor goes back three, "No" and a
    // blank cover the word, and one more step leaves it behind "No"; from "No" two steps back are
    // enough.
    con::Write(flag ? "\b\b\bNo \b" : "\b\bYes");
    flag = !flag;
  }
}
