// The command line of quorvane-batch: a table of options, each with what it
// takes and where it goes in the settings, read by one loop.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cards/deal_context.h"
#include "layouts/layout_context.h"
#include "platform/memory.h"
#include "scoring/contract.h"

struct BatchSettings {
  bool json = false;
  bool fromStdin = false;
  bool matchpoint = false;
  bool imp = false;
  bool vulnerable = false;
  bool lineNumbers = false;  // "# line N" before each text record of --stdin
  bool explain = false;      // each line in words, and in JSON its play tree
  Contract contract;
  int tricksNeeded = -1;  // -1: not given
  int knownWest = 0;
  int knownEast = 0;  // its upper bound depends on the hands
  int memoryMib = static_cast<int>(mem::kDefaultBudget >> 20);
  int threads = 0;  // 0: all cores
  // --west-length, --west-has, --east-has, --entries-north, --entries-south,
  // --start; a line of --stdin may set its own.
  LayoutConditions conditions;
  EntryLimits entries;
  std::vector<std::string> hands;

  std::size_t Budget() const;
  int Threads() const;
};

enum class ParseOutcome {
  kRun,     // the settings are complete: analyse
  kDone,    // --help or --version was answered on `out`
  kFailed,  // a message went to `err`
};

ParseOutcome ParseBatchArguments(int argc, char** argv, BatchSettings& settings, std::FILE* out,
                                 std::FILE* err);

// Numbers above this are out of every range the options have.
inline constexpr long kLargestNumber = 999'999'999;

enum class NumberParse {
  kOk,          // `value` holds it
  kTooBig,      // decimal digits, but above kLargestNumber
  kNotANumber,  // anything but decimal digits, or nothing
};
NumberParse ParseNumber(std::string_view text, long& value);

// One condition by its name without the dashes ("west-length", "west-has",
// "east-has", "entries-north", "entries-south", "start") and its value, into
// the conditions and entries. `what` names it in the message. Gives the
// message of what is wrong, "" when taken, or kNoSuchCondition.
inline constexpr std::string_view kNoSuchCondition = "?";
std::string TakeCondition(std::string_view key, std::string_view value, std::string_view what,
                          LayoutConditions& conditions, EntryLimits& entries);
// The decimal digits without their leading zeros, for a message.
std::string WithoutLeadingZeros(std::string_view digits);
