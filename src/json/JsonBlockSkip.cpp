// The structural skip over bit masks of 64-byte blocks: escaped bytes found
// from the runs of backslashes, strings by the parity of the unescaped
// quotes before each byte, depth counted with bit counts.
#include <cstdint>
#include <cstdlib>

#include "detail/BlockSkip.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PULLJSON_BLOCK_SKIP 1
#include <immintrin.h>
#endif

namespace json {
namespace detail {

#if defined(PULLJSON_BLOCK_SKIP)

namespace {

#define PULLJSON_VECTOR_TARGET __attribute__((target("avx2,popcnt,bmi")))

struct BlockMasks {
    std::uint64_t quote, backslash, opens, closes, bit5, high, nul, candidate;
};

// For a text that ends at its NUL the block is aligned, and an aligned
// block never crosses a page; its bytes outside the text are read but
// masked off (AddressSanitizer is told not to look). Vectors stay inside
// this function: passing them between functions compiled for different
// machines is not portable.
PULLJSON_VECTOR_TARGET __attribute__((no_sanitize_address)) inline BlockMasks blockMasks(
    const char* q, bool aligned, int candidate) {
    const auto* at = reinterpret_cast<const __m256i*>(q);
    const __m256i a = aligned ? _mm256_load_si256(at) : _mm256_loadu_si256(at);
    const __m256i b = aligned ? _mm256_load_si256(at + 1) : _mm256_loadu_si256(at + 1);
    // '{' and '[' differ only in bit 5, as do '}' and ']'.
    const __m256i fold = _mm256_set1_epi8(0x20);
    const __m256i af = _mm256_or_si256(a, fold);
    const __m256i bf = _mm256_or_si256(b, fold);
#define PULLJSON_MASK(x, y)                                                            \
    (static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(x))) | \
     static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(y))) << 32)
#define PULLJSON_EQ(x, c) _mm256_cmpeq_epi8(x, _mm256_set1_epi8(c))
    BlockMasks m;
    m.quote = PULLJSON_MASK(PULLJSON_EQ(a, '"'), PULLJSON_EQ(b, '"'));
    m.backslash = PULLJSON_MASK(PULLJSON_EQ(a, '\\'), PULLJSON_EQ(b, '\\'));
    m.opens = PULLJSON_MASK(PULLJSON_EQ(af, '{'), PULLJSON_EQ(bf, '{'));
    m.closes = PULLJSON_MASK(PULLJSON_EQ(af, '}'), PULLJSON_EQ(bf, '}'));
    // Bit 5 of every byte (moved to the top of its byte): it tells braces
    // from brackets.
    m.bit5 = PULLJSON_MASK(_mm256_slli_epi16(a, 2), _mm256_slli_epi16(b, 2));
    m.high = PULLJSON_MASK(a, b);
    m.nul = PULLJSON_MASK(PULLJSON_EQ(a, '\0'), PULLJSON_EQ(b, '\0'));
    const char wanted = static_cast<char>(candidate);
    m.candidate = candidate >= 0 ? PULLJSON_MASK(PULLJSON_EQ(a, wanted), PULLJSON_EQ(b, wanted)) : 0;
#undef PULLJSON_EQ
#undef PULLJSON_MASK
    return m;
}

// Bit i: the parity of the set bits 0..i.
PULLJSON_VECTOR_TARGET inline std::uint64_t prefixParity(std::uint64_t x) {
    x ^= x << 1;
    x ^= x << 2;
    x ^= x << 4;
    x ^= x << 8;
    x ^= x << 16;
    x ^= x << 32;
    return x;
}

PULLJSON_VECTOR_TARGET inline int count(std::uint64_t x) { return __builtin_popcountll(x); }
PULLJSON_VECTOR_TARGET inline int lastBit(std::uint64_t x) { return 63 - __builtin_clzll(x); }
PULLJSON_VECTOR_TARGET inline int firstBit(std::uint64_t x) { return __builtin_ctzll(x); }

constexpr std::uint64_t EVEN_BITS = 0x5555555555555555ULL;

// The bytes of a block that a backslash escapes: the byte after each run of
// an odd number of backslashes. Bit 0 of `carry` says that the previous
// block ended in such a run, so that the first byte is escaped (and starts
// no run if it is a backslash); it receives the same for the next block.
// Adding a run's first bit to the run carries past its last bit onto the
// byte after it; the run's length is odd exactly where that byte's position
// has the other parity than the start, so starts at even and at odd
// positions are added apart.
PULLJSON_VECTOR_TARGET inline std::uint64_t escapedBytes(std::uint64_t backslash, std::uint64_t& carry) {
    const std::uint64_t runs = backslash & ~carry;
    const std::uint64_t starts = runs & ~(runs << 1);
    std::uint64_t fromEven;
    std::uint64_t fromOdd;
    __builtin_add_overflow(runs, starts & EVEN_BITS, &fromEven);
    // A run from an odd position that reaches the last byte is of odd
    // length: it escapes the next block's first byte.
    const bool oddOut = __builtin_add_overflow(runs, starts & ~EVEN_BITS, &fromOdd);
    const std::uint64_t escaped = (fromEven & ~runs & ~EVEN_BITS) | (fromOdd & ~runs & EVEN_BITS) | carry;
    carry = oddOut ? 1 : 0;
    return escaped;
}

// Whether the characters at the set bits of `at` (each one a byte from 0x80
// on that the rounds decode) are well-formed UTF-8, as the source decodes
// them. With `secondToo`, each is the first character of a name, and the
// character after it, which a seek's rounds decode too, is checked as well.
PULLJSON_VECTOR_TARGET bool decodable(const char* q, std::uint64_t at, const char* end, bool secondToo) {
    while (at != 0) {
        const char* p = q + firstBit(at);
        at &= at - 1;
        const int n = ByteWalker::characterLength(p, end);
        if (n == 0) return false;
        if (!secondToo) continue;
        const char* second = p + n;
        if (end != nullptr && second == end) return false;
        if (static_cast<unsigned char>(*second) >= 0x80 && ByteWalker::characterLength(second, end) == 0)
            return false;
    }
    return true;
}

// Where a pass's first block starts: at the byte after the current
// character, or, for a text that ends at its NUL, at the aligned block that
// holds it, the bytes before it masked off in `valid`. False where the
// current character is one the rounds must take first.
PULLJSON_VECTOR_TARGET inline bool firstBlock(const ByteWalker& w, const char*& q, std::uint64_t& valid) {
    const int c = w.ch();
    if (c == 0 || c == '"' || c == '{' || c == '}' || c == '[' || c == ']') return false;
    const char* const start = w.next();
    q = start;
    valid = ~0ULL;
    if (w.end() == nullptr) {
        q = start - (reinterpret_cast<std::uintptr_t>(start) & 63u);
        valid = ~0ULL << (start - q);
    }
    return true;
}

PULLJSON_VECTOR_TARGET bool passBlocksVector(ByteWalker& w, BlockPass& pass) {
    const char* const end = w.end();
    const char* q;
    std::uint64_t valid;
    if (!firstBlock(w, q, valid)) return false;
    bool inString = false;
    bool eventAtEnd = false;
    std::uint64_t escapeCarry = 0;
    bool escapedAtEnd = false;
    bool backslashAtEnd = false;
    long long depth = pass.depth;
    long long braces = 0;
    long long brackets = 0;
    bool closed = false;
    const bool seeking = pass.candidate >= 0;
    const char* firstEvent = nullptr;
    const char* lastEvent = nullptr;
    const char* lastClose = nullptr;
    const char* openQuote = nullptr;  // of the string open at the end, or the candidate stopped at
    bool stopped = false;
    for (;;) {
        if (end != nullptr && end - q < 64) break;
        const BlockMasks m = blockMasks(q, end == nullptr, pass.candidate);
        if ((m.nul & valid) != 0) break;
        const std::uint64_t backslash = m.backslash & valid;
        std::uint64_t carry = escapeCarry;
        const std::uint64_t escaped = (backslash | carry) != 0 ? escapedBytes(backslash, carry) : 0;
        std::uint64_t quotes = m.quote & valid & ~escaped;
        const std::uint64_t in = prefixParity(quotes) ^ (inString ? ~0ULL : 0);
        std::uint64_t part = valid;
        const std::uint64_t opening = quotes & in;
        const char* candidateQuote = nullptr;
        if (seeking) {
            // A name that may be the wanted one is the rounds' to compare:
            // the block is taken up to its opening quote. So is a name that
            // starts with an escape (it may spell the wanted character), and
            // one whose first two characters, which a seek decodes, do not
            // both lie in this block.
            const std::uint64_t stops =
                (((m.candidate | m.backslash) >> 1) & opening) | (opening & (3ULL << 62));
            if (stops != 0) {
                const int at = firstBit(stops);
                part &= (1ULL << at) - 1;
                quotes &= part;
                candidateQuote = q + at;
            }
        }
        // Outside a string a backslash is a plain byte to the rounds, so
        // the escapes (and the strings found with them) hold only while
        // every backslash lies inside one.
        if ((backslash & part & ~in) != 0) break;
        const std::uint64_t outside = part & ~in;
        const std::uint64_t opens = m.opens & outside;
        const std::uint64_t closes = m.closes & outside;
        const std::uint64_t events = quotes | opens | closes;
        const std::uint64_t high = m.high & part;
        if (high != 0) {
            // A byte from 0x80 on outside a string is no JSON; the rounds
            // may decode it (after the whitespace that follows a bracket,
            // say) and find it is not UTF-8, so they are the ones to pass
            // it. An escaped one is left to them too (no JSON either).
            if ((high & (outside | escaped)) != 0) break;
            // The characters the rounds decode inside strings: the first of
            // each string (the second of a name in a seek) and the one after
            // each escape, a run of escaped backslashes included. Where one
            // is not ASCII it must decode as the source decodes it, or the
            // rounds, which would stop on it, take the block.
            const std::uint64_t afterRun = ((backslash << 1) | (backslashAtEnd ? 1u : 0u)) & ~backslash;
            std::uint64_t decoded =
                (events << 1) | (escaped << 1) | afterRun | (eventAtEnd || escapedAtEnd ? 1u : 0u);
            if (seeking) decoded |= (opening << 2) & ~(m.high << 1);
            const std::uint64_t wide = high & decoded;
            const std::uint64_t firsts = seeking ? wide & (opening << 1) : 0;
            if (!decodable(q, wide & ~firsts, end, false) || !decodable(q, firsts, end, true)) break;
        }
        const int closeCount = count(closes);
        if (pass.limited && depth <= closeCount) break;
        const int braceOpens = count(opens & m.bit5);
        const int braceCloses = count(closes & m.bit5);
        depth += count(opens) - closeCount;
        braces += braceOpens - braceCloses;
        brackets += (count(opens) - braceOpens) - (closeCount - braceCloses);
        if ((quotes & ~in) != 0) closed = true;  // a closing quote
        if (events != 0) {
            if (firstEvent == nullptr) firstEvent = q + firstBit(events);
            lastEvent = q + lastBit(events);
            lastClose = closes != 0 && lastBit(closes) == lastBit(events) ? lastEvent : nullptr;
        }
        if (candidateQuote != nullptr) {
            openQuote = candidateQuote;
            stopped = true;
            break;
        }
        const bool endsInString = (in >> 63) != 0;
        if (endsInString && quotes != 0) openQuote = q + lastBit(quotes);
        inString = endsInString;
        eventAtEnd = (events >> 63) != 0;
        escapeCarry = carry;
        escapedAtEnd = (escaped >> 63) != 0;
        backslashAtEnd = (backslash >> 63) != 0;
        q += 64;
        valid = ~0ULL;
    }
    ByteWalker moved = w;
    if (stopped || inString) {
        // The rounds go on from that string's opening quote.
        // (A string can only be open after a block with a quote.)
        if (openQuote == nullptr) return false;
        moved.foundAt(openQuote, firstEvent != nullptr && firstEvent < openQuote);
    } else {
        if (lastEvent == nullptr) return false;
        moved.foundAt(lastEvent, true);
        if (!moved.advance()) return false;
        if (lastClose != nullptr && pass.whiteSpaceAfterClose && !moved.passWhiteSpace()) return false;
    }
    if (moved.next() == w.next()) return false;  // nothing taken
    w = moved;
    pass.depth = depth;
    pass.objects += braces;
    pass.arrays += brackets;
    if (closed) pass.passedString = true;
    return true;
}

PULLJSON_VECTOR_TARGET bool passMemberBlocksVector(ByteWalker& w, MemberBlocks& pass) {
    const char* const end = w.end();
    const char* q;
    std::uint64_t valid;
    if (!firstBlock(w, q, valid)) return false;
    unsigned long long levels = pass.levels;
    std::uint64_t kinds = pass.kinds;
    long long objects = 0;
    long long arrays = 0;
    bool inString = false;
    bool decodeFirst = false;  // the block's first byte is one the rounds decode
    bool backslashAtEnd = false;
    std::uint64_t escapeCarry = 0;
    const char* lastEvent = nullptr;
    const char* openQuote = nullptr;  // of the string open at the end
    const char* stop = nullptr;
    for (;;) {
        if (end != nullptr && end - q < 64) break;
        const BlockMasks m = blockMasks(q, end == nullptr, -1);
        if ((m.nul & valid) != 0) break;
        const std::uint64_t backslash = m.backslash & valid;
        std::uint64_t carry = escapeCarry;
        const std::uint64_t escaped = (backslash | carry) != 0 ? escapedBytes(backslash, carry) : 0;
        const std::uint64_t quotes = m.quote & valid & ~escaped;
        const std::uint64_t in = prefixParity(quotes) ^ (inString ? ~0ULL : 0);
        const std::uint64_t outside = valid & ~in;
        if ((backslash & outside) != 0) break;
        const std::uint64_t opens = m.opens & outside;
        const std::uint64_t closes = m.closes & outside;
        const std::uint64_t events = quotes | opens | closes;
        const std::uint64_t high = m.high & valid;
        if (high != 0) {
            // Decoded: the character after each quote or bracket, after
            // each run of backslashes (the escaped one, or the one after a
            // run of pairs) and after each escaped character.
            const std::uint64_t afterRun = ((backslash << 1) | (backslashAtEnd ? 1u : 0u)) & ~backslash;
            const std::uint64_t decoded = (events << 1) | (escaped << 1) | afterRun | (decodeFirst ? 1u : 0u);
            if ((high & (outside | escaped | decoded)) != 0) break;
        }
        // The brackets and opening quotes in order: the level is known at
        // each of them.
        const std::uint64_t opening = quotes & in;
        for (std::uint64_t x = opens | closes | opening; x != 0; x &= x - 1) {
            const int bit = firstBit(x);
            const char* at = q + bit;
            const std::uint64_t one = 1ULL << bit;
            if ((opening & one) != 0) {
                if (levels == 1 && (bit == 63 || (pass.firstBytes[static_cast<unsigned char>(at[1]) >> 6] >>
                                                      (static_cast<unsigned char>(at[1]) & 63) &
                                                  1U) != 0)) {
                    stop = at;
                    break;
                }
                continue;
            }
            const bool brace = (m.bit5 & one) != 0;
            if ((opens & one) != 0) {
                const unsigned long long level = levels - 1;
                if (level < 64) kinds = brace ? kinds | (1ULL << level) : kinds & ~(1ULL << level);
                ++levels;
                ++(brace ? objects : arrays);
                continue;
            }
            const unsigned long long level = levels - 2;
            if (levels == 1 || (level < 64 && ((kinds >> level & 1U) != 0) != brace)) {
                stop = at;
                break;
            }
            --levels;
            --(brace ? objects : arrays);
        }
        if (stop != nullptr) break;
        if (events != 0) lastEvent = q + lastBit(events);
        inString = (in >> 63) != 0;
        if (inString && opening != 0) openQuote = q + lastBit(opening);
        decodeFirst = ((events | escaped) >> 63) != 0;
        backslashAtEnd = (backslash >> 63) != 0;
        escapeCarry = carry;
        q += 64;
        valid = ~0ULL;
    }
    ByteWalker moved = w;
    if (stop != nullptr) {
        moved.foundAt(stop, true);
    } else if (inString) {
        if (openQuote == nullptr) return false;
        moved.foundAt(openQuote, true);
    } else {
        if (lastEvent == nullptr) return false;
        moved.foundAt(lastEvent, true);
        if (!moved.advance()) return false;
    }
    if (moved.next() == w.next()) return false;  // nothing taken
    w = moved;
    pass.levels = levels;
    pass.kinds = kinds;
    pass.objects += objects;
    pass.arrays += arrays;
    return true;
}

// PULLJSON_NO_BLOCK_PASS in the environment turns the block passes off, so
// that the path machines without AVX2 take can be tested on one that has it.
bool vectorsAvailable() {
    static const bool available = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") &&
                                  __builtin_cpu_supports("bmi") &&
                                  std::getenv("PULLJSON_NO_BLOCK_PASS") == nullptr;
    return available;
}

}  // namespace

bool passBlocks(ByteWalker& w, BlockPass& pass) {
    if (pass.retryFrom != nullptr && w.next() < pass.retryFrom) return false;
    if (vectorsAvailable() && passBlocksVector(w, pass)) return true;
    pass.retryFrom = w.next() + 64;
    return false;
}

bool passMemberBlocks(ByteWalker& w, MemberBlocks& pass) {
    if (pass.retryFrom != nullptr && w.next() < pass.retryFrom) return false;
    if (vectorsAvailable() && passMemberBlocksVector(w, pass)) return true;
    pass.retryFrom = w.next() + 64;
    return false;
}

#else

bool passBlocks(ByteWalker&, BlockPass&) { return false; }

bool passMemberBlocks(ByteWalker&, MemberBlocks&) { return false; }

#endif

}  // namespace detail
}  // namespace json
