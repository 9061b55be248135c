/*
 * Installs a scripted console before each test and unsets it afterwards.
 */
#include "test_support.h"

void ConsoleTest::SetUp() { keys_ = &con::UseScriptedConsole(); }

void ConsoleTest::TearDown() { con::SetBackend(nullptr); }
