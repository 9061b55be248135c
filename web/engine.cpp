// The engine's entry point for the page: the batch command's JSON of one
// combination, called from JavaScript in a Web Worker.
#include <emscripten/emscripten.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/batch.h"
#include "search/analysis.h"
#include "search/end_position.h"

namespace {

// The answer stays alive until the next call, so that JavaScript can read it
// out of the module's memory without a free of its own.
std::string g_answer;

std::vector<std::string> SplitArguments(std::string_view joined) {
  std::vector<std::string> arguments;
  if (joined.empty()) return arguments;
  for (std::size_t start = 0;;) {
    const std::size_t end = joined.find('\n', start);
    arguments.emplace_back(joined.substr(start, end - start));
    if (end == std::string_view::npos) return arguments;
    start = end + 1;
  }
}

}  // namespace

// `arguments`: the batch command's arguments, one a line. The answer is the
// exit status, a line end, then the JSON object (status 0) or the message.
extern "C" EMSCRIPTEN_KEEPALIVE const char* QuorvaneBatchJson(const char* arguments) {
  std::string json, message;
  const int status = BatchJson(SplitArguments(arguments), json, message);
  g_answer = std::to_string(status) + "\n" + (status == kBatchOk ? json : message);
  return g_answer.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* QuorvaneVersion() { return kBatchVersion; }

// North-South's further tricks once a defender has shown out, for the end of
// a walk, as the interactive program's walk counts them: with no card on the
// table when `led` is empty, else with `led` led to the trick in play.
extern "C" EMSCRIPTEN_KEEPALIVE int QuorvaneEndTricks(const char* north, const char* east,
                                                      const char* south, const char* west,
                                                      const char* led) {
  AnalysisContext ctx;
  if (led[0] == '\0') return TricksNS(ctx, north, east, south, west);
  return TricksNSLed(ctx, north, east, south, west, led[0]);
}
