// Decimal to binary, once per number. Short decimals are exact doubles
// multiplied or divided once (one rounding, so the nearest double); the
// rest go through the Eisel-Lemire method of the fast_float library, whose
// rare undecided cases are settled on the number's text.
#include <fast_float/fast_float.h>

#include <climits>
#include <cmath>
#include <cstdio>

#include "detail/NumberValue.h"

namespace json {
namespace detail {

namespace {

// Far beyond any double, and far inside int64 however the parts add up.
constexpr long long DECIMAL_EXPONENT_LIMIT = 1LL << 40;

using Binary = fast_float::binary_format<double>;

// The text of significand e power: the number itself when no digit was
// dropped, for fast_float's text-based fallback.
double fromDecimalText(bool negative, unsigned long long significand, long long power) {
    char text[48];
    const int n = std::snprintf(text, sizeof text, "%s%llue%lld", negative ? "-" : "", significand, power);
    double value = 0.0;
    fast_float::from_chars(text, text + n, value);
    return value;
}

[[gnu::noinline]] double slowReal(const JsonLexState& s, long long power, lex::LexSource* whole) {
    if (whole != nullptr) {
        const char* text = whole->captureBuffer();
        double value = 0.0;
        fast_float::from_chars(text, text + whole->captureSize(), value);
        return value;
    }
    return fromDecimalText(s.negative != 0, s.significand, power);
}

// The double nearest to the decimal (not zero) beyond Clinger's fast path.
double eiselLemireReal(const JsonLexState& s, long long power, lex::LexSource* whole) {
    const unsigned long long w = s.significand;
    fast_float::adjusted_mantissa am = fast_float::compute_float<Binary>(power, w);
    // With digits dropped the number lies between w and w + 1 units: where
    // both round alike, that is its double.
    if (s.truncated && am.power2 >= 0 && am != fast_float::compute_float<Binary>(power, w + 1))
        am.power2 = -1;
    if (am.power2 < 0) return slowReal(s, power, s.truncated ? whole : nullptr);
    double value = 0.0;
    fast_float::to_float(s.negative != 0, am, value);
    return value;
}

// w / 10^k for k in 1..19. PERF NOTE: constant divisors become multiplies;
// a division by a table entry costs tens of cycles.
unsigned long long dividedByPowerOfTen(unsigned long long w, unsigned k) {
    switch (k) {
        case 1: return w / 10ULL;
        case 2: return w / 100ULL;
        case 3: return w / 1000ULL;
        case 4: return w / 10000ULL;
        case 5: return w / 100000ULL;
        case 6: return w / 1000000ULL;
        case 7: return w / 10000000ULL;
        case 8: return w / 100000000ULL;
        case 9: return w / 1000000000ULL;
        case 10: return w / 10000000000ULL;
        case 11: return w / 100000000000ULL;
        case 12: return w / 1000000000000ULL;
        case 13: return w / 10000000000000ULL;
        case 14: return w / 100000000000000ULL;
        case 15: return w / 1000000000000000ULL;
        case 16: return w / 10000000000000000ULL;
        case 17: return w / 100000000000000000ULL;
        case 18: return w / 1000000000000000000ULL;
        default: return w / 10000000000000000000ULL;
    }
}

// The magnitude of w / 10^k truncated toward zero, for k from 1 on, given
// the magnitude of the double nearest to the number. Digits dropped past
// the 19th significant one lie below w's last digit, so they never change
// it.
unsigned long long truncatedFraction(unsigned long long w, unsigned k, double magnitude) {
    if (k > 19) return 0;  // w < 10^20
    if (magnitude < static_cast<double>(EXACT_INTEGER_LIMIT)) return truncatedBelowLimit(w, k, magnitude);
    return dividedByPowerOfTen(w, k);
}

// The value truncated toward zero, exactly, and held at the int64 bounds
// (`outside` then set): `power` places from the significand's last digit,
// `real` the double nearest to it.
long long truncatedInteger(const JsonLexState& s, long long power, double real, bool& outside) {
    const unsigned long long w = s.significand;
    unsigned long long magnitude;
    bool over = false;
    if (w == 0) {
        magnitude = 0;
    } else if (power < 0) {
        // Below 2^64 / 10: always within int64.
        magnitude = truncatedFraction(w, power < -19 ? 20 : static_cast<unsigned>(-power), std::fabs(real));
    } else if (power > 19) {
        over = true;
        magnitude = 0;
    } else {
        over = __builtin_mul_overflow(w, POWERS_OF_TEN[power], &magnitude);
    }
    const unsigned long long limit = s.negative ? (1ULL << 63) : (1ULL << 63) - 1;
    if (over || magnitude > limit) {
        outside = true;
        return s.negative ? LLONG_MIN : LLONG_MAX;
    }
    return s.negative ? static_cast<long long>(0ULL - magnitude) : static_cast<long long>(magnitude);
}

}  // namespace

// The value and integer form of a decimal beyond Clinger's fast path (or
// zero), and whether it is a real.
bool completeBeyondClinger(JsonLexState& s, long long power, lex::LexSource* whole) {
    if (power > DECIMAL_EXPONENT_LIMIT) power = DECIMAL_EXPONENT_LIMIT;
    if (power < -DECIMAL_EXPONENT_LIMIT) power = -DECIMAL_EXPONENT_LIMIT;
    const double real = s.significand == 0 ? (s.negative ? -0.0 : 0.0) : eiselLemireReal(s, power, whole);
    s.real = real;
    bool overflow = std::isinf(real);
    s.integer = truncatedInteger(s, power, real, overflow);
    // Read and written once: the flag shares its byte with the machine's.
    if (overflow) s.overflow = 1;
    return overflow || s.notation != JSON_NOTATION_PLAIN;
}

bool completeRealValue(JsonLexState& s, lex::LexSource* whole) {
    return completeDecimal(
        s,
        s.significand,
        decimalPower(s.scale, s.exponent, s.notation),
        s.negative != 0,
        s.truncated != 0,
        whole);
}

}  // namespace detail
}  // namespace json
