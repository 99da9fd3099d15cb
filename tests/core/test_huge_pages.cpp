#include "core/huge_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {
// The flags the kernel lists for the mapping that holds `address` ("hg": huge pages asked for).
std::string MappingFlags(const void* address)
{
    const auto wanted = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream maps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(maps, line);)
    {
        std::uintptr_t start = 0;
        std::uintptr_t end = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> start >> dash >> end && dash == '-')
            inside = start <= wanted && wanted < end;
        else if (inside && line.starts_with("VmFlags:"))
            return line;
    }
    return {};
}

constexpr std::size_t kBytes = std::size_t{64} << 20;

// Allocates a block from the top of the heap and frees it: a free that large makes the allocator look at
// the size of the top. Kept out of the compiler's reach, which would drop the pair.
void AllocateAndFreeAtTheTop()
{
    void* volatile block = std::malloc(100 * 1024);
    std::free(block);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kOwnAllocator = true;
#else
constexpr bool kOwnAllocator = false;
#endif

TEST(HeapInHugePages, GrowsTheHeapWithTheHintWhileItLivesAndHandsTheRestBackAfter)
{
    if (kOwnAllocator)
        GTEST_SKIP() << "the sanitizer's allocator keeps no such heap";
    {
        const HeapInHugePages heap(kBytes);
        EXPECT_GE(mallinfo2().keepcost, kBytes);
        const char* middleOfGrowth = static_cast<const char*>(::sbrk(0)) - kBytes / 2;
        EXPECT_NE(MappingFlags(middleOfGrowth).find(" hg"), std::string::npos) << MappingFlags(middleOfGrowth);
    }
    AllocateAndFreeAtTheTop();
    EXPECT_LT(mallinfo2().keepcost, kBytes / 2);
}

TEST(HeapInHugePages, LeavesTheHeapAloneForASmallStore)
{
    if (kOwnAllocator)
        GTEST_SKIP() << "the sanitizer's allocator keeps no such heap";
    AllocateAndFreeAtTheTop();
    const std::size_t before = mallinfo2().keepcost;
    const HeapInHugePages heap(1 << 20);
    EXPECT_EQ(mallinfo2().keepcost, before);
}
} // namespace
