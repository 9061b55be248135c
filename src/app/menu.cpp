#include "app/menu.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "app/analysis_loop.h"
#include "app/errors.h"
#include "cards/cards.h"
#include "cards/play.h"
#include "layouts/layout_list.h"
#include "platform/console.h"
#include "platform/workers.h"
#include "strategy/payoff.h"
#include "ui/analysis_file.h"
#include "ui/keys.h"
#include "ui/options.h"

namespace {

// 11 blanks, 59 dashes and a blank make 71 columns, the width of the banner rows between the two
// rules.
const std::string kRule = std::string(11, ' ') + std::string(59, '-') + " ";

// "QUORVANE" in block letters of '0', 12 spaces in, padded to 71 columns.
const char* const kBanner[5] = {
    "             0000  0    0  0000  00000  0    0   00   0    0 000000    ",
    "            0    0 0    0 0    0 0    0 0    0  0  0  00   0 0         ",
    "            0  0 0 0    0 0    0 00000  0    0 000000 0 0  0 00000     ",
    "            0   0  0    0 0    0 0  0    0  0  0    0 0  0 0 0         ",
    "             000 0  0000   0000  0   00   00   0    0 0   00 000000    ",
};

const char* const kContactLines[6] = {
    "The Quorvane team",
    "Single-suit combination analysis for bridge",
    "Questions and remarks: see the README file",
    "that comes with the program.",
    "Help: the file QuorvaneHelp.txt",
    "Thank you for using Quorvane.",
};

// The fixed screens own the whole screen, whatever window the caller left.
void ClearFullScreen() {
  con::Window(1, 1, con::kColumns, con::kRows);
  con::ClrScr();
}

void WriteAt(int row, const std::string& text) {
  con::GotoXY(1, row);
  con::Write(text);
}

}  // namespace


int SelectMenuOption() {
  con::TextColor(kWhite);
  ClearFullScreen();
  WriteAt(9, "                Select one of the following options");
  WriteAt(11, "                1. Standard suit combination analysis");
  WriteAt(12, "                2. Standard + matchpoint analysis");
  WriteAt(13, "                3. Standard + imp analysis");
  WriteAt(15, "                4. Information and instructions");
  WriteAt(16, "                5. Save analysis options");
  WriteAt(17, "                6. About");
  WriteAt(25, " select 1, 2, 3, 4, 5 or 6, or press \"Esc\" to exit");
  for (;;) {
    const int key = GetKey();
    // Enter is turned into option 1 and other keys are ignored, so RunMainMenu gets '1' to '6' or
    // kKeyEsc.
    if (key == kKeyEnter) return '1';
    if (key == kKeyEsc || (key >= '1' && key <= '6')) return key;
  }
}

void ShowAbout() {
  con::TextColor(kWhite);
  ClearFullScreen();
  WriteAt(2, "                Evaluation of suit combinations in Bridge");
  WriteAt(4, kRule);
  for (int i = 0; i < 5; ++i) WriteAt(5 + i, kBanner[i]);
  WriteAt(10, kRule);
  WriteAt(12, "                Quorvane " QUORVANE_VERSION ", developed by:");
  for (int i = 0; i < 6; ++i) WriteAt(13 + i, std::string(18, ' ') + kContactLines[i]);
  WriteAt(25, " press \"Enter\" to continue");
  // Esc goes back as everywhere: to the menu, which is next either way.
  for (int key = GetKey(); key != kKeyEnter && key != kKeyEsc; key = GetKey()) {
  }
}

namespace {

// Where an installation keeps the help file, from its bin directory, and the
// place the build was configured to install it to (set by the build).
#ifndef QUORVANE_HELP_FROM_BINDIR
#define QUORVANE_HELP_FROM_BINDIR "../share/doc/quorvane"
#endif
#ifndef QUORVANE_HELP_INSTALLED
#define QUORVANE_HELP_INSTALLED "/usr/local/share/doc/quorvane/QuorvaneHelp.txt"
#endif

struct HelpFilePlace {
  std::string path;
  // Picks the sentence that ShowHelpNotice prints about where the file is.
  bool besideProgram = false;
};

// Looked up from the running program, so that the notice is right in a build
// tree (the build puts a copy beside the program) and for an installation
// under any prefix, whatever prefix the build was configured with.
HelpFilePlace FindHelpFile() {
  namespace fs = std::filesystem;
  std::error_code error;
  // On Linux this link names the running executable, whatever the current directory or the way it
  // was started. With an error_code the call reports a failure there instead of throwing, and the
  // search then goes straight to the configured path.
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (!error) {
    const fs::path beside = program.parent_path() / "QuorvaneHelp.txt";
    // A failed lookup gives false just like a missing file, and the next place is tried.
    if (fs::is_regular_file(beside, error)) return {beside.string(), true};
    // With the default setting, a program in /opt/q/bin leads to /opt/q/bin/../share/doc/quorvane,
    // which lexically_normal shortens to /opt/q/share/doc/quorvane for display, by text alone and
    // without following links.
    const fs::path installed =
        (program.parent_path() / QUORVANE_HELP_FROM_BINDIR / "QuorvaneHelp.txt").lexically_normal();
    if (fs::is_regular_file(installed, error)) return {installed.string(), false};
  }
  // The last resort is returned without a test that the file exists.
  return {QUORVANE_HELP_INSTALLED, false};
}

// The path on one row of its own: a path too long for it keeps its end.
std::string HelpPathRow(const std::string& path) {
  constexpr std::size_t kIndent = 4;
  // One column is left free besides the indent. With 80 columns the room is 75: a path of 75
  // characters is shown whole, one of 90 as "..." and its last 72.
  constexpr std::size_t kRoom = static_cast<std::size_t>(con::kColumns) - 1 - kIndent;
  if (path.size() <= kRoom) return std::string(kIndent, ' ') + path;
  return std::string(kIndent, ' ') + "..." + path.substr(path.size() - (kRoom - 3));
}

}  // namespace

void ShowHelpNotice() {
  const HelpFilePlace help = FindHelpFile();
  ClearFullScreen();
  WriteAt(4, "  Please open the file \"QuorvaneHelp.txt\".");
  WriteAt(5, help.besideProgram ? "  It should be in the same directory as \"quorvane\"."
                                : "  It is installed with \"quorvane\", in the place below.");
  WriteAt(6, "  You may download the file from internet, see ");
  WriteAt(7, HelpPathRow(help.path));
  WriteAt(25, " press \"Enter\" to continue");
  GetKey();
}

void RunMainMenu(AnalysisContext& ctx, SaveSettings& settings) {
  ShowAbout();
  int key = SelectMenuOption();
  while (key != kKeyEsc) {
    switch (key) {
      case '1': RunAnalysisLoop(ctx, settings, Scoring::kStandard); break;
      case '2': RunAnalysisLoop(ctx, settings, Scoring::kMatchpoint); break;
      case '3': RunAnalysisLoop(ctx, settings, Scoring::kImp); break;
      case '4': ShowHelpNotice(); break;
      case '5': EditOutputOptions(settings); break;
      case '6': ShowAbout(); break;
      default: break;
    }
    key = SelectMenuOption();
  }
}

int RunProgram(std::size_t memoryBudget) {
  AnalysisContext ctx;
  // The limit and the thread count are set here, before the session starts; the other overload
  // uses a context as it is given.
  ctx.memory.SetLimit(memoryBudget);
  ctx.threads = HardwareThreads();
  return RunProgram(ctx);
}

int RunProgram(AnalysisContext& ctx) {
  SaveSettings settings;
  InitOutputOptions(settings);
  con::ClrScr();
  ctx.reports.SetHook(ShowErrorWindow);
  const std::size_t heldAtStart = ctx.memory.Held();
  RunMainMenu(ctx, settings);
  const std::size_t heldNow = ctx.memory.Held();
  // Blocks that an unwound analysis held stay counted (see HeldOutOfReach).
  if (heldNow != heldAtStart && !ctx.memory.HeldOutOfReach())
    ctx.reports.Report("Er lekt geheugen! (" +
                    std::to_string(static_cast<long long>(heldNow) -
                                   static_cast<long long>(heldAtStart)) +
                    ")");
  return 0;
}
