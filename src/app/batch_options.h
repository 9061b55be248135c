// The command line of quorvane-batch: a table of options, each with what it
// takes and where it goes in the settings, read by one loop.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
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
  bool choices = false;      // the table of the next card's choices
  bool afterGiven = false;   // --after: the cards played before that card
  std::string after;         // those cards, one character each ('-' a show-out)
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
  // --scan: every combination with this many unknown cards, instead of the
  // hands (0: no scan); --part I/K: only the I-th of every K of them; --jobs:
  // the analyses run side by side (0: one per core).
  int scan = 0;
  int partIndex = 1, partCount = 1;
  int jobs = 0;

  std::size_t Budget() const;
  int Threads() const;
  int Jobs() const;
};

enum class ParseOutcome {
  kRun,     // the settings are complete: analyse
  kDone,    // --help or --version was answered on `out`
  kFailed,  // a message went to `err`
};

ParseOutcome ParseBatchArguments(int argc, char** argv, BatchSettings& settings, std::FILE* out,
                                 std::FILE* err);

// --memory goes up to 1 TiB (anything above is a typing error), and no
// further than a size_t can count its bytes: 4095 MiB where size_t has 32
// bits, as in the page's WebAssembly build, where 4096 MiB would wrap to 0.
inline constexpr long kMaxMemoryMib = 1L << 20;
constexpr long LargestMemoryMib(std::uint64_t sizeMax) {
  return static_cast<long>(std::min<std::uint64_t>(kMaxMemoryMib, sizeMax >> 20));
}
// The budget of `mib` MiB in bytes, reckoned in 64 bits; never above sizeMax.
constexpr std::uint64_t MemoryBudgetBytes(long mib, std::uint64_t sizeMax) {
  return std::min<std::uint64_t>(static_cast<std::uint64_t>(mib) << 20, sizeMax);
}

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
