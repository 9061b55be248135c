// The command line of quorvane-batch: a table of options, each with what it
// takes and where it goes in the settings, read by one loop.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memory.h"
#include "scoring/contract.h"

struct BatchSettings {
  bool json = false;
  bool fromStdin = false;
  bool matchpoint = false;
  bool imp = false;
  bool vulnerable = false;
  Contract contract;
  int tricksNeeded = -1;  // -1: not given
  int knownWest = 0;
  int knownEast = 0;  // its upper bound depends on the hands
  int memoryMib = static_cast<int>(mem::kDefaultBudget >> 20);
  std::vector<std::string> hands;

  std::size_t Budget() const;
};

enum class ParseOutcome {
  kRun,     // the settings are complete: analyse
  kDone,    // --help or --version was answered on `out`
  kFailed,  // a message went to `err`
};

ParseOutcome ParseBatchArguments(int argc, char** argv, BatchSettings& settings, std::FILE* out,
                                 std::FILE* err);

// A decimal number of at most seven digits; false for anything else.
bool ParseNumber(std::string_view text, long& value);
