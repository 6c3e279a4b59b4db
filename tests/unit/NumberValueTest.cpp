// Numbers as values: every real the double nearest to its text (as strtod
// reads it), every integer exact or saturated, through every source and at
// every capture capacity.
#include <gtest/gtest.h>

#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "EverySource.h"
#include "NumberText.h"
#include "json/JsonReader.h"
#include "lex/FileLexSource.h"
#include "lex/MemoryMappedLexSource.h"
#include "lex/SZLexSource.h"

namespace {

using testsupport::significantDigits;

std::uint64_t bitsOf(double d) {
    std::uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

// What the reader made of one number.
struct Read {
    std::string text;  // chunks joined
    bool chunked;
    signed char type;
    long long integer;
    double real;
    bool overflow;
};

std::vector<Read> readNumbers(lex::LexSource& source) {
    json::JsonReader reader(source);
    std::vector<Read> out;
    std::string text;
    bool chunked = false;
    while (reader.read()) {
        if (reader.nodeType == json::JSON_NODE_VALUE_PART) {
            text += reader.value();
            chunked = true;
        } else if (
            reader.nodeType == json::JSON_NODE_VALUE || reader.nodeType == json::JSON_NODE_END_VALUE_PART) {
            text += reader.value();
            out.push_back(
                {text,
                 chunked,
                 reader.valueType,
                 reader.integerValue(),
                 reader.realValue(),
                 reader.lexState.overflow != 0});
            text.clear();
            chunked = false;
        }
    }
    EXPECT_EQ(reader.nodeType, json::JSON_NODE_END_DOCUMENT) << "error " << int(reader.lastError);
    return out;
}

// Every source at capacity N reads the same numbers.
template <unsigned long long N>
void readEverywhere(const std::string& doc, std::vector<std::vector<Read>>& runs) {
    testsupport::forEverySource<N>(
        doc, [&](lex::LexSource& source, const char*) { runs.push_back(readNumbers(source)); });
}

std::vector<std::vector<Read>> readAtEveryCapacity(const std::vector<std::string>& numbers) {
    std::string doc = "[";
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0) doc += i % 7 == 0 ? ",\n" : ",";
        doc += numbers[i];
    }
    doc += "]";
    std::vector<std::vector<Read>> runs;
    readEverywhere<5>(doc, runs);
    readEverywhere<8>(doc, runs);
    readEverywhere<13>(doc, runs);
    readEverywhere<25>(doc, runs);
    readEverywhere<26>(doc, runs);
    readEverywhere<40>(doc, runs);
    readEverywhere<64>(doc, runs);
    readEverywhere<4096>(doc, runs);
    return runs;
}

// The number of `text` truncated toward zero, from its digits (a double
// is no judge of that past 2^53), held at the int64 bounds.
long long truncatedText(const std::string& text, bool& outside) {
    const bool negative = text[0] == '-';
    std::string digits;
    long long power = 0;  // value = digits * 10^power
    std::size_t i = negative ? 1 : 0;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        if (text[i] != '.') digits += text[i];
    }
    const std::size_t point = text.find('.');
    const std::size_t exp = text.find_first_of("eE");
    power = point == std::string::npos
                ? 0
                : -static_cast<long long>((exp == std::string::npos ? text.size() : exp) - point - 1);
    if (exp != std::string::npos) {
        const std::string e = text.substr(exp + 1);
        const bool minus = e[0] == '-';
        const std::string magnitude = e.substr(e[0] == '-' || e[0] == '+' ? 1 : 0);
        // Beyond ten digits every exponent is as far as any double goes.
        const long long value = magnitude.size() > 10 ? 100000000000LL : std::stoll(magnitude);
        power += minus ? -value : value;
    }
    digits.erase(0, digits.find_first_not_of('0'));
    const long long wholeDigits = static_cast<long long>(digits.size()) + power;
    outside = false;
    if (digits.empty() || wholeDigits <= 0) return 0;
    if (wholeDigits > 19) {
        outside = true;
    } else {
        std::string whole = power >= 0 ? digits + std::string(static_cast<std::size_t>(power), '0')
                                       : digits.substr(0, static_cast<std::size_t>(wholeDigits));
        const unsigned long long magnitude = std::stoull(whole);
        const unsigned long long limit = negative ? (1ULL << 63) : (1ULL << 63) - 1;
        if (magnitude <= limit)
            return negative ? static_cast<long long>(0ULL - magnitude) : static_cast<long long>(magnitude);
        outside = true;
    }
    return negative ? LLONG_MIN : LLONG_MAX;
}

// The reader's view of `text` against strtod and strtoll; empty when they
// agree. Only a number of more than 19 significant digits that came in
// chunks may be one unit in the last place off.
std::string disagreement(const std::string& text, const Read& r) {
    if (r.text != text) return "text \"" + r.text + "\"";
    const double want = std::strtod(text.c_str(), nullptr);
    const bool plain = text.find_first_of(".eE") == std::string::npos;
    errno = 0;
    const long long asInteger = plain ? std::strtoll(text.c_str(), nullptr, 10) : 0;
    const bool inRange = plain && errno != ERANGE;
    char why[200];
    if (bitsOf(r.real) != bitsOf(want)) {
        const auto distance = static_cast<std::int64_t>(bitsOf(r.real) - bitsOf(want));
        const bool tolerated = r.chunked && significantDigits(text) > 19 &&
                               std::signbit(r.real) == std::signbit(want) &&
                               (distance == 1 || distance == -1);
        if (!tolerated) {
            std::snprintf(
                why, sizeof why, "real %.17g, strtod %.17g%s", r.real, want, r.chunked ? " (chunked)" : "");
            return why;
        }
    }
    if (inRange) {
        if (r.type != json::JSON_TYPE_INTEGER || r.integer != asInteger || r.overflow) {
            std::snprintf(
                why, sizeof why, "type %d integer %lld, expected integer %lld", r.type, r.integer, asInteger);
            return why;
        }
        return "";
    }
    if (r.type != json::JSON_TYPE_REAL) return "type " + std::to_string(r.type) + ", expected a real";
    // A real's integer form: its value truncated toward zero, held at the
    // int64 bounds (or overflow for an infinity).
    bool outside = false;
    const long long t = truncatedText(text, outside);
    if (r.overflow != (outside || std::isinf(want)))
        return std::string("overflow ") + (r.overflow ? "set" : "clear");
    if (r.integer != t) return "integer " + std::to_string(r.integer) + ", expected " + std::to_string(t);
    return "";
}

void expectAllAgree(const std::vector<std::string>& numbers) {
    const std::vector<std::vector<Read>> runs = readAtEveryCapacity(numbers);
    int failures = 0;
    for (std::size_t run = 0; run < runs.size(); ++run) {
        ASSERT_EQ(runs[run].size(), numbers.size()) << "run " << run;
        for (std::size_t i = 0; i < numbers.size() && failures < 20; ++i) {
            const std::string why = disagreement(numbers[i], runs[run][i]);
            if (!why.empty()) {
                ++failures;
                ADD_FAILURE() << numbers[i] << " (source " << run % 3 << ", capacity run " << run / 3
                              << "): " << why;
            }
        }
    }
}

// The cases that went wrong once, with their exact doubles.
struct Exact {
    const char* text;
    std::uint64_t bits;
    long long integer;
};

TEST(NumberValue, EdgeCasesHaveTheirExactDoubles) {
    constexpr long long MAX = LLONG_MAX;
    constexpr long long MIN = LLONG_MIN;
    const Exact rows[] = {
        {"0.3", 0x3FD3333333333333, 0},
        {"-65.625", 0xC050680000000000, -65},
        {"1e23", 0x44B52D02C7E14AF6, MAX},
        {"1E4294967297", 0x7FF0000000000000, MAX},
        {"1E2147483648", 0x7FF0000000000000, MAX},
        {"4E-2147483674", 0x0000000000000000, 0},
        {"7E-9223372036854775808", 0x0000000000000000, 0},
        {"1.7976931348623157e308", 0x7FEFFFFFFFFFFFFF, MAX},
        {"5e-324", 0x0000000000000001, 0},
        {"-5.96916642387374e-309", 0x80044AD3A2ABB0B2, 0},
        {"-0.0", 0x8000000000000000, 0},
        {"-0", 0x8000000000000000, 0},
        {"9223372036854775807", 0x43E0000000000000, MAX},
        {"9223372036854775808", 0x43E0000000000000, MAX},
        {"-9223372036854775808", 0xC3E0000000000000, MIN},
        {"-9223372036854775809", 0xC3E0000000000000, MIN},
        {"9007199254740993", 0x4340000000000000, 9007199254740993},  // ties to even
        {"2.4703282292062327e-324", 0x0000000000000000, 0},          // just below half the least subnormal
        {"2.4703282292062328e-324", 0x0000000000000001, 0},
        {"1.5e1", 0x402E000000000000, 15},
        {"150e-1", 0x402E000000000000, 15},
        {"-5e-1", 0xBFE0000000000000, 0},
    };
    std::vector<std::string> numbers;
    for (const Exact& row : rows)
        numbers.emplace_back(row.text);
    numbers.push_back("1" + std::string(400, '0') + "e-400");
    numbers.push_back("0." + std::string(62, '0') + "3");
    const std::vector<std::vector<Read>> runs = readAtEveryCapacity(numbers);
    for (const std::vector<Read>& run : runs) {
        ASSERT_EQ(run.size(), numbers.size());
        for (std::size_t i = 0; i < std::size(rows); ++i) {
            EXPECT_EQ(bitsOf(run[i].real), rows[i].bits) << rows[i].text;
            EXPECT_EQ(run[i].integer, rows[i].integer) << rows[i].text;
        }
        EXPECT_EQ(run[std::size(rows)].real, 1.0);
        EXPECT_EQ(bitsOf(run[std::size(rows) + 1].real), bitsOf(3e-63));
    }
    expectAllAgree(numbers);
}

// A real whose nearest double is an integer while the number itself lies
// just below it (or on it) in magnitude: the integer form must come from
// the digits, not from the double. Around 2^52 and 2^53 too, where the
// doubles' spacing reaches one and two.
TEST(NumberValue, RealsRoundedToAnIntegerKeepTheirTruncation) {
    expectAllAgree({
        "2.9999999999999999",
        "-2.9999999999999999",
        "0.99999999999999999",
        "-0.99999999999999999999",
        "11.99999999999999999999",
        "12.000000000000000000001",
        "12.0",
        "-7.00",
        "99.99999999999999999",
        "4503599627370495.5",
        "4503599627370496.5",
        "4503599627370497.5",
        "-4503599627370497.5",
        "9007199254740991.5",
        "9007199254740992.5",
        "9007199254740993.9",
        "123456789012345678.9",
        "922337203685477580.79",
        "9223372036854775807.9",
        "-9223372036854775808.9",
        "9223372036854775808.1",
        "299999999999999999e-17",
        "3e-1",
        "29999999999999999999e-19",
    });
}

// Either side of the bounds of the one-rounding path: significands up to
// 2^53 and powers of ten from -22, and past them.
TEST(NumberValue, NumbersAtTheBoundsOfTheOneRoundingPathAgreeWithStrtod) {
    expectAllAgree({
        "9007199254740992e-22",
        "9007199254740993e-22",
        "-9007199254740992e-1",
        "9007199254740993e-1",
        "0.9007199254740992",
        "0.9007199254740993",
        "1e-22",
        "1e-23",
        "12345e-22",
        "12345e-23",
        "0.0000000000000000000001",
        "0.00000000000000000000001",
        "1e22",
        "1e23",
        "9007199254740992e22",
        "3e0",
        "0e-5",
        "-0.000",
        "1.5",
    });
}

std::string digits(std::mt19937_64& rng, int n, bool leadingNonZero) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        const int lowest = i == 0 && leadingNonZero ? 1 : 0;
        s += static_cast<char>('0' + lowest + static_cast<int>(rng() % static_cast<unsigned>(10 - lowest)));
    }
    return s;
}

// A number the grammar accepts, drawn to reach the hard places: every
// length of significand up to 25 digits, the point anywhere, exponents over
// the whole range and past it, halfway cases, long runs of zeros.
std::string randomNumber(std::mt19937_64& rng) {
    std::string s = rng() % 2 != 0 ? "-" : "";
    const int kind = static_cast<int>(rng() % 8);
    if (kind == 0) {
        // Halfway between two doubles, or one unit either side of it: the
        // double's exact decimal plus a 5 one place past its last digit.
        const double d =
            std::ldexp(static_cast<double>((rng() >> 11) | 1), static_cast<int>(rng() % 200) - 100);
        char text[64];
        std::snprintf(text, sizeof text, "%.25e", d);
        std::string t = text;
        const std::size_t e = t.find('e');
        const char* tails[] = {"5", "49999", "50001"};
        return s + t.substr(0, e) + tails[rng() % 3] + t.substr(e);
    }
    if (kind == 1) {
        // A run of zeros inside the significand or before it.
        s += rng() % 2 != 0
                 ? digits(rng, 1, true) + std::string(rng() % 40, '0') + digits(rng, 1 + rng() % 5, false)
                 : "0." + std::string(rng() % 340, '0') + digits(rng, 1 + rng() % 18, true);
        return s;
    }
    const int n = 1 + static_cast<int>(rng() % 25);
    std::string d = digits(rng, n, true);
    const int point = static_cast<int>(rng() % 3 == 0 ? 0 : rng() % static_cast<unsigned>(n));
    s += point == 0 ? d : d.substr(0, point) + "." + d.substr(point);
    if (rng() % 3 != 0) {
        const int e = static_cast<int>(rng() % 801) - 400;
        s += rng() % 2 != 0 ? "e" : "E";
        if (e >= 0 && rng() % 2 != 0) s += "+";
        s += std::to_string(e);
    }
    return s;
}

TEST(NumberValue, GeneratedNumbersAgreeWithStrtod) {
    std::mt19937_64 rng(20261221);
    std::vector<std::string> numbers;
    for (int i = 0; i < 20000; ++i)
        numbers.push_back(randomNumber(rng));
    // Every exponent from -400 to 400, with 1 to 20 significant digits.
    for (int e = -400; e <= 400; ++e) {
        numbers.push_back(digits(rng, 1 + static_cast<int>(rng() % 20), true) + "e" + std::to_string(e));
    }
    // The edges of the double range, a digit either way.
    for (const char* edge :
         {"2.2250738585072011e-308",
          "2.2250738585072012e-308",
          "2.2250738585072014e-308",
          "4.9406564584124654e-324",
          "1.7976931348623158e308",
          "1.7976931348623159e308",
          "18446744073709551615",
          "18446744073709551616",
          "99999999999999999999",
          "1000000000000000000000000e-25"}) {
        numbers.emplace_back(edge);
    }
    expectAllAgree(numbers);
}

}  // namespace
