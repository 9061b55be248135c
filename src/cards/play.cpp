#include "cards/play.h"

// Placeholder until trick play lands.
PlayStateRecord PlayState;
void InitPlayState() { PlayState = PlayStateRecord{}; }
