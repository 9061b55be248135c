// quorvane-batch: the analyses of Quorvane without the console.
#include <cstdio>

#include "app/batch.h"

int main(int argc, char** argv) { return RunBatch(argc, argv, stdin, stdout, stderr); }
