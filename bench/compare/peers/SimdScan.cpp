// The reference column: a plain vector scan of the loaded document that
// counts the five structural bytes { } [ ] and ". No JSON reader that must
// look at every byte can pass over the document faster than this, so it is
// the limit for the structured skip.
#include <cstddef>
#include <cstdint>

#include "peers/Peers.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// The vector counters and the constructor's choice between them compile only under this macro. On
// other targets count_ keeps its initial value, the byte loop.
#define PULLJSON_COMPARE_X86 1
#endif

namespace compare {

namespace {

bool isStructural(unsigned char c) { return c == '{' || c == '}' || c == '[' || c == ']' || c == '"'; }

// The plain loop has three uses: it finishes the tail that the vector counters leave, it gives
// run() the count to check against, and it does the whole scan where no vector code is compiled.
// With n = 0 it returns 0 without reading p.
std::uint64_t countScalar(const unsigned char* p, std::size_t n) {
    std::uint64_t count = 0;
    for (std::size_t i = 0; i < n; ++i)
        count += isStructural(p[i]) ? 1 : 0;
    return count;
}

#ifdef PULLJSON_COMPARE_X86

// SSE2 is part of x86-64: no dispatch needed.
std::uint64_t countSse2(const unsigned char* p, std::size_t n) {
    const __m128i open = _mm_set1_epi8('{');
    const __m128i close = _mm_set1_epi8('}');
    const __m128i openSquare = _mm_set1_epi8('[');
    const __m128i closeSquare = _mm_set1_epi8(']');
    const __m128i quote = _mm_set1_epi8('"');
    std::uint64_t count = 0;
    std::size_t i = 0;
    // The bound keeps each 16-byte load inside the text. With n = 37 the blocks start at 0 and 16,
    // and countScalar takes the 5 bytes from 32 on.
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        // A compare sets equal bytes to 0xFF and the others to 0. A byte can match only one of the
        // five patterns, so joining the results with OR marks each structural byte once.
        __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(v, open), _mm_cmpeq_epi8(v, close));
        hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(v, openSquare), _mm_cmpeq_epi8(v, closeSquare)));
        hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, quote));
        // movemask gathers one bit per byte. A block that starts with {"id":1} has hits at 0, 1, 4
        // and 7, so its low eight bits are 0x93 and add 4.
        count +=
            static_cast<std::uint64_t>(__builtin_popcount(static_cast<unsigned>(_mm_movemask_epi8(hit))));
    }
    return count + countScalar(p + i, n - i);
}

// Compiled for AVX2 whatever the build's flags; called only where the
// processor has it.
__attribute__((target("avx2,popcnt"))) std::uint64_t countAvx2(const unsigned char* p, std::size_t n) {
    const __m256i open = _mm256_set1_epi8('{');
    const __m256i close = _mm256_set1_epi8('}');
    const __m256i openSquare = _mm256_set1_epi8('[');
    const __m256i closeSquare = _mm256_set1_epi8(']');
    const __m256i quote = _mm256_set1_epi8('"');
    std::uint64_t count = 0;
    std::size_t i = 0;
    // Same scheme in steps of 32: with n = 70 the blocks start at 0 and 32, and 6 bytes are left
    // for countScalar.
    for (; i + 32 <= n; i += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        __m256i hit = _mm256_or_si256(_mm256_cmpeq_epi8(v, open), _mm256_cmpeq_epi8(v, close));
        hit = _mm256_or_si256(
            hit, _mm256_or_si256(_mm256_cmpeq_epi8(v, openSquare), _mm256_cmpeq_epi8(v, closeSquare)));
        hit = _mm256_or_si256(hit, _mm256_cmpeq_epi8(v, quote));
        count +=
            static_cast<std::uint64_t>(__builtin_popcount(static_cast<unsigned>(_mm256_movemask_epi8(hit))));
    }
    return count + countScalar(p + i, n - i);
}

#endif

class SimdScanPeer : public Peer {
public:
    SimdScanPeer() {
#ifdef PULLJSON_COMPARE_X86
        __builtin_cpu_init();
        // The function and the title are set together, so that the reported name matches the code
        // that runs.
        if (__builtin_cpu_supports("avx2")) {
            count_ = countAvx2;
            title_ = "SIMD scan (AVX2)";
        } else {
            count_ = countSse2;
            title_ = "SIMD scan (SSE2)";
        }
#endif
    }

    const char* key() const override { return "scan"; }
    const char* title() const override { return title_; }
    bool readsMemory() const override { return true; }
    bool supports(Query q) const override { return q == Query::SkipAll; }
    bool isReference() const override { return true; }

    Answer run(Query q, const Document& document) override {
        if (q != Query::SkipAll) return Answer::failure("the scan answers only the structured skip");
        if (document.data == nullptr) return Answer::failure("document not loaded");
        const auto* p = reinterpret_cast<const unsigned char*>(document.data);
        Answer a;
        a.ok = true;
        a.count = count_(p, document.size);
        // The first run checks the vector code against the byte loop.
        if (!checked_) {
            // This second pass falls within the first successful run. checked_ is set only after
            // the counts agree, so a mismatch fails the run and the next one checks again.
            const std::uint64_t expected = countScalar(p, document.size);
            if (a.count != expected) {
                return Answer::failure(
                    "vector count " + std::to_string(a.count) + " differs from the byte count " +
                    std::to_string(expected));
            }
            checked_ = true;
        }
        return a;
    }

private:
    std::uint64_t (*count_)(const unsigned char*, std::size_t) = countScalar;
    const char* title_ = "byte scan";
    bool checked_ = false;
};

}  // namespace

std::unique_ptr<Peer> makeSimdScanPeer() { return std::make_unique<SimdScanPeer>(); }

}  // namespace compare
