// A pool whose storage is one heap block chosen at construction.
#pragma once

#include "mem/MemoryPool.h"

namespace mem {

class DynamicMemoryPool : public MemoryPool {
public:
    unsigned char* storage;  // owned; null for a pool without storage
    unsigned long long storageSize;
    unsigned char* top;  // first free byte

    // Allocates `capacity` bytes with new[] (failure propagates as
    // std::bad_alloc). A capacity of 0 allocates nothing: storage stays null,
    // capacity() is 0 and every alloc, alloc(0) included, returns null.
    explicit DynamicMemoryPool(unsigned long long capacity);
    DynamicMemoryPool(const DynamicMemoryPool&) = delete;
    DynamicMemoryPool& operator=(const DynamicMemoryPool&) = delete;
    ~DynamicMemoryPool() override;

    void* alloc(unsigned long size) override;
    void* unalloc(unsigned long size) override;
    void freeAll() override;
    void* base() override;
    void* next() const override;
    unsigned long long capacity() const override;
    unsigned long long used() const override;
};

}  // namespace mem
