// Large pages for the heap: the C library's heap settings and the system's advice for the heap's
// pages. The mesher, which may not use this folder, does the same in its own main.
#include "platform/large_pages.h"

#include <cstdint>
#include <cstdlib>  // before the test below: it defines __GLIBC__

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace skyloom {

void UseLargePagesForTheHeap(HeapUse use) {
#if defined(__linux__) && defined(__GLIBC__)
  constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
  mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the largest the C library takes
  mallopt(M_TRIM_THRESHOLD, use == HeapUse::kWorker ? 128 << 20 : 1 << 30);
  mallopt(M_TOP_PAD, 64 << 20);
  // Where the next block would lie, and the boundary above it.
  void* probe = std::malloc(64);
  const auto next = reinterpret_cast<std::uintptr_t>(probe);
  std::free(probe);
  const std::uintptr_t boundary = (next + kLargePage - 1) & ~(kLargePage - 1);
  // A block up to the boundary, kept for the whole run and never touched: every later block lies
  // above it, in the part of the heap marked below. Taking it also grows the heap by the pad.
  static void* volatile below;
  below = std::malloc(boundary - next > 256 ? boundary - next - 128 : 64);
  const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
  if (below != nullptr && end > boundary)
    madvise(reinterpret_cast<void*>(boundary), end - boundary, MADV_HUGEPAGE);
#else
  static_cast<void>(use);
#endif
}

}  // namespace skyloom
