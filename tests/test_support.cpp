#include "test_support.h"

#include "app/errors.h"
#include "cards/cards.h"
#include "layouts/layout_list.h"
#include "platform/memory.h"

void ResetEngineState() {
  InitCardTables();
  DisposeSpareNodes(ctx);  // nodes pooled by an earlier test go back before the counters reset
  mem::ResetForTests();
  SetErrorListener(nullptr);
  ResetErrorReports();
  SetMemoryOk(true);
  mem::SetExhaustedHandler(HeapExhausted);
}

void ConsoleTest::SetUp() {
  ResetEngineState();
  keys_ = &con::UseScriptedConsole();
}

void ConsoleTest::TearDown() { con::SetBackend(nullptr); }
