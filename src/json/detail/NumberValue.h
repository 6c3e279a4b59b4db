// A finished number's value, from the decimal lexNumber leaves.
#pragma once

#include "json/JsonLexState.h"
#include "lex/LexSource.h"

namespace json {
namespace detail {

// 10^0 to 10^19: every power of ten below 2^64.
inline constexpr unsigned long long POWERS_OF_TEN[] = {
    1ULL,
    10ULL,
    100ULL,
    1000ULL,
    10000ULL,
    100000ULL,
    1000000ULL,
    10000000ULL,
    100000000ULL,
    1000000000ULL,
    10000000000ULL,
    100000000000ULL,
    1000000000000ULL,
    10000000000000ULL,
    100000000000000ULL,
    1000000000000000ULL,
    10000000000000000ULL,
    100000000000000000ULL,
    1000000000000000000ULL,
    10000000000000000000ULL};

// completeNumberValue for every number but an integer within int64.
bool completeRealValue(JsonLexState& s, lex::LexSource* whole);

// Sets `real` to the double nearest to the number (ties to even; an
// infinity beyond the range of doubles, a signed zero or subnormal below
// it), `integer` to the value truncated toward zero and held at the int64
// bounds, and `overflow` when either left its range. `whole` is the source
// whose capture buffer holds the number's whole text (null for a number
// that arrived in chunks): only a number of more than 19 significant
// digits needs the text, and without it such a number may be off by one
// unit in the last place. True when the number is a real: written with a
// fraction or an exponent, or an integer whose form overflowed.
// PERF NOTE: an integer within int64, the commonest number, in line; the
// conversion to double rounds to nearest, as strtod does.
inline bool completeNumberValue(JsonLexState& s, lex::LexSource* whole) {
    if (s.notation == JSON_NOTATION_PLAIN && s.scale == 0 && s.significand <= (1ULL << 63) - 1) {
        const auto value = static_cast<long long>(s.significand);
        s.integer = s.negative ? -value : value;
        s.real = s.negative ? -static_cast<double>(value) : static_cast<double>(value);
        return false;
    }
    return completeRealValue(s, whole);
}

}  // namespace detail
}  // namespace json
