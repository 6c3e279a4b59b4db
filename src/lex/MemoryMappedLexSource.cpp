#include "lex/MemoryMappedLexSource.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lex {

namespace {

// Bytes of `chars` (and NUL) marked in a 256-entry table: the search for
// sets too large for the vector path, and where there is no vector path.
struct ByteSet {
    bool member[256];

    explicit ByteSet(const char* chars) {
        std::memset(member, 0, sizeof member);
        member[0] = true;
        for (const char* c = chars; *c != '\0'; ++c)
            member[static_cast<unsigned char>(*c)] = true;
    }
};

const unsigned char* findInTable(const unsigned char* p, const unsigned char* end, const char* chars) {
    const ByteSet set(chars);
    while (p < end && !set.member[*p])
        ++p;
    return p;
}

#if defined(__SSE2__)
// PERF NOTE: K + 1 compares per 16 bytes; with K fixed at compile time the
// needles stay in registers and the compare chain is unrolled.
template <std::size_t K>
const unsigned char* findVector(const unsigned char* p, const unsigned char* end, const char* chars) {
    __m128i needles[K];
    for (std::size_t i = 0; i < K; ++i)
        needles[i] = _mm_set1_epi8(chars[i]);
    const __m128i zero = _mm_setzero_si128();
    while (end - p >= 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i hits = _mm_cmpeq_epi8(bytes, zero);
        for (std::size_t i = 0; i < K; ++i)
            hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, needles[i]));
        int mask = _mm_movemask_epi8(hits);
        if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
    // Fewer than 16 bytes left: not worth a table.
    for (; p < end; ++p) {
        if (*p == 0) return p;
        for (std::size_t i = 0; i < K; ++i) {
            if (*p == static_cast<unsigned char>(chars[i])) return p;
        }
    }
    return p;
}
#endif

// First byte in [p, end) that is NUL or occurs in `chars`; `end` when none.
// Never reads at or beyond `end`.
const unsigned char* findAnyOrNul(const unsigned char* p, const unsigned char* end, const char* chars) {
#if defined(__SSE2__)
    // The reader's sets have two to five bytes.
    switch (std::strlen(chars)) {
        case 1: return findVector<1>(p, end, chars);
        case 2: return findVector<2>(p, end, chars);
        case 3: return findVector<3>(p, end, chars);
        case 4: return findVector<4>(p, end, chars);
        case 5: return findVector<5>(p, end, chars);
        case 6: return findVector<6>(p, end, chars);
        case 7: return findVector<7>(p, end, chars);
        case 8: return findVector<8>(p, end, chars);
        default: break;
    }
#endif
    return findInTable(p, end, chars);
}

}  // namespace

bool MemoryMappedLexSource::open(const char* path) {
    if (begin != nullptr || mapping != nullptr) return false;
    int fd = ::open(path, O_RDONLY);
    if (fd < 0) {
        mapping = nullptr;
        return false;
    }
    off_t size = ::lseek(fd, 0, SEEK_END);
    if (size == 0) {
        ::close(fd);
        mappedSize = 0;
        mapping = nullptr;
        return false;
    }
    // A failed lseek (-1) can be no mapping's length either.
    void* mapped =
        size < 0 ? MAP_FAILED : ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);  // the mapping stays valid without the descriptor
    if (mapped == MAP_FAILED) {
        mapping = nullptr;
        return false;
    }
    mappedSize = static_cast<unsigned long long>(size);
    mapping = mapped;
    reset();
    begin = static_cast<const char*>(mapping);
    cursor = begin;
    // Offers the mapped bytes to the lexers' non-virtual read path.
    inputCursor = &cursor;
    inputEnd = begin + mappedSize;
    return true;
}

void MemoryMappedLexSource::close() {
    if (mapping == nullptr) return;
    ::munmap(mapping, mappedSize);
    mappedSize = 0;
    mapping = nullptr;
    cursor = nullptr;
    begin = nullptr;
    inputCursor = nullptr;
    inputEnd = nullptr;
}

bool MemoryMappedLexSource::skipToAny(
    const char* chars, unsigned long long& byteCount, short& match, signed char& stopState) {
    if (mapping == nullptr) {
        stopState = LEX_STATE_CLOSED;
        return false;
    }
    const auto* const first = reinterpret_cast<const unsigned char*>(cursor);
    const auto* const end = reinterpret_cast<const unsigned char*>(begin) + mappedSize;
    if (currentIsAny(chars, match)) return true;
    // A current NUL byte ends the data as the search would.
    const unsigned char* p = hasCurrent() && ch == 0 ? first - 1 : findAnyOrNul(first, end, chars);
    if (p < end && *p != 0) {
        // NOLINTNEXTLINE(bugprone-signed-char-misuse): match is the byte as a char, sign-extended
        match = static_cast<short>(static_cast<signed char>(*p));
        byteCount += static_cast<unsigned long long>(p - first) + 1;
        cursor += p - first + 1;
        return true;
    }
    // Not found, or a NUL byte, which ends the data like its real end.
    byteCount += static_cast<unsigned long long>(end - first);
    cursor = begin + mappedSize;
    stopState = LEX_STATE_EOF;
    return false;
}

}  // namespace lex
