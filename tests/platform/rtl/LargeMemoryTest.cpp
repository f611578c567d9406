// Large buffers are mapped on their own, on a huge-page boundary; smaller ones come from the heap.
#include "platform/rtl/LargeMemory.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace {

// Large buffers get a mapping of their own on a huge-page boundary, usable to the last
// byte asked for.
TEST(LargeMemory, LargeBuffersAreMappedOnAHugePageBoundary) {
    for (std::size_t bytes : {LargeMemory::LargeBytes, (std::size_t(3) << 20) + 5}) {
        SCOPED_TRACE(bytes);
        auto* p = static_cast<unsigned char*>(LargeMemory::MapLarge(bytes));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % (std::size_t(2) << 20), 0u);
        EXPECT_EQ(p[0], 0);
        EXPECT_EQ(p[bytes - 1], 0);
        p[0] = 1;
        p[bytes - 1] = 2;
        EXPECT_EQ(p[bytes - 1], 2);
        LargeMemory::UnmapLarge(p, bytes);
    }
    TLargeVector<std::uint32_t> pixels(1000, 7);
    pixels.resize(std::size_t(1) << 19);  // from the heap to a mapping of its own
    EXPECT_EQ(pixels[999], 7u);
    EXPECT_EQ(pixels.back(), 0u);
}

// A work array (no huge pages) comes with every page already in place, zeroed: the sort that
// writes it whole takes no page fault per 4 KiB.
TEST(LargeMemory, AWorkArrayIsMappedWithItsPagesInPlace) {
    const std::size_t bytes = (std::size_t(3) << 20) + 5;
    auto* p = static_cast<unsigned char*>(LargeMemory::MapLarge(bytes, false));
    ASSERT_NE(p, nullptr);
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident((bytes + page - 1) / page);
    ASSERT_EQ(mincore(p, bytes, resident.data()), 0);
    std::size_t inPlace = 0;
    for (unsigned char r : resident) inPlace += r & 1;
    EXPECT_EQ(inPlace, resident.size());
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[bytes - 1], 0);
    p[bytes - 1] = 2;
    EXPECT_EQ(p[bytes - 1], 2);
    LargeMemory::UnmapLarge(p, bytes);
}

}  // namespace
