// The scan of every combination with a given number of unknown cards.
#pragma once

// quorvane_bench --scan N [--threads T] [--limit SECONDS] [--mode standard|mp|imp]
//                [--sample K] [--records FILE] [--choices [--second | --third]]
//                [--best-lines unbeaten|always|never]
// Gives the exit status.
int RunScan(int argc, char** argv);

#include <cstdint>

struct AnalysisContext;
struct Problem;
struct AnalysisResult;

// The hash of the text record of a complete analysis (without the date
// line), what the scan compares between versions; 0 for an incomplete one.
std::uint64_t RecordHash(AnalysisContext& ctx, const Problem& problem, const AnalysisResult& result);
