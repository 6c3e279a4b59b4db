// What the tests need to know of a number's text.
#pragma once

#include <string>

namespace testsupport {

// The significant digits of a number as written: from its first non-zero
// digit to the end of its significand, the exponent left out. The reader
// keeps 19 of them; past that a number that arrives in chunks may be one
// unit in the last place off.
inline int significantDigits(const std::string& number) {
    int n = 0;
    bool leading = true;
    for (char c : number) {
        if (c == 'e' || c == 'E') break;
        if (c < '0' || c > '9') continue;
        if (leading && c == '0') continue;
        leading = false;
        ++n;
    }
    return n;
}

}  // namespace testsupport
