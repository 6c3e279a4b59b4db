// Number texts of the number-heavy shapes, spelled digit by digit from
// integers (never by printf of a double), so that they are the same on every
// machine and each carries exactly the digits it was drawn with.
#pragma once

#include <string>

#include "Random.h"

namespace makedata {

// `count` random decimal digits; the first is not 0 when `nonZeroFirst`.
std::string randomDigits(Random& r, unsigned count, bool nonZeroFirst);

// A plain decimal of the significant `digits` (the first not 0) with the
// point after `integerDigits` of them: "12.345" for ("12345", 2); for 0 or
// less, "0." and -integerDigits zeros first: "0.0012345" for ("12345", -2).
// Digits that all fall before the point give an integer text.
std::string decimalText(bool negative, const std::string& digits, int integerDigits);

// How an exponent is spelled: "e" or "E", "+" or not before a positive
// exponent, and at least two exponent digits (as C's %g writes) or not.
struct ExponentStyle {
    bool upper = false;
    bool plus = false;
    bool twoDigits = false;
};

// d.ddd×10^exponent in scientific notation: "6.02e23", "1.5E-07".
std::string exponentText(bool negative, const std::string& digits, int exponent, ExponentStyle style);

// A coordinate of `units` ten-millionths of a degree, written with 15 to 17
// significant digits as GIS tools print doubles: the decimal with the tail a
// binary double leaves ("-122.41941550000001", "37.774929499999999") or
// fully random digits; below 1e-4 degrees in %.17g's scientific notation.
std::string coordinateText(Random& r, long long units);

// `scaled` / 10^decimals with exactly `decimals` digits after the point:
// (123450, 2) gives "1234.50", (-9, 1) "-0.9".
std::string fixedText(long long scaled, unsigned decimals);

}  // namespace makedata
