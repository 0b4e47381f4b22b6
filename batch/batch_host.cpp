// Progress and the bounded, interruptible wait of the batch program.
#include "batch/batch_host.h"

#include <cstdio>

#include "batch/interrupt_watch.h"

namespace skyloom {

MeshCommandHost BatchHost(bool showProgress, std::chrono::seconds waitLimit) {
  MeshCommandHost callbacks;
  if (showProgress) {
    callbacks.progress.setProgressBar1 = [](int columns) {
      if (columns % 64 == 1 || columns == 641) std::fprintf(stderr, "\rsampling %3d/641", columns);
    };
    // The last row written is where the mesher's turn begins.
    callbacks.progress.setProgressBar2 = [](int row) {
      if (row % 48 == 0 || row == 479) std::fprintf(stderr, "\rwriting  %3d/479", row);
      if (row == 479) std::fprintf(stderr, "\rmeshing...      \n");
    };
  }
  callbacks.wait.cancelRequested = [] { return InterruptWatch::Received() != 0; };
  callbacks.wait.timeLimit = std::chrono::duration_cast<std::chrono::milliseconds>(waitLimit);
  return callbacks;
}

}  // namespace skyloom
