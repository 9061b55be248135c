// Quorvane: analysis of single-suit card combinations in bridge.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "app/batch_options.h"
#include "app/menu.h"
#include "platform/console.h"
#include "platform/memory.h"
#include "platform/terminal.h"

namespace {

constexpr int kUsageStatus = 2;
// As the batch command: standard output could not be written.
constexpr int kWriteStatus = 5;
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

enum class Parsed { kRun, kHelp, kVersion, kFailed };

void Complain(const std::string& message) {
  std::fprintf(stderr, "quorvane: %s\n", message.c_str());
}

// Reads the budget from the value of --memory: decimal digits, leading
// zeros allowed, of any length (a number too long is out of range).
bool TakeBudget(std::string_view text, std::size_t& budget) {
  long mib = 0;
  const NumberParse parse = ParseNumber(text, mib);
  if (parse == NumberParse::kNotANumber) {
    Complain("--memory: '" + std::string(text) + "' is not a number");
    return false;
  }
  const std::string value =
      parse == NumberParse::kTooBig ? WithoutLeadingZeros(text) : std::to_string(mib);
  if (parse == NumberParse::kTooBig || mib < 1 || mib > kMaxBudgetMib) {
    Complain("--memory: " + value + " is out of range 1.." + std::to_string(kMaxBudgetMib));
    return false;
  }
  budget = static_cast<std::size_t>(mib) * kMebibyte;
  return true;
}

Parsed ParseArguments(int argc, char** argv, std::size_t& budget) {
  bool memoryGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") return Parsed::kHelp;
    if (arg == "--version") return Parsed::kVersion;
    const bool memory = arg == "--memory" || arg.substr(0, 9) == "--memory=";
    if (memory && memoryGiven) {
      // The second value would silently win over the first.
      Complain("option --memory given twice");
      return Parsed::kFailed;
    }
    memoryGiven = memoryGiven || memory;
    if (arg == "--memory") {
      if (i + 1 >= argc) {
        Complain("option --memory needs a value");
        return Parsed::kFailed;
      }
      if (!TakeBudget(argv[++i], budget)) return Parsed::kFailed;
    } else if (memory) {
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

// The text of --help or --version, flushed and checked: a full disk or a
// closed output gives the status of the batch command's failed write. A
// reader that went away makes the write fail with EPIPE (instead of killing
// the process), quietly, with the same status.
int Print(const std::string& text) {
  std::signal(SIGPIPE, SIG_IGN);
  errno = 0;
  std::fputs(text.c_str(), stdout);
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  const int error = errno != 0 ? errno : EIO;
  if (error != EPIPE) Complain(std::string("write error: ") + std::strerror(error));
  return kWriteStatus;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t budget = mem::kDefaultBudget;
  switch (ParseArguments(argc, argv, budget)) {
    case Parsed::kHelp: return Print(kUsage);
    case Parsed::kVersion: return Print(std::string("quorvane ") + QUORVANE_VERSION + "\n");
    case Parsed::kFailed: return kUsageStatus;
    case Parsed::kRun: break;
  }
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
  con::StopTerminal();
  if (con::TerminalLost()) {
    std::fputs("quorvane: the terminal went away; the run ended.\n", stderr);
    return con::kTerminalLostStatus;
  }
  return code;
}
