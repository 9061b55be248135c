// North-South's tricks once the place of every card still out is known (a
// defender has shown out, or the defenders have no card left), when the
// entries to North and South are limited: the hand that may lead decides
// the tricks, so the count follows the entries exactly instead of assuming
// that declarer can always lead from the right hand.
#pragma once

#include "cards/deal_context.h"

// The tricks North-South still take from the current position (a trick in
// progress included), declarer playing for the most and the live defender
// for the fewest, each trick won by its highest card. The hands, the trick
// and the entries left are read from the context and left as they were.
int KnownPositionTricks(DealContext& ctx);
