// How the sources decode a character from its first byte.
#pragma once

namespace lex {
namespace detail {

// For a first byte from 0x80 on: the number of continuation bytes that
// follow it, and the bits it gives the code point, shifted into place.
// 0x80..0xDF and 0xF8..0xFF are taken as two-byte leads.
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

}  // namespace detail
}  // namespace lex
