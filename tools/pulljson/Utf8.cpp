#include "Utf8.h"

namespace tool {

std::size_t utf8SequenceLength(const unsigned char* bytes, std::size_t length, bool& valid) {
    valid = false;
    const unsigned char lead = bytes[0];
    if (lead < 0x80) {
        valid = true;
        return 1;
    }
    // The second byte's range carries every rule that is not a plain
    // continuation: it excludes overlongs (E0, F0), surrogates (ED) and
    // code points above U+10FFFF (F4).
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    std::size_t needed;
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 1;  // a continuation byte, C0/C1 (always overlong) or F5..FF
    }
    std::size_t count = 1;
    for (; count < needed; ++count) {
        if (count >= length) return count;  // cut short by the end of the text
        const unsigned char b = bytes[count];
        if (b < low || b > high) return count;
        low = 0x80;
        high = 0xBF;
    }
    valid = true;
    return count;
}

}  // namespace tool
