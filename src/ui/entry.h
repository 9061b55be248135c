// The dialogs that state the problem: North's and South's cards, the known
// card counts of the defenders, and the contract of the IMP analysis.
//
// Every chooser writes its prompt at the cursor, puts its hint in the message
// area, edits the value it is given in place (changes are kept, also on Esc)
// and returns the key that ended it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cards/cards.h"
#include "cards/deal_context.h"
#include "layouts/layout_context.h"

// A hand holds at most this many cards in the entry.
inline constexpr std::size_t kMaxEntryCards = 9;
// North and South together hold between these counts.
inline constexpr std::size_t kMinPartnershipCards = 5;
inline constexpr std::size_t kMaxPartnershipCards = 12;

// Why North's and South's card counts make no combination to analyse, or ""
// when they do. The entry refuses a combination with this message, and so
// does the batch command; the editor never lets a hand hold too many.
std::string CombinationProblem(std::size_t northCards, std::size_t southCards);

// Edits one hand at the cursor; `taken` are cards the other hand holds.
// Returns kKeyEnter, kKeyCtrlK, kKeyCtrlL or kKeyEsc (Esc only once the hand
// is empty).
int EditHolding(Holding& holding, Holding taken);

// North, South and, when South is ended with Ctrl+K, the known counts. Uses the
// entry area (columns 2-40, rows 4-14) and leaves it as the current window.
// False when the user leaves with Esc.
bool EnterCombination(Holding& north, Holding& south, std::uint8_t& knownWest,
                      std::uint8_t& knownEast);
// The same, and when South is ended with Ctrl+L the known counts and then the
// conditions (ui/conditions.h), whose summary line then stands in place of
// the dialog. Ending South with Enter or Ctrl+K clears the conditions, as
// Enter clears the known counts.
bool EnterCombination(Holding& north, Holding& south, std::uint8_t& knownWest,
                      std::uint8_t& knownEast, LayoutConditions& conditions,
                      EntryLimits& entries);
// The summary line at the cursor, broken at blanks to the entry area's width.
void WriteConditionsSummary(const LayoutConditions& conditions, const EntryLimits& entries);

// Returns kKeyEnter or kKeyEsc; the value ends inside low..high.
int ChooseNumber(std::string_view prompt, std::uint8_t& value, std::uint8_t low,
                 std::uint8_t high);
int ChooseTricksNeeded(std::uint8_t& value, std::uint8_t low, std::uint8_t high);

// Level 1..7 and denomination 0 (clubs) .. 4 (no trumps).
int ChooseContract(std::uint8_t& level, std::int8_t& denomination);
// Redoubled implies doubled.
int ChooseDoubled(bool& doubled, bool& redoubled);
int ChooseYesNo(std::string_view prompt, bool& flag);
