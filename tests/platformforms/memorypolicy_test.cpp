#include "platform/memorypolicy.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>

// What a large piece of work frees stays in the heap for the next one. Left to itself, the
// allocator gave all 64 MB back at once (its own threshold below 1 MB, or 2 MB after freeing one).
TEST(MemoryPolicy, LargeWorkLeavesItsFreedMemoryForTheNext)
{
    if (mallinfo2().arena == 0)
        GTEST_SKIP() << "the allocator in use is not the C library's";
    ApplyMemoryPolicy();
    constexpr size_t MB = 1 << 20;
    const size_t freeBefore = mallinfo2().fordblks;
    {
        std::vector<QByteArray> blocks;
        for (int i = 0; i < 64; ++i)
            blocks.emplace_back(qsizetype(MB), 'x');
    }
    EXPECT_GE(mallinfo2().fordblks, freeBefore + 60 * MB);
}
#endif
