// What declarer knows besides the cards: the dialog for West's lengths, the
// cards placed with each defender, the entries to North and South and the
// hand declarer starts in; and the one-line summary of them for the screen
// and the analysis file.
#pragma once

#include <string>
#include <string_view>

#include "cards/cards.h"
#include "cards/deal_context.h"
#include "layouts/layout_context.h"

// Edits the conditions at the cursor, one field a line, for the hands and
// known counts given. Enter on the last field confirms them once they leave
// some layout possible; a refusal is told in the message area and the
// dialog starts again with the values entered. Returns kKeyEnter, or kKeyEsc
// with the values put back as they were.
int EditConditions(LayoutConditions& layouts, EntryLimits& entries, const Holding& north,
                   const Holding& south, int knownWest, int knownEast);

// "Conditions: West 2-4 cards, East has K; entries N 0, S 2, start S", or
// "" when nothing is set.
std::string ConditionsSummary(const LayoutConditions& layouts, const EntryLimits& entries);

// The single choosers of the dialog, each on one line at the cursor, as
// the other choosers of the entry: the value changes in place, Enter ends
// the line. Esc returns at once (the caller puts the values back).
// West's lengths: a digit adds or removes that length, O odd, E even,
// Backspace any, the arrows step through any, 0..unknownCards, odd, even.
int ChooseLengths(std::uint16_t& lengths, int unknownCards);
// Cards of the unknown ones placed with `seat`; `other` are those placed
// with the other defender.
int EditPlacedCards(Seat seat, Holding& placed, const Holding& other, const Holding& north,
                    const Holding& south);
// 0..9 or kUnlimitedEntries ("unlimited", above 9 on the arrows, or U).
int ChooseEntries(Seat seat, int& entries);
// kNone (either hand), kNorth or kSouth.
int ChooseStart(Seat& start);
