// A finished number's value, from the decimal lexNumber leaves.
#pragma once

#include <fast_float/fast_float.h>

#include "StepInline.h"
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

// Every power of ten up to 10^22 is a double exactly.
inline constexpr double EXACT_POWERS_OF_TEN[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr unsigned long long EXACT_INTEGER_LIMIT = 1ULL << 53;

// The magnitude of w / 10^k truncated toward zero (k from 1 to 19), given
// `magnitude`, the double nearest to it, below 2^53. PERF NOTE: the double
// itself gives it without a division: every integer there is a double, so
// the double nearest to a number between n and n + 1 is n, n + 1 or one
// strictly between, and only where it is an integer does it take a
// multiplication to tell n from n + 1.
inline unsigned long long truncatedBelowLimit(unsigned long long w, unsigned k, double magnitude) {
    const auto t = static_cast<unsigned long long>(static_cast<long long>(magnitude));
    if (static_cast<double>(t) != magnitude) return t;
    unsigned long long whole;
    return __builtin_mul_overflow(t, POWERS_OF_TEN[k], &whole) || whole > w ? t - 1 : t;
}

// The value and integer form of w / 10^k (k from 1 on, `negative` its
// sign), given `magnitude`, the double nearest to it, below 2^53. Below one
// for k past 19: w has at most 19 digits.
inline void putFraction(JsonLexState& s, unsigned long long w, unsigned k, double magnitude, bool negative) {
    const auto whole = k > 19 ? 0 : static_cast<long long>(truncatedBelowLimit(w, k, magnitude));
    s.integer = negative ? -whole : whole;
    s.real = negative ? -magnitude : magnitude;
}

// Clinger's fast path, the commonest real: w × 10^power with both factors
// exact doubles and a division, so one rounding. Sets the value and integer
// form where it applies (no digit dropped, w from 1 to 2^53, power from
// -22 to -1); false, with nothing written, elsewhere.
PULLJSON_STEP_INLINE bool takeShortFraction(
    JsonLexState& s, unsigned long long w, long long power, bool negative, bool truncated) {
    if (power >= 0 || power < -22 || w - 1 >= EXACT_INTEGER_LIMIT || truncated) return false;
    const auto k = static_cast<unsigned>(-power);
    putFraction(s, w, k, static_cast<double>(w) / EXACT_POWERS_OF_TEN[k], negative);
    return true;
}

// The Eisel-Lemire method for a decimal past Clinger's path with a power
// from -342 to -1 (more than 2^53 units, as the seventeen significant
// digits of most coordinates have, or a power below -22): the value and
// integer form where the method settles the double and its magnitude is
// below 2^53; false, with nothing written, elsewhere (completeBeyondClinger's
// then). PERF NOTE: in line, for the commonest reals of coordinate data and
// of scientific notation.
PULLJSON_STEP_INLINE bool takeEiselLemire(
    JsonLexState& s, unsigned long long w, long long power, bool negative, bool truncated) {
    if (power >= 0 || power < -342 || truncated) return false;
    const fast_float::adjusted_mantissa am =
        fast_float::compute_float<fast_float::binary_format<double>>(power, w);
    if (am.power2 < 0) return false;  // undecided
    double magnitude = 0.0;
    fast_float::to_float(false, am, magnitude);
    if (!(magnitude < static_cast<double>(EXACT_INTEGER_LIMIT))) return false;
    putFraction(s, w, static_cast<unsigned>(-power), magnitude, negative);
    return true;
}

// The power of ten of a decimal's significand: its scale and the written
// exponent with its sign. Far inside int64 however the parts add up.
inline long long decimalPower(long long scale, unsigned exponent, unsigned char notation) {
    const long long written = exponent;
    return scale + (notation == JSON_NOTATION_NEGATIVE_EXPONENT ? -written : written);
}

// An integer within int64, the commonest number: its value and integer form
// from the decimal's parts; false, with nothing written, for any other.
inline bool takePlainInteger(
    JsonLexState& s, unsigned char notation, long long scale, unsigned long long w, bool negative) {
    if (notation != JSON_NOTATION_PLAIN || scale != 0 || w > (1ULL << 63) - 1) return false;
    const auto value = static_cast<long long>(w);
    s.integer = negative ? -value : value;
    s.real = negative ? -static_cast<double>(value) : static_cast<double>(value);
    return true;
}

// completeRealValue for a decimal Clinger's fast path does not take (or
// zero), `power` its power of ten: w × 10^power.
bool completeBeyondClinger(JsonLexState& s, long long power, lex::LexSource* whole);

// The value and integer form of w × 10^power (`negative` its sign,
// `truncated` whether digits were dropped after w), and whether it is a
// real: Clinger's path, else Eisel-Lemire, in line; the rest in a call.
PULLJSON_STEP_INLINE bool completeDecimal(
    JsonLexState& s,
    unsigned long long w,
    long long power,
    bool negative,
    bool truncated,
    lex::LexSource* whole) {
    if (takeShortFraction(s, w, power, negative, truncated) ||
        takeEiselLemire(s, w, power, negative, truncated))
        return true;
    return completeBeyondClinger(s, power, whole);
}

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
    if (takePlainInteger(s, s.notation, s.scale, s.significand, s.negative != 0)) return false;
    return completeRealValue(s, whole);
}

}  // namespace detail
}  // namespace json
