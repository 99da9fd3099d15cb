#include "core/huge_pages.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>

namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Below this the growth would hold no whole huge page worth the allocator settings it changes.
constexpr std::size_t kWorthGrowing = 4 * kHugePage;

// glibc's own values of the two settings changed below.
constexpr int kDefaultTopPad = 128 * 1024;
constexpr int kDefaultTrimThreshold = 128 * 1024;
} // namespace

void AskForHugePages(void* start, std::size_t size)
{
    const auto begin = reinterpret_cast<std::uintptr_t>(start);
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (begin + size) & ~(kHugePage - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

// glibc serves small blocks from the top of its heap and grows it in small steps as they are written, each
// page a fault of its own. Here the heap grows once, by a block the free top cannot hold plus `bytes` of
// padding, and the hint covers it before anything is written there. Freeing the block leaves all of it on
// top, where the next small blocks come from, because the trim threshold is raised meanwhile. Setting it
// also ends glibc's own tuning of when large blocks get mappings of their own: they keep today's limit.
// Where free blocks in the middle of the heap serve the store instead, it is read as without this.
HeapInHugePages::HeapInHugePages(std::size_t bytes)
{
    if (bytes < kWorthGrowing || bytes > static_cast<std::size_t>(INT_MAX) - kHugePage)
        return;
    constexpr std::size_t kBlock = 64 * 1024; // under every mmap threshold glibc uses: it comes from the heap
    ::malloc_trim(0);                         // the free top goes back, so the block must grow the heap
    if (::mallopt(M_TOP_PAD, static_cast<int>(bytes)) != 1 ||
        ::mallopt(M_TRIM_THRESHOLD, static_cast<int>(bytes + kHugePage)) != 1)
        return;
    grown_ = true;
    void* block = std::malloc(kBlock);
    if (!block)
        return;
    AskForHugePages(block, kBlock + bytes);
    std::free(block);
}

HeapInHugePages::~HeapInHugePages()
{
    if (!grown_)
        return;
    ::mallopt(M_TOP_PAD, kDefaultTopPad);
    ::mallopt(M_TRIM_THRESHOLD, kDefaultTrimThreshold);
}
