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
bool BelongsToDeclarer(const DealContext& ctx, char card);
// Two defenders' cards are one choice when only defenders' cards (neither
// held nor shown by North and South) lie between them, or both are small: a
// line's answer to one answers the other.
bool SameDefence(const DealContext& ctx, char a, char b);
// 255 when not an end position. With limited entries a hand may be unable to
// lead, and the tricks of the defenders' void suit need a count of their own.
int EndPositionTricks(DealContext& ctx);
bool possible(DealContext& ctx, char card);
// Entries (see EntryLimits). With unlimited entries every hand with cards
// may lead.
bool EntriesLimited(const DealContext& ctx);
bool LeadIsFree(const DealContext& ctx, Seat seat);
bool MayLead(const DealContext& ctx, Seat seat);
// Neither hand with cards may lead: the play of the suit ends (only with
// limited entries, and only with no trick in progress).
bool NoLeadLeft(const DealContext& ctx);
// Entries the hand has left, kUnlimitedEntries when it has no limit.
int EntriesLeft(const DealContext& ctx, Seat seat);
// The lead of trick k (1..TrickCount) used an entry.
bool LeadUsedEntry(const DealContext& ctx, int trick);
bool VoidPossible(const DealContext& ctx);
char HighestEquivalent(DealContext& ctx, char card);
bool NextDeclarerCandidate(DealContext& ctx, char& card);
bool NextDefenderCandidate(DealContext& ctx, char& card);
