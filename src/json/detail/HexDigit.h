// The value of a hex digit.
#pragma once

namespace json {
namespace detail {

// 0 to 15 for '0'-'9', 'a'-'f' and 'A'-'F'; -1 for any other character
// (code points beyond ASCII included).
inline int hexDigit(int c) {
    if (static_cast<unsigned>(c - '0') <= 9U) return c - '0';
    const unsigned lower = static_cast<unsigned>(c) | 0x20U;
    if (lower - 'a' <= 5U) return static_cast<int>(lower - 'a' + 10);
    return -1;
}

}  // namespace detail
}  // namespace json
