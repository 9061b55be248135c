#include "app/errors.h"

#include "layouts/layout_list.h"
#include "platform/console.h"
#include "ui/keys.h"

namespace {
struct ErrorState {
  bool memoryOk = true;
  int reports = 0;
  ErrorListener listener = nullptr;
};

ErrorState& State() {
  static ErrorState state;
  return state;
}
}  // namespace

void InitErrorReporting() {
  con::ClrScr();
  State().memoryOk = true;
  mem::SetExhaustedHandler(HeapExhausted);
}

void ReportError(std::string_view message) {
  ++State().reports;
  if (State().listener) {
    State().listener(message);
    return;
  }
  ConsoleState saved;
  SaveConsole(saved);
  con::Window(20, 10, 60, 25);
  con::TextColor(kGreen);
  con::WriteLn("Error:");
  con::Write("  ");
  con::Write(message);
  con::WriteLn();
  con::ReadLine();
  RestoreConsole(saved);
}

bool MemoryOk() { return State().memoryOk; }
void SetMemoryOk(bool ok) { State().memoryOk = ok; }
void CheckMemory() { State().memoryOk = mem::FreeMemory() >= kMemoryThreshold; }

mem::Answer HeapExhausted(std::size_t) {
  if (DisposeSpareNodes()) return mem::Answer::kRetry;
  State().memoryOk = false;
  return mem::Answer::kFail;
}

int ErrorReportCount() { return State().reports; }
void ResetErrorReports() { State().reports = 0; }
void SetErrorListener(ErrorListener listener) { State().listener = listener; }
