// The help window: the keys of the prompt the user is at, one line per key,
// over the current screen. Any key closes it, and the screen, the colour and
// the cursor are as they were.
#pragma once

#include <span>
#include <string_view>

// The prompts that have help of their own.
enum class HelpTopic {
  kCards,         // North's or South's cards
  kKnownCount,    // Known Cards West / East
  kTricksNeeded,  // the tricks needed of the IMP analysis
  kContract,
  kDoubled,
  kYesNo,
  kLinePrompt,  // select a line
  kDefence,     // select a card for a defender
  kTrickWon,    // trick for ...
  kFinished,    // Finished: ... and Impossible defence
  kFreePlay,    // a card of free play
};

struct KeyHelp {
  std::string_view keys;
  std::string_view does;
};

// F1 always; "?" too where the prompt has no use of its own for it.
bool IsHelpKey(int key, bool questionMarkIsHelp);

std::string_view HelpTitle(HelpTopic topic);
std::span<const KeyHelp> HelpKeys(HelpTopic topic);

// Shows the window and waits for a key, which only closes it.
void ShowHelp(HelpTopic topic);
void ShowKeyHelp(std::string_view title, std::span<const KeyHelp> keys);
