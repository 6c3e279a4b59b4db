// A strict UTF-8 check of its own, written apart from the library's decoder
// so that the two cannot share a mistake: the shortest form only, no
// encoded surrogates, nothing past U+10FFFF, every continuation byte in its
// place and none without a lead byte. The differential test holds it
// against Python's decoder.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

inline bool isWellFormedUtf8(const char* text, std::size_t size) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const auto* end = p + size;
    while (p < end) {
        const unsigned b = *p;
        if (b < 0x80) {
            ++p;
            continue;
        }
        unsigned length;
        std::uint32_t cp;
        std::uint32_t least;
        if ((b & 0xE0) == 0xC0) {
            length = 2, cp = b & 0x1F, least = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            length = 3, cp = b & 0x0F, least = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            length = 4, cp = b & 0x07, least = 0x10000;
        } else {
            return false;  // a continuation byte without a lead, or F8..FF
        }
        if (static_cast<std::size_t>(end - p) < length) return false;
        for (unsigned i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            cp = cp << 6 | (p[i] & 0x3F);
        }
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        p += length;
    }
    return true;
}

}  // namespace fuzz
