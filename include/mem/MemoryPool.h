// A bump allocator of fixed capacity. Consecutive allocations are adjacent
// and unaligned: callers build one string out of several allocations.
// Storage is given back only from the end (unalloc) or as a whole (freeAll).
#pragma once

namespace mem {

class MemoryPool {
public:
    // The next `size` bytes, or null (pool unchanged) when they do not fit.
    virtual void* alloc(unsigned long size) = 0;
    // Gives back the last `size` bytes; the new next(), or null (unchanged)
    // when fewer are in use.
    virtual void* unalloc(unsigned long size) = 0;
    virtual void freeAll() = 0;
    virtual void* base() = 0;
    virtual void* next() const = 0;
    virtual unsigned long long capacity() const = 0;
    virtual unsigned long long used() const = 0;
    virtual ~MemoryPool() = default;
};

}  // namespace mem
