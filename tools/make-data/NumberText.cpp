#include "NumberText.h"

namespace makedata {

std::string randomDigits(Random& r, unsigned count, bool nonZeroFirst) {
    std::string digits;
    for (unsigned i = 0; i < count; ++i) {
        const unsigned d = i == 0 && nonZeroFirst ? r.between(1, 9) : r.below(10);
        digits += static_cast<char>('0' + d);
    }
    return digits;
}

std::string decimalText(bool negative, const std::string& digits, int integerDigits) {
    std::string text = negative ? "-" : "";
    if (integerDigits <= 0) {
        text += "0.";
        text.append(static_cast<std::size_t>(-integerDigits), '0');
        return text + digits;
    }
    const std::size_t whole = static_cast<std::size_t>(integerDigits);
    if (whole >= digits.size()) return text + digits + std::string(whole - digits.size(), '0');
    return text + digits.substr(0, whole) + '.' + digits.substr(whole);
}

std::string exponentText(bool negative, const std::string& digits, int exponent, ExponentStyle style) {
    std::string text = negative ? "-" : "";
    text += digits[0];
    if (digits.size() > 1) text += '.' + digits.substr(1);
    text += style.upper ? 'E' : 'e';
    if (exponent < 0) {
        text += '-';
    } else if (style.plus) {
        text += '+';
    }
    const unsigned magnitude = static_cast<unsigned>(exponent < 0 ? -exponent : exponent);
    if (style.twoDigits && magnitude < 10) text += '0';
    return text + std::to_string(magnitude);
}

namespace {

constexpr long long UNITS_PER_DEGREE = 10000000;  // seven decimals, as GPS data keeps

unsigned digitCount(unsigned long long n) {
    unsigned count = 1;
    while (n >= 10) {
        n /= 10;
        ++count;
    }
    return count;
}

// The digits a double's binary rounding leaves after a short decimal: runs
// of zeros ending in a small digit, or (after the decimal less one unit) of
// nines ending in any digit. `count` is at least 2.
std::string roundingTail(Random& r, bool nines, unsigned count) {
    std::string tail(count - 1, nines ? '9' : '0');
    const unsigned last = nines ? r.between(1, 9) : r.between(1, 4);
    return tail + static_cast<char>('0' + last);
}

}  // namespace

std::string coordinateText(Random& r, long long units) {
    const bool negative = units < 0;
    unsigned long long magnitude = static_cast<unsigned long long>(negative ? -units : units);
    const unsigned significant = r.between(15, 17);
    const unsigned style = r.below(4);
    if (magnitude == 0) return negative ? "-0.0" : "0.0";
    if (magnitude < 1000) {
        // %.17g turns to scientific notation below 1e-4.
        std::string digits = std::to_string(magnitude);
        const int exponent = static_cast<int>(digits.size()) - 8;
        digits += style < 2 ? roundingTail(r, style == 1, 17 - static_cast<unsigned>(digits.size()))
                            : randomDigits(r, 17 - static_cast<unsigned>(digits.size()), false);
        return exponentText(negative, digits, exponent, ExponentStyle{false, false, true});
    }
    // Style 1 writes the decimal one unit lower, so that the nines carry it
    // back up: 37.7749295 becomes 37.774929499999999.
    if (style == 1) --magnitude;
    const unsigned long long whole = magnitude / UNITS_PER_DEGREE;
    std::string fraction = std::to_string(magnitude % UNITS_PER_DEGREE);
    fraction.insert(0, 7 - fraction.size(), '0');
    // Significant digits already written: leading zeros of a fraction below
    // one degree do not count.
    unsigned written = whole > 0 ? digitCount(whole) + 7 : digitCount(magnitude);
    const unsigned more = significant > written ? significant - written : 2;
    std::string text = negative ? "-" : "";
    text += std::to_string(whole) + '.' + fraction;
    if (style < 2) return text + roundingTail(r, style == 1, more);
    std::string tail = randomDigits(r, more, false);
    if (tail.back() == '0') tail.back() = '7';  // a printed double does not end in 0
    return text + tail;
}

std::string fixedText(long long scaled, unsigned decimals) {
    const bool negative = scaled < 0;
    std::string digits = std::to_string(
        negative ? 0 - static_cast<unsigned long long>(scaled) : static_cast<unsigned long long>(scaled));
    if (digits.size() <= decimals) digits.insert(0, decimals + 1 - digits.size(), '0');
    const std::size_t whole = digits.size() - decimals;
    return (negative ? "-" : "") + digits.substr(0, whole) + (decimals > 0 ? "." : "") + digits.substr(whole);
}

}  // namespace makedata
