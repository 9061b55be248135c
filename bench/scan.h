// The scan of every combination with a given number of unknown cards.
#pragma once

// quorvane_bench --scan N [--threads T] [--limit SECONDS] [--mode standard|mp|imp]
//                [--sample K] [--records FILE] [--choices [--second | --third]]
// Gives the exit status.
int RunScan(int argc, char** argv);
