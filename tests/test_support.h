// Shared fixtures for the tests: a scripted console and fresh module state.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "platform/scripted_console.h"

// Gives each test a blank scripted console, the card tables and a fresh
// memory budget.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  con::ScriptedBackend& keys() { return *keys_; }
  // Row text of the screen without trailing blanks.
  static std::string Row(int row) { return con::RowTextTrimmed(row); }

 private:
  con::ScriptedBackend* keys_ = nullptr;
};

// Card tables and memory budget only, for tests without a screen.
void ResetEngineState();
