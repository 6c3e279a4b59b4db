/*
 * Holds the memory pools to a stack-like contract: alloc() hands out bytes at one moving top,
 * unalloc() takes the top back, freeAll() returns it to the base, and a request that cannot be met
 * yields null and moves nothing. Typed tests run the same steps on a fixed-size and a dynamic pool
 * through the base class reference. Two plain tests cover capacities given to the dynamic pool at
 * run time, zero included.
 */
#include "mem/DynamicMemoryPool.h"
#include "mem/StaticMemoryPool.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <type_traits>

namespace {

constexpr unsigned long HUGE_SIZE = std::numeric_limits<unsigned long>::max();

unsigned char* bytes(void* p) { return static_cast<unsigned char*>(p); }

// Both kinds of pool share one contract; every typed test runs on a 256-byte
// pool of each kind.
template <typename Pool>
std::unique_ptr<mem::MemoryPool> makePool256();

// The capacity is a template argument here and a constructor argument below, hence one
// specialization per kind. The primary template has no body, so a new kind without its own fails
// to link.
template <>
std::unique_ptr<mem::MemoryPool> makePool256<mem::StaticMemoryPool<256>>() {
    return std::make_unique<mem::StaticMemoryPool<256>>();
}

template <>
std::unique_ptr<mem::MemoryPool> makePool256<mem::DynamicMemoryPool>() {
    return std::make_unique<mem::DynamicMemoryPool>(256);
}

template <typename Pool>
class MemoryPoolTest : public ::testing::Test {
protected:
    // Must stay above pool: members are initialized in declaration order, and the reference binds
    // to *owner.
    std::unique_ptr<mem::MemoryPool> owner = makePool256<Pool>();
    mem::MemoryPool& pool = *owner;
};

using PoolKinds = ::testing::Types<mem::StaticMemoryPool<256>, mem::DynamicMemoryPool>;

struct PoolKindName {
    template <typename Pool>
    static std::string GetName(int) {
        return std::is_same_v<Pool, mem::DynamicMemoryPool> ? "Dynamic" : "Static";
    }
};
TYPED_TEST_SUITE(MemoryPoolTest, PoolKinds, PoolKindName);

TYPED_TEST(MemoryPoolTest, FillsExactlyAndGivesBackFromTheEnd) {
    // The this-> is needed because the fixture is a dependent base, where a plain name is not
    // looked up.
    mem::MemoryPool& pool = this->pool;
    EXPECT_EQ(pool.capacity(), 256u);
    EXPECT_EQ(pool.alloc(256), pool.base());
    EXPECT_EQ(pool.used(), 256u);
    EXPECT_EQ(pool.alloc(1), nullptr);
    EXPECT_EQ(pool.used(), 256u);

    void* tail = pool.unalloc(6);
    EXPECT_EQ(tail, bytes(pool.base()) + 250);
    EXPECT_EQ(pool.next(), tail);
    EXPECT_EQ(pool.alloc(6), tail);
    EXPECT_EQ(pool.used(), 256u);
}

TYPED_TEST(MemoryPoolTest, RequestThatDoesNotFitChangesNothing) {
    mem::MemoryPool& pool = this->pool;
    EXPECT_EQ(pool.alloc(257), nullptr);
    EXPECT_EQ(pool.used(), 0u);

    ASSERT_NE(pool.alloc(10), nullptr);
    // Sizes for which top + size would wrap around the address space.
    for (unsigned long size : {247ul, HUGE_SIZE, HUGE_SIZE - 5, HUGE_SIZE / 2 + 1}) {
        SCOPED_TRACE(size);
        // With 10 used, used + size would wrap to 9 for HUGE_SIZE and to 4 for HUGE_SIZE - 5, both
        // below 256, so the fit has to be judged by the free space.
        EXPECT_EQ(pool.alloc(size), nullptr);
        EXPECT_EQ(pool.used(), 10u);
        EXPECT_EQ(pool.next(), bytes(pool.base()) + 10);
    }
    EXPECT_EQ(pool.alloc(246), bytes(pool.base()) + 10);
}

TYPED_TEST(MemoryPoolTest, ConsecutiveAllocationsAreAdjacent) {
    mem::MemoryPool& pool = this->pool;
    unsigned char* a = bytes(pool.alloc(1));
    unsigned char* b = bytes(pool.alloc(1));
    unsigned char* c = bytes(pool.alloc(1));
    EXPECT_EQ(a, pool.base());
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(c, a + 2);
    // No alignment padding after an odd size either.
    unsigned char* d = bytes(pool.alloc(5));
    EXPECT_EQ(d, a + 3);
    EXPECT_EQ(pool.alloc(8), d + 5);
    EXPECT_EQ(pool.used(), 16u);
}

TYPED_TEST(MemoryPoolTest, UnallocBeyondUsedIsRefused) {
    mem::MemoryPool& pool = this->pool;
    EXPECT_EQ(pool.unalloc(1), nullptr);
    // Giving back zero bytes succeeds even on this empty pool, so the null above means a refusal
    // and not emptiness.
    EXPECT_EQ(pool.unalloc(0), pool.next());
    EXPECT_EQ(pool.used(), 0u);

    ASSERT_NE(pool.alloc(4), nullptr);
    // Refused whole, not cut down to the 4 bytes in use.
    EXPECT_EQ(pool.unalloc(5), nullptr);
    EXPECT_EQ(pool.unalloc(HUGE_SIZE), nullptr);
    EXPECT_EQ(pool.used(), 4u);
    EXPECT_EQ(pool.unalloc(4), pool.base());
    EXPECT_EQ(pool.used(), 0u);
}

TYPED_TEST(MemoryPoolTest, FreeAllEmptiesThePool) {
    mem::MemoryPool& pool = this->pool;
    ASSERT_NE(pool.alloc(100), nullptr);
    ASSERT_NE(pool.alloc(156), nullptr);
    pool.freeAll();
    EXPECT_EQ(pool.next(), pool.base());
    EXPECT_EQ(pool.used(), 0u);
    EXPECT_EQ(pool.alloc(1), pool.base());
}

TYPED_TEST(MemoryPoolTest, ZeroSizeAllocationReturnsNextWithoutMoving) {
    mem::MemoryPool& pool = this->pool;
    EXPECT_EQ(pool.alloc(0), pool.base());
    EXPECT_EQ(pool.used(), 0u);
    ASSERT_NE(pool.alloc(256), nullptr);
    void* end = pool.next();
    // A full pool still answers size 0 with a non-null pointer, one past its storage, which must
    // not be dereferenced.
    EXPECT_EQ(pool.alloc(0), end);
    EXPECT_EQ(pool.next(), end);
    EXPECT_EQ(pool.used(), 256u);
}

TYPED_TEST(MemoryPoolTest, EveryByteOfCapacityHoldsData) {
    mem::MemoryPool& pool = this->pool;
    // The value written equals the offset, 0 to 255, so blocks that overlap or bookkeeping kept
    // between them would show in the read-back.
    for (int i = 0; i < 256; i += 8) {
        unsigned char* p = bytes(pool.alloc(8));
        ASSERT_NE(p, nullptr);
        for (int k = 0; k < 8; ++k)
            p[k] = static_cast<unsigned char>(i + k);
    }
    const unsigned char* all = bytes(pool.base());
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(all[i], i) << "at " << i;
}

TEST(DynamicMemoryPoolTest, ReportsItsCapacity) {
    mem::DynamicMemoryPool pool(5200);
    EXPECT_EQ(pool.capacity(), 5200u);
    ASSERT_NE(pool.alloc(5000), nullptr);
    EXPECT_EQ(pool.alloc(201), nullptr);
    EXPECT_EQ(pool.alloc(200), bytes(pool.base()) + 5000);
    EXPECT_EQ(pool.alloc(1), nullptr);
    EXPECT_EQ(pool.used(), 5200u);
}

TEST(DynamicMemoryPoolTest, ZeroCapacityMeansNoStorage) {
    mem::DynamicMemoryPool pool(0);
    EXPECT_EQ(pool.storage, nullptr);
    EXPECT_EQ(pool.capacity(), 0u);
    EXPECT_EQ(pool.used(), 0u);
    // Without storage even size 0 yields null, where a full pool with storage returns its top.
    EXPECT_EQ(pool.alloc(0), nullptr);
    EXPECT_EQ(pool.alloc(1), nullptr);
    EXPECT_EQ(pool.unalloc(1), nullptr);
    pool.freeAll();
    EXPECT_EQ(pool.used(), 0u);
}

}  // namespace
