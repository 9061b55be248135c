// Shared fixtures for the tests: a scripted console and a fresh analysis
// context.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "platform/scripted_console.h"
#include "search/analysis.h"

// Gives each test a blank scripted console and a context of its own.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  con::ScriptedBackend& keys() { return *keys_; }
  // Row text of the screen without trailing blanks.
  static std::string Row(int row) { return con::RowTextTrimmed(row); }

  AnalysisContext ctx;

 private:
  con::ScriptedBackend* keys_ = nullptr;
};
