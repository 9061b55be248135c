// quorvane-batch: the analyses of Quorvane without the console.
#include <csignal>
#include <cstdio>

#include "app/batch.h"

int main(int argc, char** argv) {
  // A reader that goes away (`| head`) makes the next write fail with EPIPE,
  // which ends the run with the documented status of a failed write, instead
  // of a signal that kills the process (141 in the shell).
  std::signal(SIGPIPE, SIG_IGN);
  return RunBatch(argc, argv, stdin, stdout, stderr);
}
