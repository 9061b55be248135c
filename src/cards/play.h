// Playing cards into tricks and taking them back, on the hand records of the
// deal; trick winners, candidate and equivalent cards, end positions.
#pragma once

#include <cstdint>

#include "cards/cards.h"
#include "cards/deal_context.h"

void InitPlayState(DealContext& ctx);
void SetEchoDepth(DealContext& ctx, int depth);
void AutoCompleteOff(DealContext& ctx);
void AutoCompleteOn(DealContext& ctx);
Seat SeatToPlay(const DealContext& ctx);
int TrickCount(const DealContext& ctx);
int TrickPosition(const DealContext& ctx);
char LedCard(DealContext& ctx);
int TricksTakenNS(const DealContext& ctx);
int SuitCrossings(const DealContext& ctx);
int HandSwitches(const DealContext& ctx);
void PlayCard(DealContext& ctx, char card);
void PlayBackCard(DealContext& ctx);
Seat TrickWinner(const DealContext& ctx);
void CompleteTrick(DealContext& ctx);
Seat SeatOfCard(const DealContext& ctx, char card);
int EndPositionTricks(const DealContext& ctx);  // 255 when not an end position
bool possible(DealContext& ctx, char card);
bool VoidPossible(const DealContext& ctx);
char HighestEquivalent(DealContext& ctx, char card);
bool NextDeclarerCandidate(DealContext& ctx, char& card);
bool NextDefenderCandidate(DealContext& ctx, char& card);
