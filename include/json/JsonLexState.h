// Progress of the number or literal being lexed, and a finished number's
// value. Owned by value by the reader; the six small fields pack into two
// bytes.
#pragma once

namespace json {

// `status` of a number.
constexpr unsigned char JSON_LEX_NONE = 0;
constexpr unsigned char JSON_LEX_INTEGER = 1;
constexpr unsigned char JSON_LEX_REAL = 2;
// `status` of a literal.
constexpr unsigned char JSON_LEX_NULL = 1;
constexpr unsigned char JSON_LEX_TRUE = 2;
constexpr unsigned char JSON_LEX_FALSE = 3;

// `notation`
constexpr unsigned char JSON_NOTATION_PLAIN = 0;
constexpr unsigned char JSON_NOTATION_FRACTION = 1;
constexpr unsigned char JSON_NOTATION_EXPONENT = 2;
constexpr unsigned char JSON_NOTATION_NEGATIVE_EXPONENT = 3;

struct JsonLexState {
    unsigned char step : 4;      // state machine step, 0 = token start
    unsigned char status : 2;    // how the token ended; 0 = not (yet)
    unsigned char negative : 1;  // leading minus
    unsigned char overflow : 1;  // integer left int64, or exponent > 65535
    unsigned char notation : 2;
    unsigned char fractionPlace : 6;  // place of the next fraction digit
    unsigned short exponent;          // magnitude as written
    double real;                      // sign and fraction in, exponent not applied
    long long integer;                // integer part, sign in, exponent not applied
};

}  // namespace json
