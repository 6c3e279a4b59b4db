// The value of a hex digit.
#pragma once

namespace json {
namespace detail {

// 0 to 15 for '0'-'9', 'a'-'f' and 'A'-'F'; -1 for any other character
// (code points beyond ASCII included).
constexpr int hexDigit(int c) {
    if (static_cast<unsigned>(c - '0') <= 9U) return c - '0';
    const unsigned lower = static_cast<unsigned>(c) | 0x20U;
    if (lower - 'a' <= 5U) return static_cast<int>(lower - 'a' + 10);
    return -1;
}

// hexDigit as a table, for loops over digits in memory: 0xFF for a byte
// that is no digit.
struct HexDigits {
    unsigned char value[256];
};

constexpr HexDigits hexDigitTable() {
    HexDigits t{};
    for (int c = 0; c < 256; ++c) {
        const int d = hexDigit(c);
        t.value[c] = static_cast<unsigned char>(d < 0 ? 0xFF : d);
    }
    return t;
}

// The four hex digits at `p`, or -1. The bytes are looked at in order and
// the first that is no digit ends it, so that a NUL ending a text stops it.
inline int hexQuad(const char* p) {
    static constexpr HexDigits table = hexDigitTable();
    int v = 0;
    for (int i = 0; i < 4; ++i) {
        const unsigned d = table.value[static_cast<unsigned char>(p[i])];
        if (d > 15) return -1;
        v = v * 16 + static_cast<int>(d);
    }
    return v;
}

}  // namespace detail
}  // namespace json
