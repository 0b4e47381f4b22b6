// Progress and waiting for the batch program.
#include "batch/batch_host.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace skyloom {

ExportProgress BatchHost::Progress() {
  ExportProgress progress;
  if (!showProgress_) return progress;
  progress.setProgressBar1 = [](int columns) {
    if (columns % 64 == 1 || columns == 641) std::fprintf(stderr, "\rsampling %3d/641", columns);
  };
  progress.setProgressBar2 = [](int row) {
    if (row % 48 == 0 || row == 479) std::fprintf(stderr, "\rwriting  %3d/479", row);
  };
  return progress;
}

WaitCallbacks BatchHost::Wait() {
  if (showProgress_) std::fprintf(stderr, "\rmeshing...      \n");
  WaitCallbacks wait;
  // With no events to run, a short sleep between polls leaves the processor to the mesher.
  wait.runEvents = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
  return wait;
}

}  // namespace skyloom
