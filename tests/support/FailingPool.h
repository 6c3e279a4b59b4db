// A time-bomb pool for tests: it forwards to another pool but refuses every
// allocation from a chosen one on, so that each failure path of a pool user
// can be reached in turn (allow 0, 1, 2, ... allocations until the operation
// succeeds).
#pragma once

#include "mem/MemoryPool.h"

namespace support {

class FailingPool : public mem::MemoryPool {
public:
    // Grants the first `grants` calls of alloc (alloc(0) counts too) and
    // refuses every later one, leaving `target` unchanged.
    FailingPool(mem::MemoryPool& target, unsigned long long grants) : inner(target), allowed(grants) {}

    void* alloc(unsigned long size) override {
        ++calls;
        if (calls > allowed) {
            ++refused;
            return nullptr;
        }
        return inner.alloc(size);
    }
    void* unalloc(unsigned long size) override { return inner.unalloc(size); }
    void freeAll() override { inner.freeAll(); }
    void* base() override { return inner.base(); }
    void* next() const override { return inner.next(); }
    unsigned long long capacity() const override { return inner.capacity(); }
    unsigned long long used() const override { return inner.used(); }

    // Calls of alloc so far, granted or not.
    unsigned long long allocCalls() const { return calls; }
    // Calls refused by this wrapper (not those the inner pool refused).
    unsigned long long refusedCalls() const { return refused; }

private:
    mem::MemoryPool& inner;
    unsigned long long allowed;
    unsigned long long calls = 0;
    unsigned long long refused = 0;
};

}  // namespace support
