// Lets the heap of the running program grow in 2 MiB pages where the system offers them, and says
// how much of what it frees it keeps.
#pragma once

namespace skyloom {

// What the process does with its heap, which decides how much freed memory it keeps.
enum class HeapUse {
  // One conversion (or a batch handing pictures to its workers): it keeps everything it frees, up
  // to 1 GiB, until it ends.
  kOneRun,
  // A batch's worker, converting picture after picture with buffers of the same sizes: up to
  // 128 MiB of freed heap stay with it for the next picture rather than going back to the system,
  // which would map and clear them afresh each time; the rest goes back.
  kWorker,
};

// Call once, before the program's work starts. A program that fills a few MiB of fresh memory
// pays a page fault for every 4 KiB page it touches first, and on the virtual machines Skyloom is
// measured on each costs tens of microseconds, more than the work done on the page: with 2 MiB
// pages they are a handful. Blocks below 32 MiB then come from the heap, which grows in large
// steps and keeps what `use` says. Does nothing where the C library or the system does not offer
// this.
void UseLargePagesForTheHeap(HeapUse use);

}  // namespace skyloom
