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

namespace {

TEST(MemoryPolicy, TheBudgetIsHalfTheMachineUnlessASettingGivesIt) {
    unsetenv("SKYLUMEN_MEMORY_BUDGET_MB");
    ASSERT_GT(platform::physicalMemory(), 0u);
    EXPECT_EQ(platform::memoryBudget(), platform::physicalMemory() / 2);
    setenv("SKYLUMEN_MEMORY_BUDGET_MB", "64", 1);
    EXPECT_EQ(platform::memoryBudget(), 64ull << 20);
    for (const char* unusable : {"0", "-5", "lots", "12MB", ""}) {
        setenv("SKYLUMEN_MEMORY_BUDGET_MB", unusable, 1);
        EXPECT_EQ(platform::memoryBudget(), platform::physicalMemory() / 2) << "SKYLUMEN_MEMORY_BUDGET_MB=" << unusable;
    }
    unsetenv("SKYLUMEN_MEMORY_BUDGET_MB");
}

}  // namespace
