// The batch command quorvane-batch: analyses combinations given on the
// command line or one a line on standard input, without the console, and
// writes for each the record that the analysis file would get, or a JSON
// object.
#pragma once

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "search/analysis.h"

inline constexpr int kBatchOk = 0;
inline constexpr int kBatchUsage = 2;     // bad usage or an impossible combination
inline constexpr int kBatchMemory = 3;    // a combination needs more than the budget
inline constexpr int kBatchInternal = 4;  // an internal consistency report was made
inline constexpr int kBatchWrite = 5;     // a write to the output failed, or its reader went away
inline constexpr int kBatchRead = 6;      // standard input could not be read (--stdin)

inline constexpr const char* kBatchVersion = QUORVANE_VERSION;

// Gives the exit status; with --stdin the worst status of all lines.
int RunBatch(int argc, char** argv, std::FILE* out, std::FILE* err);
// The same with the lines of --stdin read from `in`.
int RunBatch(int argc, char** argv, std::FILE* in, std::FILE* out, std::FILE* err);

// The JSON object of one combination given by the batch command's arguments
// (without the program's name; --json is implied, --stdin is refused), for a
// caller inside the process such as the Python module. Gives the exit status
// the command would give; on success the object, without a line end, is in
// `json`, otherwise `message` holds what standard error would get after
// "quorvane-batch: " (an internal report's text for status 4). It installs
// no handler and uses nothing global, so that several threads may call it at
// once; a heap that runs out gives status 3 like a budget that does.
int BatchJson(const std::vector<std::string>& arguments, std::string& json, std::string& message);

// What a caller inside the process may add to an analysis of BatchJson:
// null for none.
struct BatchControls {
  // Raised before or while the analysis runs (by another thread, or a
  // signal handler), it stops the analysis as Ctrl+C stops the interactive
  // program's.
  const volatile std::sig_atomic_t* stop = nullptr;
  // A limit that the analysis draws on besides its own budget (--memory),
  // shared with the caller's other analyses: once it is used up the
  // analysis fails as at its budget (status 3).
  mem::SharedLimit* memory = nullptr;
};
// BatchJson's status for an analysis stopped by BatchControls::stop.
inline constexpr int kBatchStopped = 130;
int BatchJson(const std::vector<std::string>& arguments, const BatchControls& controls,
              std::string& json, std::string& message);

// Called after each successful evaluation, before the output is written.
// Lets a test raise an internal report in the middle of a run; null by
// default.
using BatchProbe = void (*)(AnalysisContext& ctx);
void SetBatchProbe(BatchProbe probe);
