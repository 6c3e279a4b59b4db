// Typed storage from an unaligned bump pool. The pool hands out bytes back
// to back; a record holding pointers or a double must still start at an
// address aligned for it, so the padding up to that address is taken from
// the pool with it (at most alignof(T) - 1 bytes). Text is never padded:
// the chunks of one string stay adjacent.
#pragma once

#include <cstdint>
#include <limits>

#include "mem/MemoryPool.h"

namespace json {
namespace detail {

// Room for `count` objects of type T, aligned for T, in one allocation; null
// when they do not fit (or their size cannot be expressed).
template <typename T>
T* allocateArray(mem::MemoryPool& pool, unsigned long long count) {
    constexpr unsigned long long limit = (std::numeric_limits<unsigned long>::max() - alignof(T)) / sizeof(T);
    if (count > limit) return nullptr;
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(pool.next());
    const unsigned long pad = static_cast<unsigned long>((alignof(T) - at % alignof(T)) % alignof(T));
    void* p = pool.alloc(pad + static_cast<unsigned long>(count * sizeof(T)));
    return p == nullptr ? nullptr : reinterpret_cast<T*>(static_cast<unsigned char*>(p) + pad);
}

template <typename T>
T* allocate(mem::MemoryPool& pool) {
    return allocateArray<T>(pool, 1);
}

}  // namespace detail
}  // namespace json
