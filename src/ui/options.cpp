#include "ui/options.h"

#include <string_view>

#include "platform/console.h"
#include "platform/textfile.h"
#include "ui/keys.h"

namespace {

constexpr std::size_t kMaxIniLine = 255;
// Far more than any file of options holds; reading stops there, so that a
// huge file, or one without line ends, cannot hold up the start.
constexpr std::size_t kMaxIniBytes = 64 * 1024;

// The field of the option with this digit, or null.
bool* OptionField(OutputOptionsRecord& options, char digit) {
  // 1 and 2 have no case because the page lists them as fixed parts of the output. They give null
  // like any other character, and both callers then change nothing.
  switch (digit) {
    case '0': return &options.writeEnabled;
    case '3': return &options.strategyGoalTable;
    case '4': return &options.tricksTable;
    case '5': return &options.payoffTable;
    case '6': return &options.dateAndTime;
    default: return nullptr;
  }
}

void OptionLine(std::string& text, char digit, bool on) {
  text += digit;
  text += on ? '+' : '-';
  text += "\r\n";
}

// The options hold for this run either way, but without a word the user
// would only find at the next start that the change was lost.
void ShowNotSavedNotice() {
  ShowMessage("Could not save the options to 'Quorvane.ini';",
              "they hold for this run only - press any key");
  GetKey();
}

void WriteCheckLine(char digit, bool on, std::string_view label) {
  con::WriteChar(digit);
  con::Write(on ? ". [X] " : ". [ ] ");
  con::WriteLn(label);
}

}  // namespace

void InitOutputOptions(SaveSettings& settings) {
  // The reset comes first: the reader touches only options the file names, so one without a line
  // there gets its default.
  settings.options = OutputOptionsRecord{};
  ReadIniFile(settings);
}

void ReadIniFile(SaveSettings& settings) {
  files::TextFile file;
  if (!file.OpenRead(settings.iniPath, kMaxIniBytes)) return;
  std::string line;
  while (file.ReadLine(line, kMaxIniLine)) {
    if (line.size() < 2 || (line[1] != '+' && line[1] != '-')) continue;
    if (bool* field = OptionField(settings.options, line[0])) *field = line[1] == '+';
  }
  file.Close();
}

bool WriteIniFile(const SaveSettings& settings) {
  const OutputOptionsRecord& options = settings.options;
  std::string text =
      "Quorvane initialisation file\r\n"
      "a line that starts with '3+' means option 3 is on\r\n"
      "\r\n";
  OptionLine(text, '0', options.writeEnabled);
  OptionLine(text, '3', options.strategyGoalTable);
  OptionLine(text, '4', options.tricksTable);
  OptionLine(text, '5', options.payoffTable);
  OptionLine(text, '6', options.dateAndTime);
  return files::ReplaceAtomically(settings.iniPath, text);
}

void ShowOptionsPage(bool writeEnabled, bool strategyGoalTable, bool tricksTable,
                     bool payoffTable, bool dateAndTime) {
  con::ClrScr();
  con::TextColor(kWhite);
  con::WriteLn("Save analysis options");
  con::WriteLn(std::string(31, '-'));
  con::WriteLn();
  con::WriteLn("You may save several result of the analysis");
  con::WriteLn("of a suit combination to file.");
  con::WriteLn("It will be written to the file 'Quorvane.txt'");
  con::WriteLn("in the same directory as 'Quorvane.exe'");
  con::WriteLn();
  WriteCheckLine('0', writeEnabled, "Enable write to file");
  // With writing off the rest of the page does not apply.
  if (!writeEnabled) con::TextColor(kDarkGrey);
  con::WriteLn();
  con::WriteLn("The output will consist of:");
  con::WriteLn("1.     North - South");
  con::WriteLn("2.     Best results and best strategies table");
  WriteCheckLine('3', strategyGoalTable, "Strategy x goal table");
  WriteCheckLine('4', tricksTable, "Tricks table");
  WriteCheckLine('5', payoffTable, "Payoff table (when applicable)");
  WriteCheckLine('6', dateAndTime, "Date and time");
  // The page may have ended in grey; the prompt written after it should not.
  con::TextColor(kWhite);
}

void EditOutputOptions(SaveSettings& settings) {
  OutputOptionsRecord working = settings.options;
  ConsoleState saved;
  SaveConsole(saved);
  con::ClrScr();
  con::Window(10, 2, 70, 24);
  int key = 0;
  while (key != kKeyEnter && key != kKeyEsc) {
    ShowOptionsPage(working.writeEnabled, working.strategyGoalTable, working.tricksTable,
                    working.payoffTable, working.dateAndTime);
    ShowMessage("press \"Enter\" to confirm", "press \"ESC\" to exit without saving changes");
    con::WriteLn();
    con::Write("Press 0, 3, 4, 5, 6 to change that option");
    key = con::ReadRawChar();
    if (key == 0) {
      // An extended key: its scan code is not a character typed, so it must
      // not count as a digit, Enter or Esc.
      con::ReadRawChar();
      continue;
    }
    // The range is checked before the cast, since a larger code could shrink to a digit: 304 would
    // become 48, which is '0'. Enter and Esc name no option, so they change nothing and end the
    // loop.
    if (key > 0 && key < 128)
      if (bool* field = OptionField(working, static_cast<char>(key))) *field = !*field;
  }
  if (key == kKeyEnter) {
    settings.options = working;
    if (!WriteIniFile(settings)) ShowNotSavedNotice();
  }
  RestoreConsole(saved);
}
