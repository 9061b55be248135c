// The engine's entry point for the page: the batch command's JSON of one
// combination, called from JavaScript in a Web Worker.
#include <emscripten/emscripten.h>

#include <string>
#include <vector>

#include "app/batch.h"
#include "cards/deal.h"
#include "cards/play.h"
#include "layouts/masks.h"
#include "search/analysis.h"
#include "search/end_position.h"

namespace {

// The answer stays alive until the next call, so that JavaScript can read it
// out of the module's memory without a free of its own.
std::string g_answer;

}  // namespace

// `arguments`: the batch command's `count` arguments, each a string of its
// own, so that no value can hold another option. The answer is the exit
// status, a line end, then the JSON object (status 0) or the message.
extern "C" EMSCRIPTEN_KEEPALIVE const char* QuorvaneBatchJson(int count,
                                                             const char* const* arguments) {
  const std::vector<std::string> words(arguments, arguments + (count > 0 ? count : 0));
  std::string json, message;
  const int status = BatchJson(words, json, message);
  g_answer = std::to_string(status) + "\n" + (status == kBatchOk ? json : message);
  return g_answer.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* QuorvaneVersion() { return kBatchVersion; }

// The end of a walk, counted as the interactive program's walk counts it:
// the cards of the walk (declarer's and the defenders', '-' for a show-out)
// played on the deal with its entries, then the tricks won, the tricks still
// to come, and whether no hand may lead any more. Gives "WON MORE NOENTRY".
extern "C" EMSCRIPTEN_KEEPALIVE const char* QuorvaneWalkEnd(const char* north, const char* south,
                                                           int entriesNorth, int entriesSouth,
                                                           int start, const char* played) {
  AnalysisContext ctx;
  SetUpDeal(ctx, north, south, 0, 0);
  ctx.entries.north = entriesNorth;
  ctx.entries.south = entriesSouth;
  ctx.entries.start = static_cast<Seat>(start);
  for (const char* card = played; *card != '\0'; ++card) PlayCard(ctx, *card);
  const int won = TricksTakenNS(ctx);
  const bool cardsLeft = !ctx.hands[kNorth].holding.empty() || !ctx.hands[kSouth].holding.empty();
  const bool noEntry = cardsLeft && NoLeadLeft(ctx);
  g_answer =
      std::to_string(won) + " " + std::to_string(TricksAtLineEnd(ctx)) + " " + (noEntry ? "1" : "0");
  return g_answer.c_str();
}
