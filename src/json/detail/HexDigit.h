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

// hexDigit as a table, for loops over digits in memory.
struct HexDigits {
    signed char value[256];
};

constexpr HexDigits hexDigitTable() {
    HexDigits t{};
    for (int c = 0; c < 256; ++c)
        t.value[c] = static_cast<signed char>(hexDigit(c));
    return t;
}

// The four hex digits at `p`, or -1. The bytes are looked at in order and
// the first that is no digit ends it, so that a NUL ending a text stops it.
inline int hexQuad(const char* p) {
    static constexpr HexDigits table = hexDigitTable();
    int v = 0;
    for (int i = 0; i < 4; ++i) {
        const int d = table.value[static_cast<unsigned char>(p[i])];
        if (d < 0) return -1;
        v = v * 16 + d;
    }
    return v;
}

}  // namespace detail
}  // namespace json
