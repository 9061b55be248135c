// Playing cards into tricks and taking them back, on the hand records of the
// deal; trick winners, candidate and equivalent cards, end positions.
#pragma once

#include <cstdint>

#include "cards/cards.h"

struct PlayStateRecord {
  Seat toPlay = 0;  // 0 when no trick is in progress
  std::uint8_t trickCount = 0;
  Seat trickLeader[14] = {};  // 1..13
  Seat trickWinner[14] = {};  // 1..13, 0 for nobody
  bool autoComplete = true;
  std::uint16_t echoDepth = 10;
};

extern PlayStateRecord PlayState;

void InitPlayState();
void SetEchoDepth(int depth);
void AutoCompleteOff();
void AutoCompleteOn();
Seat SeatToPlay();
int TrickCount();
int TrickPosition();
char LedCard();
int TricksTakenNS();
int SuitCrossings();
int HandSwitches();
void PlayCard(char card);
void PlayBackCard();
Seat TrickWinner();
void CompleteTrick();
Seat SeatOfCard(char card);
int EndPositionTricks();  // 255 when not an end position
bool possible(char card);
bool VoidPossible();
char HighestEquivalent(char card);
bool NextDeclarerCandidate(char& card);
bool NextDefenderCandidate(char& card);
