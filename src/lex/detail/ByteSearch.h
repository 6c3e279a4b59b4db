// The search for the next of a few ASCII bytes (or NUL) in raw input: the
// engine of the sources' scans and of the reader's in-place skips.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lex {
namespace detail {

// K bytes, none of them NUL; a NUL byte always stops a search as well.
template <std::size_t K>
class ByteSearch {
public:
    explicit ByteSearch(const char* chars) {
        for (std::size_t i = 0; i < K; ++i) {
            bytes_[i] = static_cast<unsigned char>(chars[i]);
#if defined(__SSE2__)
            needles_[i] = _mm_set1_epi8(chars[i]);
#endif
        }
    }

    bool contains(unsigned char c) const {
        for (std::size_t i = 0; i < K; ++i) {
            if (bytes_[i] == c) return true;
        }
        return false;
    }

    // The first byte at or after `p` that is in the set or is the text's
    // NUL. PERF NOTE: 16 bytes per step with aligned loads; an aligned
    // block never crosses a page, so reading the bytes of the block that lie
    // before `p` or after the NUL is safe. Those bytes are outside the text
    // as far as AddressSanitizer knows, hence the exemption.
    __attribute__((no_sanitize_address)) const char* inText(const char* p) const {
#if defined(__SSE2__)
        const std::uintptr_t misalign = reinterpret_cast<std::uintptr_t>(p) & 15u;
        const char* block = p - misalign;
        unsigned mask = 0xFFFFu << misalign;
        for (;;) {
            const __m128i chunk = _mm_load_si128(reinterpret_cast<const __m128i*>(block));
            mask &= static_cast<unsigned>(_mm_movemask_epi8(hits(chunk)));
            if (mask != 0) return block + __builtin_ctz(mask);
            block += 16;
            mask = 0xFFFFu;
        }
#else
        while (*p != '\0' && !contains(static_cast<unsigned char>(*p)))
            ++p;
        return p;
#endif
    }

    // The first byte in [p, end) that is in the set or is NUL; `end` when
    // there is none. Never reads at or beyond `end`.
    const char* inBytes(const char* p, const char* end) const {
#if defined(__SSE2__)
        while (end - p >= 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const int mask = _mm_movemask_epi8(hits(chunk));
            if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
            p += 16;
        }
#endif
        for (; p < end; ++p) {
            const auto c = static_cast<unsigned char>(*p);
            if (c == 0 || contains(c)) return p;
        }
        return p;
    }

private:
#if defined(__SSE2__)
    // PERF NOTE: K + 1 compares per 16 bytes; with K fixed at compile time
    // the needles stay in registers and the compare chain is unrolled.
    __m128i hits(__m128i chunk) const {
        __m128i found = _mm_cmpeq_epi8(chunk, _mm_setzero_si128());
        for (std::size_t i = 0; i < K; ++i)
            found = _mm_or_si128(found, _mm_cmpeq_epi8(chunk, needles_[i]));
        return found;
    }

    __m128i needles_[K];
#endif
    unsigned char bytes_[K];
};

// The searches for a NUL-terminated set `chars` of any size, as the
// sources' scans take it: sets of up to eight bytes (the reader's have two
// to five) by the vector search, larger ones byte by byte.

// The first byte in [p, end) that is NUL or in `chars`; `end` when none.
inline const char* findInBytes(const char* p, const char* end, const char* chars) {
    switch (std::strlen(chars)) {
        case 1: return ByteSearch<1>(chars).inBytes(p, end);
        case 2: return ByteSearch<2>(chars).inBytes(p, end);
        case 3: return ByteSearch<3>(chars).inBytes(p, end);
        case 4: return ByteSearch<4>(chars).inBytes(p, end);
        case 5: return ByteSearch<5>(chars).inBytes(p, end);
        case 6: return ByteSearch<6>(chars).inBytes(p, end);
        case 7: return ByteSearch<7>(chars).inBytes(p, end);
        case 8: return ByteSearch<8>(chars).inBytes(p, end);
        default: break;
    }
    while (p < end && *p != '\0' && std::strchr(chars, *p) == nullptr)
        ++p;
    return p;
}

// The first byte at or after `p` that is in `chars` or is the text's NUL.
inline const char* findInText(const char* p, const char* chars) {
    switch (std::strlen(chars)) {
        case 1: return ByteSearch<1>(chars).inText(p);
        case 2: return ByteSearch<2>(chars).inText(p);
        case 3: return ByteSearch<3>(chars).inText(p);
        case 4: return ByteSearch<4>(chars).inText(p);
        case 5: return ByteSearch<5>(chars).inText(p);
        case 6: return ByteSearch<6>(chars).inText(p);
        case 7: return ByteSearch<7>(chars).inText(p);
        case 8: return ByteSearch<8>(chars).inText(p);
        default: break;
    }
    const char* q = std::strpbrk(p, chars);
    return q != nullptr ? q : p + std::strlen(p);
}

}  // namespace detail
}  // namespace lex
