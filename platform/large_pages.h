// Lets the heap of the running program grow in 2 MiB pages where the system offers them.
#pragma once

namespace skyloom {

// Call once, first thing in main. A program that fills a few MiB of fresh memory pays a page
// fault for every 4 KiB page it touches first, and on the virtual machines Skyloom is measured
// on each costs tens of microseconds, more than the work done on the page: with 2 MiB pages
// they are a handful. Blocks below 32 MiB then come from the heap, which grows in large steps
// and is not trimmed, so the program keeps what it has touched until it ends. Does nothing
// where the C library or the system does not offer this.
void UseLargePagesForTheHeap();

}  // namespace skyloom
