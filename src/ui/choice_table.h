// The table of the choices at a point of the play (search/choices.h), as the
// batch record and the free play of the walk write it.
#pragma once

#include <string>
#include <string_view>

#include "platform/text_output.h"
#include "search/choices.h"
#include "strategy/results.h"

// "Choices for the first card" or "Choices after 4 5 9", then a row for
// each card: the card, its hand, its chance for each goal the results table
// shows, its expected tricks; '*' marks the best figure of each column.
void WriteChoiceTable(StrategyContext& ctx, TextOut& out, const ChoiceTable& table,
                      const GoalLinesArray& goalLines, std::string_view played);
