#include "platform/addresssanitizer.h"
#include "platform/allocation.h"
#include "platform/largeblocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#if defined(TESSALINE_ADDRESS_SANITIZER) || defined(__SANITIZE_THREAD__)
#define TESSALINE_SANITIZED_ALLOCATOR 1
#endif

#if !defined(TESSALINE_SANITIZED_ALLOCATOR)
namespace {

// The flags ("VmFlags:" of /proc/self/smaps) of the mapping that holds address, empty when
// none does.
std::string mappingFlags(const void *address)
{
    const auto at = reinterpret_cast<uintptr_t>(address);
    std::ifstream maps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(maps, line)) {
        unsigned long start = 0;
        unsigned long end = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &start, &end) == 2 &&
            line.find(':') > line.find(' ')) {
            inside = at >= start && at < end;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            return line;
        }
    }
    return {};
}

bool hugePagesAsked(const void *address)
{
    return mappingFlags(address).find(" hg") != std::string::npos;
}

// Whether the kernel offers huge pages for memory that asks for them.
bool kernelOffersHugePages()
{
    std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    std::getline(setting, modes);
    return modes.find("[always]") != std::string::npos ||
           modes.find("[madvise]") != std::string::npos;
}

} // namespace
#endif

TEST(LargeBlocks, LargeAllocationsAskForHugePagesAndStayUsable)
{
#if defined(TESSALINE_SANITIZED_ALLOCATOR)
    GTEST_SKIP() << "the sanitizers keep their own allocator";
#else
    if (!kernelOffersHugePages())
        GTEST_SKIP() << "this kernel offers no huge pages";
    // A block of its own (as a document's text or its undo copy) and one that is not large.
    constexpr size_t kBytes = kLargeBlockBytes * 4;
    auto large = std::make_unique<char[]>(kBytes);
    std::string text(kLargeBlockBytes + 1, 'x');
    EXPECT_TRUE(hugePagesAsked(large.get() + kBytes / 2));
    EXPECT_TRUE(hugePagesAsked(text.data() + text.size() / 2));
    // What the allocator gave is zeroed as asked and writable end to end.
    EXPECT_EQ(large[0], 0);
    EXPECT_EQ(large[kBytes - 1], 0);
    large[0] = 'a';
    large[kBytes - 1] = 'z';
    EXPECT_EQ(large[0] + large[kBytes - 1], 'a' + 'z');
    EXPECT_EQ(text.find_first_not_of('x'), std::string::npos);
#endif
}

TEST(LargeBlocks, AdviceCoversOnlyWholePagesWithin)
{
#if defined(TESSALINE_SANITIZED_ALLOCATOR)
    GTEST_SKIP() << "the sanitizers keep their own allocator";
#else
    // Less than a page asks for nothing and harms nothing.
    char small[64] = {};
    adviseHugePages(small + 1, sizeof small - 1);
    small[0] = 1;
    EXPECT_EQ(small[0], 1);
    EXPECT_FALSE(hugePagesAsked(small));
#endif
}

TEST(LargeBlocks, StartHeapRoomAsksForHugePagesAndServesWhatComesNext)
{
#if defined(TESSALINE_SANITIZED_ALLOCATOR)
    GTEST_SKIP() << "the sanitizers keep their own allocator";
#else
    if (!kernelOffersHugePages())
        GTEST_SKIP() << "this kernel offers no huge pages";
    // A process of its own, as a start is: here earlier tests may have left free room behind.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            constexpr size_t kRoom = size_t(16) << 20;
            reserveHugePageHeap(kRoom);
            // Blocks made after it, small and large, come out of the room.
            constexpr size_t kBlock = kRoom / 4;
            auto block = std::make_unique<char[]>(kBlock);
            std::string text(1000, 'x');
            block[kBlock - 1] = 'z';
            const bool inRoom =
                hugePagesAsked(block.get() + kBlock - 1) && hugePagesAsked(text.data());
            std::_Exit(inRoom && block[kBlock - 1] == 'z' ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
#endif
}
