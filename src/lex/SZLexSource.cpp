#include "lex/SZLexSource.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lex {

namespace {

#if defined(__SSE2__)
// The first byte at or after `p` that is in the K bytes of `chars` or is
// the string's NUL. PERF NOTE: 16 bytes per step with aligned loads; an
// aligned block never crosses a page, so reading the bytes of the block
// that lie before `p` or after the NUL is safe. Those bytes are outside the
// string as far as AddressSanitizer knows, hence the exemption.
template <std::size_t K>
__attribute__((no_sanitize_address)) const char* findAnyOrNul(const char* p, const char* chars) {
    __m128i needles[K];
    for (std::size_t i = 0; i < K; ++i)
        needles[i] = _mm_set1_epi8(chars[i]);
    const __m128i zero = _mm_setzero_si128();
    const std::uintptr_t misalign = reinterpret_cast<std::uintptr_t>(p) & 15u;
    const char* block = p - misalign;
    unsigned mask = 0xFFFFu << misalign;
    for (;;) {
        const __m128i bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(block));
        __m128i hits = _mm_cmpeq_epi8(bytes, zero);
        for (std::size_t i = 0; i < K; ++i)
            hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, needles[i]));
        mask &= static_cast<unsigned>(_mm_movemask_epi8(hits));
        if (mask != 0) return block + __builtin_ctz(mask);
        block += 16;
        mask = 0xFFFFu;
    }
}
#endif

// The same without vectors, for sets the vector path does not cover.
const char* findAnyOrNulPlain(const char* p, const char* chars) {
    const char* q = std::strpbrk(p, chars);
    return q != nullptr ? q : p + std::strlen(p);
}

const char* findAnyOrNul(const char* p, const char* chars) {
#if defined(__SSE2__)
    switch (std::strlen(chars)) {
        case 1: return findAnyOrNul<1>(p, chars);
        case 2: return findAnyOrNul<2>(p, chars);
        case 3: return findAnyOrNul<3>(p, chars);
        case 4: return findAnyOrNul<4>(p, chars);
        case 5: return findAnyOrNul<5>(p, chars);
        default: break;
    }
#endif
    return findAnyOrNulPlain(p, chars);
}

}  // namespace

bool SZLexSource::open(const char* text) {
    if (cursor != nullptr) return false;
    reset();
    cursor = text;
    return true;
}

bool SZLexSource::skipToAny(
    const char* chars, unsigned long long& byteCount, short& match, signed char& stopState) {
    if (cursor == nullptr) {
        match = 0;
        stopState = LEX_STATE_CLOSED;
        return false;
    }
    stopState = 0;
    if (currentIsAny(chars, match)) return true;
    const char* p = findAnyOrNul(cursor, chars);
    if (*p != '\0') {
        // NOLINTNEXTLINE(bugprone-signed-char-misuse): match is the byte as a char, sign-extended
        match = static_cast<short>(static_cast<signed char>(*p));
        byteCount += static_cast<unsigned long long>(p - cursor) + 1;
        cursor = p + 1;
        return true;
    }
    byteCount += static_cast<unsigned long long>(p - cursor);
    cursor = p;
    stopState = LEX_STATE_EOF;
    return false;
}

}  // namespace lex
