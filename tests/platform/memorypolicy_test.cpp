// Giving free heap pages back to the system.
#include "platform/memorypolicy.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include "tests/support/core/heap_memory.h"

#ifdef __GLIBC__
namespace {

TEST(MemoryPolicy, FreePagesInsideTheHeapGoBackWhileALiveBlockPinsItsTop) {
    if (!testsupport::heapIsTheLibrarys()) GTEST_SKIP() << "the sanitizer's allocator replaces the heap";
    // 16 MiB of small blocks, all freed but the last: the heap cannot shrink past that one,
    // so only giving back the free pages inside it lowers its resident size.
    char* pin = testsupport::leaveFreedPagesInsideTheHeap(16);
    ASSERT_NE(pin, nullptr);
    const long before = testsupport::heapResidentKib();
    platform::returnFreeHeapToSystem();
    const long after = testsupport::heapResidentKib();
    EXPECT_GT(before - after, 8 * 1024) << "heap resident KiB before " << before << ", after " << after;
    std::free(pin);
}

}  // namespace
#endif
