// A pool whose N bytes of storage are part of the object: on the stack it
// needs no heap at all.
#pragma once

#include "mem/MemoryPool.h"

namespace mem {

template <unsigned long long N>
class StaticMemoryPool : public MemoryPool {
    static_assert(N > 0, "a StaticMemoryPool needs at least one byte of storage");

public:
    unsigned char storage[N];  // not initialised
    unsigned char* top;

    StaticMemoryPool() : top(storage) {}
    StaticMemoryPool(const StaticMemoryPool&) = delete;
    StaticMemoryPool& operator=(const StaticMemoryPool&) = delete;

    // used() never exceeds N, so N - used() cannot wrap whatever `size` is.
    void* alloc(unsigned long size) override {
        if (size > N - used()) return nullptr;
        unsigned char* p = top;
        top += size;
        return p;
    }
    void* unalloc(unsigned long size) override {
        if (used() < size) return nullptr;
        top -= size;
        return top;
    }
    void freeAll() override { top = storage; }
    void* base() override { return storage; }
    void* next() const override { return top; }
    unsigned long long capacity() const override { return N; }
    unsigned long long used() const override { return static_cast<unsigned long long>(top - storage); }
};

}  // namespace mem
