// Quorvane: analysis of single-suit card combinations in bridge.
#include <cstdio>
#include <string>
#include <string_view>

#include "app/menu.h"
#include "platform/console.h"
#include "platform/memory.h"
#include "platform/terminal.h"

namespace {

// For arguments that cannot be used; a missing terminal, or one that cannot be set up, gives 1
// instead.
constexpr int kUsageStatus = 2;
constexpr std::size_t kMebibyte = std::size_t{1} << 20;
// Far beyond what any combination needs; a larger value is more likely a typo.
constexpr long kMaxBudgetMib = 4095;

const char kUsage[] =
    "Usage: quorvane [--memory MIB]\n"
    "Shows how best to play one suit in bridge. Runs in a terminal of at least\n"
    "80 columns by 25 rows.\n"
    "\n"
    "Options:\n"
    "  --memory MIB   memory budget in MiB, 1 to 4095 (default 1024)\n"
    "  -h, --help     this text\n"
    "  --version      the version\n";

enum class Parsed { kRun, kDone, kFailed };

void Complain(const std::string& message) {
  std::fprintf(stderr, "quorvane: %s\n", message.c_str());
}

bool ParseMebibytes(std::string_view text, long& value) {
  // Seven digits keep the sum at 9999999 or less, far from overflow. The limit counts leading
  // zeros: "0004095" is read, one more zero is refused.
  if (text.empty() || text.size() > 7) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

// Reads the budget from the value of --memory.
bool TakeBudget(std::string_view text, std::size_t& budget) {
  long mib = 0;
  if (!ParseMebibytes(text, mib)) {
    Complain("--memory: '" + std::string(text) + "' is not a number");
    return false;
  }
  if (mib < 1 || mib > kMaxBudgetMib) {
    Complain("--memory: " + std::to_string(mib) + " is out of range 1.." +
             std::to_string(kMaxBudgetMib));
    return false;
  }
  // At most 4095 * 2^20 bytes, 1 MiB short of 2^32, so the product fits even a 32-bit size_t.
  budget = static_cast<std::size_t>(mib) * kMebibyte;
  return true;
}

// Reads from left to right and stops at the first word that settles the outcome, so a --help
// behind a bad option is not reached. `budget` keeps the caller's default until a valid --memory
// replaces it; of several, the last counts.
Parsed ParseArguments(int argc, char** argv, std::size_t& budget) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return Parsed::kDone;
    }
    if (arg == "--version") {
      std::printf("quorvane %s\n", QUORVANE_VERSION);
      return Parsed::kDone;
    }
    if (arg == "--memory") {
      if (i + 1 >= argc) {
        Complain("option --memory needs a value");
        return Parsed::kFailed;
      }
      // The increment steps over the value, so that the loop does not take it for an argument of
      // its own.
      if (!TakeBudget(argv[++i], budget)) return Parsed::kFailed;
    } else if (arg.substr(0, 9) == "--memory=") {
      // 9 is the length of "--memory=". With nothing behind it the text is empty, which
      // ParseMebibytes refuses.
      if (!TakeBudget(arg.substr(9), budget)) return Parsed::kFailed;
    } else if (!arg.empty() && arg[0] == '-') {
      Complain("unknown option '" + std::string(arg) + "' (see --help)");
      return Parsed::kFailed;
    } else {
      Complain("unexpected argument '" + std::string(arg) + "' (see --help)");
      return Parsed::kFailed;
    }
  }
  return Parsed::kRun;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t budget = mem::kDefaultBudget;
  switch (ParseArguments(argc, argv, budget)) {
    case Parsed::kDone: return 0;
    case Parsed::kFailed: return kUsageStatus;
    case Parsed::kRun: break;
  }
  // Tested after the arguments, so that --help and --version also work with redirected output.
  if (!con::StandardStreamsAreTerminals()) {
    std::fputs("quorvane: this is an interactive program; run it in a terminal "
               "(standard input and output must both be a terminal).\n",
               stderr);
    return 1;
  }
  if (!con::StartTerminal()) {
    std::fputs("quorvane: the terminal could not be set up.\n", stderr);
    return 1;
  }
  const int code = RunProgram(budget);
  // Stopped before the message below is written. A lost terminal then overrides the code
  // RunProgram returned.
  con::StopTerminal();
  if (con::TerminalLost()) {
    std::fputs("quorvane: the terminal went away; the run ended.\n", stderr);
    return con::kTerminalLostStatus;
  }
  return code;
}
