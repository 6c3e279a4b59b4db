// The digits of a number: how each one moves the lexer's decimal on, and
// runs of them taken straight from the bytes a source holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ByteRuns.h"
#include "InPlaceToken.h"
#include "NumberValue.h"
#include "StepInline.h"
#include "json/JsonLexState.h"
#include "lex/LexSource.h"

namespace json {
namespace detail {

// Below this the significand takes one more digit and stays within 19.
constexpr unsigned long long SIGNIFICAND_ROOM = 1000000000000000000ULL;
constexpr unsigned long long EXPONENT_LIMIT = 0xFFFFFFFFULL;

// Integer and fraction digits go into the significand while it has room;
// past the 19th significant digit an integer digit still moves the scale
// (it multiplies the value by ten), and any dropped digit other than zero
// marks the decimal as truncated. Leading zeros of a fraction leave the
// significand at zero and only move the scale.
inline void addIntegerDigit(JsonLexState& s, unsigned digit) {
    if (s.significand < SIGNIFICAND_ROOM) {
        s.significand = s.significand * 10 + digit;
    } else {
        ++s.scale;
        if (digit != 0) s.truncated = 1;
    }
}

inline void addFractionDigit(JsonLexState& s, unsigned digit) {
    if (s.significand < SIGNIFICAND_ROOM) {
        s.significand = s.significand * 10 + digit;
        --s.scale;
    } else if (digit != 0) {
        s.truncated = 1;
    }
}

// Exponents beyond the 32-bit range are all alike: no double is that far.
inline unsigned nextExponent(unsigned exponent, unsigned digit) {
    const unsigned long long e = exponent * 10ULL + digit;
    return e > EXPONENT_LIMIT ? static_cast<unsigned>(EXPONENT_LIMIT) : static_cast<unsigned>(e);
}

inline void addExponentDigit(JsonLexState& s, unsigned digit) {
    s.exponent = nextExponent(s.exponent, digit);
}

// How lexNumber meets a character.
enum class NumberMove {
    TAKE,    // the number's: captured, the state moved on
    END,     // the number ends before it (its status set)
    REJECT,  // it has no place there
};

// lexNumber's state at a number's first character: every field cleared.
inline void startNumber(JsonLexState& s) {
    s.status = JSON_LEX_NONE;
    s.negative = 0;
    s.overflow = 0;
    s.notation = JSON_NOTATION_PLAIN;
    s.truncated = 0;
    s.exponent = 0;
    s.scale = 0;
    s.significand = 0;
    s.real = 0.0;
    s.integer = 0;
}

// The grammar of a number, one character `c` (-1 at end of input) at a
// time from the state `s`: TAKE with `next` the step after it, END (the
// status written) or REJECT. A "-" after the exponent's letter marks the
// notation before it is taken, so that it stays marked where the capture
// buffer refuses the sign. Steps: 1 after a minus, 2 after a leading zero,
// 8 in integer digits, 3 after the point, 4 in fraction digits, 5 after the
// exponent's letter, 6 after its sign, 7 in its digits.
inline NumberMove numberMove(JsonLexState& s, int c, unsigned& next) {
    const auto digit = static_cast<unsigned>(c - '0');
    switch (s.step) {
        case 0:
            if (c == '-') {
                next = 1;
                return NumberMove::TAKE;
            }
            [[fallthrough]];
        case 1:
            if (digit > 9) return NumberMove::REJECT;
            next = c == '0' ? 2 : 8;
            return NumberMove::TAKE;
        case 2:
        case 8:
            next = s.step == 8 && digit <= 9 ? 8 : c == 'e' || c == 'E' ? 5 : c == '.' ? 3 : 0;
            if (next != 0) return NumberMove::TAKE;
            s.status = JSON_LEX_INTEGER;
            return NumberMove::END;
        case 3:
        case 4:
            next = digit <= 9 ? 4 : s.step == 4 && (c == 'e' || c == 'E') ? 5 : 0;
            if (next != 0) return NumberMove::TAKE;
            if (s.step == 3) return NumberMove::REJECT;
            s.status = JSON_LEX_REAL;
            return NumberMove::END;
        case 5:
            if (c == '+' || c == '-') {
                if (c == '-') s.notation = JSON_NOTATION_NEGATIVE_EXPONENT;
                next = 6;
                return NumberMove::TAKE;
            }
            [[fallthrough]];
        case 6:
        case 7:
            if (digit <= 9) {
                next = 7;
                return NumberMove::TAKE;
            }
            if (s.step != 7) return NumberMove::REJECT;
            s.status = JSON_LEX_REAL;
            return NumberMove::END;
        default: return NumberMove::REJECT;
    }
}

// What the character `c`, taken into step `next`, adds to the number (the
// step itself is the caller's to write).
inline void takeNumberCharacter(JsonLexState& s, int c, unsigned next) {
    const auto digit = static_cast<unsigned>(c - '0');
    switch (next) {
        case 1: s.negative = 1; break;
        case 3: s.notation = JSON_NOTATION_FRACTION; break;
        case 4: addFractionDigit(s, digit); break;
        case 5: s.notation = JSON_NOTATION_EXPONENT; break;
        case 7: addExponentDigit(s, digit); break;
        case 8: addIntegerDigit(s, digit); break;
        default: break;
    }
}

// Whether the byte at `p` is one the source still holds.
inline bool held(const char* p, const char* end) { return end != nullptr ? p != end : *p != '\0'; }

// PERF NOTE: lexNumber's digit steps (integer, fraction and exponent
// digits after the first of each), in a loop over the bytes the source
// holds: each digit is captured (more than three bytes free), the next
// ASCII byte becomes the current character, and the decimal moves on as
// lexNumber moves it. It stops where lexNumber must take the next step
// itself (another character, a full buffer, the end of those bytes, a
// byte that starts a longer character).
inline void passDigits(lex::LexSource& s, JsonLexState& st) {
    const char** cursor;
    const char* end;
    char* bytes;
    unsigned long long* length;
    const unsigned step = st.step;
    if ((step != 8 && step != 4 && step != 7) || s.state != lex::LEX_STATE_OK || !s.inputBytes(cursor, end) ||
        !s.captureInPlace(bytes, length))
        return;
    const char* const first = *cursor;
    const char* p = first;
    unsigned long long size = *length;
    const unsigned long long capacity = size + s.captureRoom();
    int c = s.ch;
    while (c >= '0' && c <= '9' && capacity - size > 3 && held(p, end)) {
        const auto next = static_cast<unsigned char>(*p);
        if (next >= 0x80) break;
        bytes[size++] = static_cast<char>(c);
        ++p;
        takeNumberCharacter(st, c, step);  // a digit leaves the step as it is
        c = next;
    }
    if (p == first) return;
    bytes[size] = '\0';
    *length = size;
    *cursor = p;
    s.position += static_cast<unsigned long long>(p - first);
    s.ch = c;
}

// The value of eight digit values (0 to 9) in the bytes of `x`, the lowest
// byte the most significant digit.
inline std::uint64_t eightDigitValues(std::uint64_t x) {
    x = x * 10 + (x >> 8);  // pairs
    x = (((x & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
         (((x >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
        32;
    return x;
}

// The value of eight ASCII digits, the first the most significant.
inline std::uint64_t eightDigits(const char* p) {
    std::uint64_t x;
    std::memcpy(&x, p, 8);
    return eightDigitValues(x - 0x3030303030303030ULL);
}

// The value of four ASCII digits.
inline std::uint32_t fourDigits(const char* p) {
    std::uint32_t x;
    std::memcpy(&x, p, 4);
    x -= 0x30303030U;
    x = x * 10 + (x >> 8);  // pairs
    return ((x & 0x000000FFU) * 100) + ((x >> 16) & 0x000000FFU);
}

// How a number's bytes are looked at past its digit runs: `at` gives 0
// where the source holds no more (a NUL-terminated text ends at its NUL,
// other bytes at `end`); no byte of a number is 0.
// `holds<N>` says whether the N bytes from `p` may be loaded at once: a
// text's may where they stay inside p's page (see loadEight).
struct TerminatedBytes {
    static unsigned at(const char* p, const char*) { return static_cast<unsigned char>(*p); }
    template <unsigned N>
    static bool holds(const char* p, const char*) {
        return withinPage<N>(p);
    }
};
struct BoundedBytes {
    static unsigned at(const char* p, const char* end) {
        return p != end ? static_cast<unsigned char>(*p) : 0;
    }
    template <unsigned N>
    static bool holds(const char* p, const char* end) {
        return end - p >= static_cast<std::ptrdiff_t>(N);
    }
};

// The eight bytes from `p`, the first in the lowest. Those of a text past
// its NUL are outside it as far as AddressSanitizer knows, hence the
// exemption; they are never taken for digits.
__attribute__((no_sanitize_address)) inline std::uint64_t loadEight(const char* p) {
    std::uint64_t x;
    std::memcpy(&x, p, 8);
    return x;
}

// The end of the run of digits from `p`, never past `end` (null: a text
// that ends at its NUL).
inline const char* digitsEnd(const char* p, const char* end) { return p + runLength<DigitBytes>(p, end); }

// digitsEnd; PERF NOTE: a run of no digit or one (the commonest integer
// parts after the first digit, and the shortest exponents) without the
// vector search.
template <class Bytes>
inline const char* digitRunEnd(const char* p, const char* end) {
    if (Bytes::at(p, end) - '0' > 9) return p;
    if (Bytes::at(p + 1, end) - '0' > 9) return p + 1;
    return digitsEnd(p + 2, end);
}

// The decimal of a number being lexed in place: digits go in while fewer
// than 19 significant ones are held, as addIntegerDigit and
// addFractionDigit take them one by one.
struct InPlaceDecimal {
    unsigned long long significand = 0;
    long long scale = 0;
    unsigned held = 0;  // significant digits in the significand
    unsigned char truncated = 0;

    // The digits [p, q); `fraction` moves the scale down for each digit
    // taken, while an integer digit past the 19th moves it up. A fraction's
    // zeros before its first significant digit are the caller's to pass.
    void add(const char* p, const char* q, bool fraction) {
        const auto n = static_cast<unsigned>(q - p);
        const unsigned take = n < JSON_SIGNIFICAND_DIGITS - held ? n : JSON_SIGNIFICAND_DIGITS - held;
        const char* const stop = p + take;
        unsigned long long w = significand;
        if (stop - p >= 8) {
            w = w * 100000000ULL + eightDigits(p);
            p += 8;
        }
        if (stop - p >= 8) {
            w = w * 100000000ULL + eightDigits(p);
            p += 8;
        }
        if (stop - p >= 4) {
            w = w * 10000ULL + fourDigits(p);
            p += 4;
        }
        // The last three digits at most, without a loop.
        const auto digit = [&](std::ptrdiff_t i) { return static_cast<unsigned long long>(p[i] - '0'); };
        switch (stop - p) {
            case 3: w = w * 1000 + digit(0) * 100 + digit(1) * 10 + digit(2); break;
            case 2: w = w * 100 + digit(0) * 10 + digit(1); break;
            case 1: w = w * 10 + digit(0); break;
            default: break;
        }
        p = stop;
        significand = w;
        held += take;
        if (fraction) {
            scale -= take;
        } else {
            scale += n - take;
        }
        for (; p != q; ++p)
            truncated |= *p != '0';
    }
};

// The digits' stop bytes among the eight in `a` (their bytes less '0'):
// the high bit of each byte that is no digit. Bytes from the first one that
// is no digit on may be garbled by borrows and carries, which only run
// toward later bytes.
inline std::uint64_t digitStops(std::uint64_t a) {
    return (a | (a + 0x7676767676767676ULL)) & 0x8080808080808080ULL;
}

#if defined(__SSE2__)
// The sixteen bytes from `p` less '0' each, exempt as loadEight is.
__attribute__((no_sanitize_address)) inline __m128i loadSixteen(const char* p) {
    return _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi8('0'));
}

// The length of the run of digit values (0 to 9) that starts `v`: 0 to 16.
inline unsigned leadingDigitCount(__m128i v) {
    const __m128i over = _mm_subs_epu8(v, _mm_set1_epi8(9));  // 0 for a digit
    const auto digits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(over, _mm_setzero_si128())));
    return static_cast<unsigned>(__builtin_ctz(~digits));
}

// The inverse of an odd number modulo 2^64 (Newton's iteration, each step
// doubling the bits that are right; an odd number is its own inverse
// modulo 8).
constexpr std::uint64_t inverseModulo64(std::uint64_t a) {
    std::uint64_t x = a;
    for (int i = 0; i < 5; ++i)
        x *= 2 - a * x;
    return x;
}

struct InversePowersOfFive {
    std::uint64_t at[16];
    constexpr InversePowersOfFive() : at{} {
        std::uint64_t power = 1;
        for (auto& inverse : at) {
            inverse = inverseModulo64(power);
            power *= 5;
        }
    }
};

// The value of the first `n` (1 to 16) digit values in `v`.
// PERF NOTE: the digits after them cleared, all sixteen are valued in the
// vector (pairs, fours, eights) to the run's value times 10^(16 - n), which
// is then divided exactly: by 2^(16 - n) with a shift, by 5^(16 - n) with
// a multiplication by its inverse modulo 2^64.
PULLJSON_STEP_INLINE std::uint64_t leadingDigitsValue(__m128i v, unsigned n) {
    alignas(16) static constexpr unsigned char keep[32] = {
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    static constexpr InversePowersOfFive inverses{};
    v = _mm_and_si128(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(keep + 16 - n)));
    // Each 16-bit lane holds two digits, the first in its low byte.
    const __m128i pairs = _mm_add_epi16(
        _mm_mullo_epi16(_mm_and_si128(v, _mm_set1_epi16(0xFF)), _mm_set1_epi16(10)), _mm_srli_epi16(v, 8));
    const __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00010064));  // 100, 1
    const __m128i eights =
        _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_set1_epi32(0x00012710));  // 10000, 1
    const auto both = static_cast<std::uint64_t>(_mm_cvtsi128_si64(eights));
    const std::uint64_t scaled = (both & 0xFFFFFFFFu) * 100000000ULL + (both >> 32);
    const unsigned zeros = 16 - n;
    return (scaled >> zeros) * inverses.at[zeros];
}
#endif

// The digits from `p` added to `d` as InPlaceDecimal::add adds them (the
// same decimal), an integer part's after its first digit, a fraction's
// after the point; their end returned (`p` where there is none).
// PERF NOTE: sixteen bytes in one go where they are held (in the vector),
// what is left eight bytes at a time; in both while the significand has
// room for all of the digits. A fraction's zeros before its first
// significant digit are the caller's to pass: they only move the scale.
template <class Bytes, bool Fraction>
PULLJSON_STEP_INLINE const char* takeDigitRun(const char* p, const char* end, InPlaceDecimal& d) {
#if defined(__SSE2__)
    if (Bytes::template holds<16>(p, end)) {
        const __m128i v = loadSixteen(p);
        const unsigned n = leadingDigitCount(v);
        if (n == 0) return p;
        if (d.held + n <= static_cast<unsigned>(JSON_SIGNIFICAND_DIGITS)) {
            d.significand = d.significand * POWERS_OF_TEN[n] + leadingDigitsValue(v, n);
            d.held += n;
            if (Fraction) d.scale -= static_cast<long long>(n);
            p += n;
            // Sixteen digits and maybe more: the rest as below.
            if (n < 16) return p;
        }
    }
#endif
    while (Bytes::template holds<8>(p, end)) {
        const std::uint64_t a = loadEight(p) - 0x3030303030303030ULL;
        const std::uint64_t stops = digitStops(a);
        const unsigned n = stops == 0 ? 8 : static_cast<unsigned>(__builtin_ctzll(stops)) / 8;
        if (n == 0) return p;
        if (d.held + n > static_cast<unsigned>(JSON_SIGNIFICAND_DIGITS)) break;
        const std::uint64_t digits = n == 8 ? a : a & ((1ULL << (8 * n)) - 1);
        d.significand = d.significand * POWERS_OF_TEN[n] + eightDigitValues(digits << (64 - 8 * n));
        d.held += n;
        if (Fraction) d.scale -= n;
        p += n;
        if (n < 8) return p;
    }
    const char* const q = digitsEnd(p, end);
    d.add(p, q, Fraction);
    return q;
}

// A number as scanNumber finds it, before it goes into the lexer's state.
struct ScannedNumber {
    InPlaceDecimal decimal;
    unsigned exponent = 0;
    unsigned char notation = JSON_NOTATION_PLAIN;
    unsigned char step = 8;  // the lexer's step at the number's end
    bool negative = false;

    // The lexer's state as lexNumber leaves it once the number has ended.
    void writeTo(JsonLexState& st) const {
        // PERF NOTE: the bit fields put together in a register and stored
        // as their byte at once: merged into the byte in memory one by one
        // they were read back right after being stored, which stalls.
        JsonLexState head{};
        head.step = step & 0x0F;
        head.status = notation == JSON_NOTATION_PLAIN ? JSON_LEX_INTEGER : JSON_LEX_REAL;
        head.negative = negative;
        static_assert(offsetof(JsonLexState, notation) == 1, "the bit fields fill the first byte");
        std::memcpy(&st, &head, 1);
        st.notation = notation;
        st.truncated = decimal.truncated;
        st.exponent = exponent;
        st.scale = decimal.scale;
        st.significand = decimal.significand;
    }
};

// The number whose first character is `lead` and whose other bytes start
// at `p`, up to `end` (null: a text that ends at its NUL), into `n`: the
// byte after it, or null where the grammar refuses what is there. That
// byte is not judged: it may be one the source does not hold (0 by
// `Bytes::at`).
template <class Bytes>
PULLJSON_STEP_INLINE const char* scanNumber(unsigned lead, const char* p, const char* end, ScannedNumber& n) {
    InPlaceDecimal& d = n.decimal;
    n.negative = lead == '-';
    // The integer part: a lone zero, or a digit other than zero and a run.
    if (n.negative) lead = Bytes::at(p++, end);
    if (lead == '0') {
        n.step = 2;
    } else if (lead - '1' <= 8) {
        // PERF NOTE: up to two digits after the first (the integer parts
        // of coordinates, of most counts and sizes) without the run's
        // loads.
        const unsigned second = Bytes::at(p, end) - '0';
        d.significand = lead - '0';
        d.held = 1;
        if (second <= 9) {
            const unsigned third = Bytes::at(p + 1, end) - '0';
            if (third > 9) {
                d.significand = d.significand * 10 + second;
                d.held = 2;
                ++p;
            } else if (Bytes::at(p + 2, end) - '0' > 9) {
                d.significand = d.significand * 100 + second * 10ULL + third;
                d.held = 3;
                p += 2;
            } else {
                p = takeDigitRun<Bytes, false>(p, end, d);
            }
        }
    } else {
        return nullptr;
    }
    unsigned c = Bytes::at(p, end);
    if (c == '.') {
        const char* q = ++p;
        // PERF NOTE: after a zero integer part, the zeros before the first
        // significant digit only move the scale; the digits from there on
        // are taken as any others.
        if (d.held == 0) {
            while (Bytes::at(q, end) == '0') {
                ++q;
                --d.scale;
            }
        }
        q = takeDigitRun<Bytes, true>(q, end, d);
        if (q == p) return nullptr;
        p = q;
        n.notation = JSON_NOTATION_FRACTION;
        n.step = 4;
        c = Bytes::at(p, end);
    }
    if ((c | 0x20) == 'e') {
        n.notation = JSON_NOTATION_EXPONENT;
        c = Bytes::at(++p, end);
        if (c == '-' || c == '+') {
            if (c == '-') n.notation = JSON_NOTATION_NEGATIVE_EXPONENT;
            ++p;
        }
        const char* const q = digitRunEnd<Bytes>(p, end);
        if (q == p) return nullptr;
        unsigned exponent = 0;
        for (; p != q; ++p)
            exponent = nextExponent(exponent, static_cast<unsigned>(*p - '0'));
        n.exponent = exponent;
        n.step = 7;
    }
    return p;
}

template <class Bytes>
bool lexNumberBytes(lex::LexSource& s, JsonLexState& st, const InPlaceToken& token, bool delimited) {
    // The current character is the number's first; the rest follow it.
    const char* const first = token.first();
    ScannedNumber n;
    const char* const p = scanNumber<Bytes>(static_cast<unsigned>(s.ch), first, token.end, n);
    if (p == nullptr) return false;
    // The byte at p ends the number and becomes the current character: it
    // must be one the source holds (not the end of the bytes, not the NUL
    // that ends a text) and a whole character.
    const unsigned c = Bytes::at(p, token.end);
    if (c == 0 || c >= 0x80 || (delimited && !endsScalar(c))) return false;
    const auto tail = static_cast<unsigned long long>(p - first);
    if (!InPlaceToken::fits(s, tail)) return false;
    token.take(s, tail);
    n.writeTo(st);
    return true;
}

// PERF NOTE: a whole number lexed in place, where the source holds all of
// it and the character after it, and the capture buffer has room for all
// of it. The result is what lexNumber's steps would leave, from the first
// character to the one that ends the number: the text captured, the
// decimal and `status` set, the source on that character. Anything else (a
// number the grammar rejects, one cut by the end of the bytes held or by
// the buffer's end, a non-ASCII character after it) returns false with
// nothing changed, and lexNumber takes it a character at a time. With
// `delimited`, so is a number not followed by whitespace, a comma or a
// closing bracket (a leading zero before a digit, say).
inline bool lexNumberInPlace(lex::LexSource& s, JsonLexState& st, const InPlaceToken& token, bool delimited) {
    return token.end == nullptr ? lexNumberBytes<TerminatedBytes>(s, st, token, delimited)
                                : lexNumberBytes<BoundedBytes>(s, st, token, delimited);
}
inline bool lexNumberInPlace(lex::LexSource& s, JsonLexState& st, bool delimited = false) {
    InPlaceToken token;
    return token.open(s) && lexNumberInPlace(s, st, token, delimited);
}

}  // namespace detail
}  // namespace json
