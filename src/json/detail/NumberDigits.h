// The digits of a number: how each one moves the lexer's decimal on, and
// runs of them taken straight from the bytes a source holds.
#pragma once

#include <cstring>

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
        const auto digit = static_cast<unsigned>(c - '0');
        if (step == 8) {
            addIntegerDigit(st, digit);
        } else if (step == 4) {
            addFractionDigit(st, digit);
        } else {
            addExponentDigit(st, digit);
        }
        c = next;
    }
    if (p == first) return;
    bytes[size] = '\0';
    *length = size;
    *cursor = p;
    s.position += static_cast<unsigned long long>(p - first);
    s.ch = c;
}

// PERF NOTE: a whole number lexed in place, where the source holds all of
// it and the character after it, and the capture buffer has room for all
// of it. The result is what lexNumber's steps would leave, from the first
// character to the one that ends the number: the text captured, the
// decimal and `status` set, the source on that character. Anything else (a
// number the grammar rejects, one cut by the end of the bytes held or by
// the buffer's end, a non-ASCII character after it) returns false with
// nothing changed, and lexNumber takes it a character at a time.
inline bool lexNumberInPlace(lex::LexSource& s, JsonLexState& st) {
    const char** cursor;
    const char* end;
    char* bytes;
    unsigned long long* length;
    if (s.state != lex::LEX_STATE_OK || !s.inputBytes(cursor, end) || !s.captureInPlace(bytes, length))
        return false;
    // The current character is the number's first; the rest follow it.
    const char* const first = *cursor;
    const char* p = first;
    const bool negative = s.ch == '-';
    unsigned c = static_cast<unsigned>(s.ch);
    auto advance = [&]() {
        if (!held(p, end)) return false;
        c = static_cast<unsigned char>(*p++);
        return true;
    };
    if (negative && !advance()) return false;
    unsigned long long significand = 0;
    long long scale = 0;
    unsigned exponent = 0;
    unsigned char truncated = 0;
    unsigned char notation = JSON_NOTATION_PLAIN;
    unsigned step;
    if (c == '0') {
        if (!advance()) return false;
        step = 2;
    } else if (c - '1' <= 8) {
        significand = c - '0';
        for (;;) {
            if (!advance()) return false;
            if (c - '0' > 9) break;
            if (significand < SIGNIFICAND_ROOM) {
                significand = significand * 10 + (c - '0');
            } else {
                ++scale;
                truncated |= c != '0';
            }
        }
        step = 8;
    } else {
        return false;
    }
    if (c == '.') {
        if (!advance() || c - '0' > 9) return false;
        do {
            if (significand < SIGNIFICAND_ROOM) {
                significand = significand * 10 + (c - '0');
                --scale;
            } else {
                truncated |= c != '0';
            }
            if (!advance()) return false;
        } while (c - '0' <= 9);
        notation = JSON_NOTATION_FRACTION;
        step = 4;
    }
    if ((c | 0x20) == 'e') {
        notation = JSON_NOTATION_EXPONENT;
        if (!advance()) return false;
        if (c == '-' || c == '+') {
            if (c == '-') notation = JSON_NOTATION_NEGATIVE_EXPONENT;
            if (!advance()) return false;
        }
        if (c - '0' > 9) return false;
        do {
            exponent = nextExponent(exponent, c - '0');
            if (!advance()) return false;
        } while (c - '0' <= 9);
        step = 7;
    }
    // `c` ends the number and is at p - 1; it becomes the current
    // character, which must be a whole one.
    if (c == 0 || c >= 0x80) return false;
    const auto tail = static_cast<unsigned long long>(p - 1 - first);
    // capture() takes a character only while four bytes are free.
    if (tail + 4 > s.captureRoom()) return false;
    unsigned long long size = *length;
    bytes[size] = static_cast<char>(s.ch);
    std::memcpy(bytes + size + 1, first, tail);
    size += tail + 1;
    bytes[size] = '\0';
    *length = size;
    *cursor = p;
    s.position += tail + 1;
    s.ch = static_cast<int>(c);
    st.step = step & 0x0F;
    st.status = notation == JSON_NOTATION_PLAIN ? JSON_LEX_INTEGER : JSON_LEX_REAL;
    st.negative = negative;
    st.overflow = 0;
    st.notation = notation & 0x03;
    st.truncated = truncated;
    st.exponent = exponent;
    st.scale = scale;
    st.significand = significand;
    st.real = 0.0;
    st.integer = 0;
    return true;
}

}  // namespace detail
}  // namespace json
