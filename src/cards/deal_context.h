// The state of the cards in one analysis: the four hands and the trick in
// play. Part of every analysis context.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cards/cards.h"
#include "platform/work_context.h"

struct HandRecord {
  Holding holding;   // North/South: cards in hand; defenders: cards they may still hold
  std::string played;  // cards played in completed tricks, most recent first
  char trickCard = '?';  // card on the table in the trick in progress
  std::uint8_t tricksWon = 0;
};

struct PlayStateRecord {
  Seat toPlay = 0;  // 0 when no trick is in progress
  std::uint8_t trickCount = 0;
  Seat trickLeader[14] = {};  // 1..13
  Seat trickWinner[14] = {};  // 1..13, 0 for nobody
  bool autoComplete = true;
  std::uint16_t echoDepth = 10;
  // Kept only while the entries are limited: the entries each hand has used
  // so far and the tricks whose lead used one.
  std::uint8_t entriesUsed[5] = {};
  bool leadUsedEntry[14] = {};
};

inline constexpr int kUnlimitedEntries = -1;
inline constexpr int kMaxEntries = 9;

// How often declarer can reach North and South from outside the suit, and
// the hand he is in when the suit is first led. A lead from the hand that
// won the previous trick of the suit is free; every other lead uses an entry
// of the hand that leads.
struct EntryLimits {
  int north = kUnlimitedEntries;  // 0..9 or kUnlimitedEntries
  int south = kUnlimitedEntries;
  Seat start = kNone;  // kNorth, kSouth, or kNone for either hand
  bool Limited() const { return north != kUnlimitedEntries || south != kUnlimitedEntries; }
  // Anything differs from the default (a start hand alone counts).
  bool Set() const { return Limited() || start != kNone; }
  int Of(Seat seat) const { return seat == kNorth ? north : south; }
  bool operator==(const EntryLimits&) const = default;
};

// Where the cards played in the first tricks are echoed (the line walk shows
// them on the console); the search has none.
class PlayEcho {
 public:
  virtual ~PlayEcho() = default;
  virtual void Write(char c) = 0;  // a card, or ';' at the end of a trick
  virtual void EraseLast() = 0;   // takes the last character back
};

struct DealContext : WorkContext {
  HandRecord hands[5];  // 1..4: North, East, South, West
  PlayStateRecord play;
  char smallCardLimit = '2';
  EntryLimits entries;
  PlayEcho* echo = nullptr;
  // Counts of positions with open cards, kept between calls (known_play).
  std::vector<std::uint64_t> knownPlayCache;
};
