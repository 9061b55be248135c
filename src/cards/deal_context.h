// The state of the cards in one analysis: the four hands and the trick in
// play. Part of every analysis context.
#pragma once

#include <cstdint>
#include <string>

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
  PlayEcho* echo = nullptr;
};
