// Random identifiers and selections shared by the record shapes: hashes and
// ids as hexadecimal or base64 text, and distinct members drawn from a
// vocabulary (an object's names must not repeat).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Random.h"

namespace makedata {

// `length` lower-case hexadecimal digits: request ids, SHA-1 sums.
inline std::string hexText(Random& r, unsigned length) {
    static const char* const HEX = "0123456789abcdef";
    std::string text;
    for (unsigned i = 0; i < length; ++i)
        text += HEX[r.below(16)];
    return text;
}

// The base64 of `bytes` random bytes, padded with "=" as integrity strings
// and signatures are.
inline std::string base64Text(Random& r, unsigned bytes) {
    static const char* const DIGITS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (unsigned i = 0; i < (bytes + 2) / 3 * 4; ++i)
        text += DIGITS[r.below(64)];
    const unsigned padding = (3 - bytes % 3) % 3;
    text.replace(text.size() - padding, padding, padding, '=');
    return text;
}

// `count` distinct indices below `n` (count <= n), in the order drawn.
inline std::vector<unsigned> distinctIndices(Random& r, unsigned n, unsigned count) {
    std::vector<unsigned> all(n);
    for (unsigned i = 0; i < n; ++i)
        all[i] = i;
    for (unsigned i = 0; i < count; ++i) {
        const unsigned j = i + r.below(n - i);
        const unsigned t = all[i];
        all[i] = all[j];
        all[j] = t;
    }
    all.resize(count);
    return all;
}

template <typename T, std::size_t K>
constexpr unsigned countOf(const T (&)[K]) {
    return static_cast<unsigned>(K);
}

}  // namespace makedata
