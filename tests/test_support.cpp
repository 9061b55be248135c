#include "test_support.h"

#include "app/errors.h"
#include "cards/cards.h"
#include "platform/memory.h"

void ResetEngineState() {
  InitCardTables();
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
