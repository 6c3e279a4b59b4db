// A finished number's values checked against its text, joined from its
// chunks: realValue() is what strtod makes of the text (the fuzzers never
// leave the C locale), bit for bit, infinities beyond the range of a double
// with the overflow flag set. The one allowance: a number of more than 19
// significant digits that arrived in chunks keeps only its first 19 digits
// and may be one unit in the last place off. An integer inside int64 is
// JSON_TYPE_INTEGER with exactly its value; one outside is a real whose
// integerValue() is held at the bound of its sign, overflow set.
#pragma once

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Failure.h"
#include "json/JsonReader.h"

namespace fuzz {

// The most significant digits a number keeps; beyond them a chunked one may
// be rounded from a cut decimal.
constexpr int KEPT_DIGITS = 19;

// The digits of the significand from its first non-zero one through its
// last: trailing zeros cut from a decimal change nothing.
inline int significantDigits(const std::string& text) {
    int first = -1;
    int last = -1;
    int at = 0;
    for (const char c : text) {
        if (c == 'e' || c == 'E') break;
        if (c < '0' || c > '9') continue;
        if (c != '0') {
            if (first < 0) first = at;
            last = at;
        }
        ++at;
    }
    return first < 0 ? 0 : last - first + 1;
}

inline std::uint64_t bitsOf(double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

// Neighbouring doubles of one sign have neighbouring bit patterns, the
// largest finite one and the infinity included.
inline bool withinOneUnit(double a, double b) {
    if (std::signbit(a) != std::signbit(b)) return false;
    const std::uint64_t x = bitsOf(a);
    const std::uint64_t y = bitsOf(b);
    return (x > y ? x - y : y - x) <= 1;
}

// Whether a chunked number with this text may be a unit off.
inline bool mayBeOneUnitOff(const std::string& text, bool chunked) {
    return chunked && significantDigits(text) > KEPT_DIGITS;
}

[[noreturn]] inline void numberMismatch(
    const char* what, const std::string& text, bool chunked, const json::JsonReader& r, double expected) {
    const double real = r.realValue();
    std::fprintf(
        stderr,
        "  number \"%.200s\"%s (%zu bytes%s): value type %d, realValue() %.17g [%016llx], strtod %.17g "
        "[%016llx], integerValue() %lld, overflow %d\n",
        text.c_str(),
        text.size() > 200 ? "..." : "",
        text.size(),
        chunked ? ", in chunks" : "",
        r.valueType,
        real,
        static_cast<unsigned long long>(bitsOf(real)),
        expected,
        static_cast<unsigned long long>(bitsOf(expected)),
        r.integerValue(),
        static_cast<int>(r.lexState.overflow));
    fail(__FILE__, __LINE__, what);
}

// The checks for the number the reader has just finished, `text` its whole
// text. Only for a reader on JSON_NODE_VALUE or JSON_NODE_END_VALUE_PART of
// a real or an integer, with no error recorded.
inline void checkNumber(const json::JsonReader& r, const std::string& text, bool chunked) {
    char* end = nullptr;
    const double expected = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size()) {
        numberMismatch("a number's text is not one number", text, chunked, r, expected);
    }
    const double real = r.realValue();
    const bool close =
        mayBeOneUnitOff(text, chunked) ? withinOneUnit(real, expected) : bitsOf(real) == bitsOf(expected);
    if (!close)
        numberMismatch(
            "realValue() is not the double nearest to the number's text", text, chunked, r, expected);
    if (std::isinf(expected) && !r.lexState.overflow) {
        numberMismatch("a number beyond the range of a double without overflow", text, chunked, r, expected);
    }

    const bool integerText = text.find_first_of(".eE") == std::string::npos;
    if (!integerText) {
        if (r.valueType == json::JSON_TYPE_INTEGER) {
            numberMismatch(
                "a number with a fraction or an exponent is an integer", text, chunked, r, expected);
        }
        return;
    }
    errno = 0;
    const long long integer = std::strtoll(text.c_str(), nullptr, 10);
    if (errno == ERANGE) {
        const long long bound = text[0] == '-' ? LLONG_MIN : LLONG_MAX;
        if (r.valueType != json::JSON_TYPE_REAL) {
            numberMismatch("an integer outside int64 is not a real", text, chunked, r, expected);
        }
        if (r.integerValue() != bound) {
            numberMismatch("an integer outside int64 is not held at the bound", text, chunked, r, expected);
        }
        if (!r.lexState.overflow) {
            numberMismatch("an integer outside int64 without overflow", text, chunked, r, expected);
        }
        return;
    }
    if (r.valueType != json::JSON_TYPE_INTEGER) {
        numberMismatch("an integer inside int64 is not an integer", text, chunked, r, expected);
    }
    if (r.integerValue() != integer) {
        numberMismatch("integerValue() is not the integer's text", text, chunked, r, expected);
    }
}

// Follows the nodes one reader delivers through its own read() calls and
// checks every number that finishes, a chunked one only when all its chunks
// were seen: a call of another kind, or input consumed where no call was
// seen, loses the chunks collected.
class NumberWatch {
public:
    // Before any call other than a seen read().
    void interrupt() { whole_ = false; }

    // After a read() that started on `beforeNode` at `beforePosition`.
    void afterRead(const json::JsonReader& r, signed char beforeNode, unsigned long long beforePosition) {
        const bool continues =
            beforeNode == json::JSON_NODE_VALUE_PART && whole_ && beforePosition == partsEnd_;
        const bool ok = r.lastError == 0 && r.nodeType != json::JSON_NODE_ERROR;
        const signed char n = r.nodeType;
        if (ok && n == json::JSON_NODE_VALUE_PART) {
            if (!continues) {
                parts_.clear();
                whole_ = beforeNode != json::JSON_NODE_VALUE_PART;
            }
            append(r);
            partsEnd_ = r.source->position;
            return;
        }
        const bool number = r.valueType == json::JSON_TYPE_REAL || r.valueType == json::JSON_TYPE_INTEGER;
        if (ok && number && n == json::JSON_NODE_VALUE) {
            parts_.clear();
            append(r);
            checkNumber(r, parts_, false);
        } else if (ok && number && n == json::JSON_NODE_END_VALUE_PART && continues) {
            append(r);
            checkNumber(r, parts_, true);
        }
        parts_.clear();
        whole_ = false;
    }

private:
    void append(const json::JsonReader& r) {
        const char* text = r.value();
        if (text != nullptr) parts_ += text;
    }

    std::string parts_;
    bool whole_ = false;               // parts_ holds every chunk of the value so far
    unsigned long long partsEnd_ = 0;  // the position after the last chunk
};

}  // namespace fuzz
