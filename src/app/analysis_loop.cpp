#include "app/analysis_loop.h"

#include "platform/console.h"

void RunAnalysisLoop() {
  con::Window(1, 1, 80, 25);
  con::ClrScr();
}
