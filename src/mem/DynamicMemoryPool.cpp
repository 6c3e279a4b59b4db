#include "mem/DynamicMemoryPool.h"

namespace mem {

// A zero capacity gets no block at all: new[0] would return a live, unusable
// pointer, whereas null storage is the documented "pool without storage".
DynamicMemoryPool::DynamicMemoryPool(unsigned long long capacity)
    : storage(capacity > 0 ? new unsigned char[capacity] : nullptr), storageSize(capacity), top(storage) {}

DynamicMemoryPool::~DynamicMemoryPool() { delete[] storage; }

void* DynamicMemoryPool::alloc(unsigned long size) {
    if (storage == nullptr) return nullptr;
    // Compared against the free bytes, never as top + size, which could wrap.
    if (size > storageSize - used()) return nullptr;
    unsigned char* p = top;
    top += size;
    return p;
}

void* DynamicMemoryPool::unalloc(unsigned long size) {
    if (used() < size) return nullptr;
    top -= size;
    return top;
}

void DynamicMemoryPool::freeAll() { top = storage; }

void* DynamicMemoryPool::base() { return storage; }

void* DynamicMemoryPool::next() const { return top; }

unsigned long long DynamicMemoryPool::capacity() const { return storage == nullptr ? 0 : storageSize; }

unsigned long long DynamicMemoryPool::used() const { return static_cast<unsigned long long>(top - storage); }

}  // namespace mem
