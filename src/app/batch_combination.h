// One combination of the batch command: North's and South's cards as given
// on the command line or a line of standard input, checked as the entry
// dialogs check them, with its known-card counts.
#pragma once

#include <string>
#include <string_view>

#include "app/batch_options.h"
#include "cards/cards.h"

struct Combination {
  Holding north, south;
  int knownWest = 0, knownEast = 0;
  // The settings' conditions, or the line's own.
  LayoutConditions conditions;
  EntryLimits entries;

  // "AQ9 - J8765", as the record and the analysis file write it.
  std::string Text() const { return north + " - " + south; }
};

// Reads the two hands (either case, 10 for T, - for a void, x for a small
// card, each x becoming the lowest card neither hand holds, North's first)
// and checks them. Gives the message of what is wrong, or "".
std::string MakeCombination(std::string_view northText, std::string_view southText,
                            Combination& combination);

// The known counts within the limits of the entry dialogs, in the IMP
// analysis the tricks needed within the range the analysis loop gives the
// tricks chooser, and conditions that some layout meets. Gives the message
// of what is wrong, or "".
std::string CheckCounts(const BatchSettings& settings, const Combination& combination);
