// The integer digits of a number: how each one moves the lexer's values on,
// and a run of them taken straight from the bytes a source holds.
#pragma once

#include <cmath>

#include "json/JsonLexState.h"
#include "lex/LexSource.h"

namespace json {
namespace detail {

// Adds one integer digit to both parts; sets overflow when the exact
// integer leaves int64 (the integer part then keeps it modulo 2^64).
inline void addIntegerDigit(JsonLexState& s, int digit) {
    long long r;
    bool over = __builtin_mul_overflow(s.integer, 10LL, &r);
    unsigned long long wrapped = static_cast<unsigned long long>(s.integer) * 10ULL;
    if (s.negative) {
        over |= __builtin_sub_overflow(r, static_cast<long long>(digit), &r);
        wrapped -= static_cast<unsigned long long>(digit);
    } else {
        over |= __builtin_add_overflow(r, static_cast<long long>(digit), &r);
        wrapped += static_cast<unsigned long long>(digit);
    }
    if (over) s.overflow = 1;
    s.integer = static_cast<long long>(wrapped);
    const double d = digit;
    // The real part is a whole number here. Below 2^52 its tenfold is
    // exact and adding 0.5 keeps the fraction, so the floor is the tenfold
    // itself; only beyond that does rounding need the floor.
    const double scaled = 10.0 * s.real;
    const double rounded = std::fabs(scaled) < 4503599627370496.0 ? scaled : std::floor(scaled + 0.5);
    s.real = rounded + (s.negative ? -d : d);
}

// PERF NOTE: lexNumber's integer-digit step, in a loop over the bytes the
// source holds: each digit is captured (more than three bytes free), the
// next ASCII byte becomes the current character, and both parts move on as
// lexNumber moves them. It stops where lexNumber must take the next step
// itself (another character, a full buffer, the end of those bytes, a
// byte that starts a longer character).
inline void passIntegerDigits(lex::LexSource& s, JsonLexState& st) {
    const char** cursor;
    const char* end;
    char* bytes;
    unsigned long long* length;
    if (st.step != 8 || s.state != lex::LEX_STATE_OK || !s.inputBytes(cursor, end) ||
        !s.captureInPlace(bytes, length))
        return;
    const char* const first = *cursor;
    const char* p = first;
    unsigned long long size = *length;
    const unsigned long long capacity = size + s.captureRoom();
    int c = s.ch;
    while (c >= '0' && c <= '9' && capacity - size > 3 && (end != nullptr ? p != end : *p != '\0')) {
        const auto next = static_cast<unsigned char>(*p);
        if (next >= 0x80) break;
        bytes[size++] = static_cast<char>(c);
        ++p;
        addIntegerDigit(st, c - '0');
        c = next;
    }
    if (p == first) return;
    bytes[size] = '\0';
    *length = size;
    *cursor = p;
    s.position += static_cast<unsigned long long>(p - first);
    s.ch = c;
}

}  // namespace detail
}  // namespace json
