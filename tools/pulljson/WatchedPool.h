// The extraction pool of `pulljson get`.
#pragma once

#include "mem/DynamicMemoryPool.h"

namespace tool {

// A heap pool that notes whether it ever refused an allocation, so that an
// "Out of memory" from extraction can be told to be the pool's size (and not,
// say, a full capture buffer).
class WatchedPool : public mem::DynamicMemoryPool {
public:
    bool refused = false;

    using mem::DynamicMemoryPool::DynamicMemoryPool;

    void* alloc(unsigned long size) override {
        void* p = mem::DynamicMemoryPool::alloc(size);
        if (p == nullptr) refused = true;
        return p;
    }
    void freeAll() override {
        mem::DynamicMemoryPool::freeAll();
        refused = false;
    }
};

}  // namespace tool
