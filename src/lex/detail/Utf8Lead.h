// How the sources decode a character from its first byte.
#pragma once

namespace lex {
namespace detail {

// For a well-formed first byte from 0xC2 on: the number of continuation
// bytes that follow it, and the bits it gives the code point, shifted into
// place.
inline int leadBits(int lead, int& continuations) {
    if ((lead & 0xF8) == 0xF0) {
        continuations = 3;
        return (lead & 0x07) << 18;
    }
    if ((lead & 0xF0) == 0xE0) {
        continuations = 2;
        return (lead & 0x0F) << 12;
    }
    continuations = 1;
    return (lead & 0x1F) << 6;
}

// Whether `lead` (0x80 or more) starts a well-formed sequence, and the range
// its first continuation byte must lie in: the ranges that rule out
// overlong forms (E0, F0), surrogates (ED) and code points past U+10FFFF
// (F4). Every later continuation byte lies in 0x80..0xBF. Stray
// continuation bytes (0x80..0xBF), the overlong two-byte leads C0 and C1
// and F5..FF start nothing.
inline bool wellFormedLead(int lead, int& low, int& high) {
    low = 0x80;
    high = 0xBF;
    if (lead < 0xC2 || lead > 0xF4) return false;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
    return true;
}

}  // namespace detail
}  // namespace lex
