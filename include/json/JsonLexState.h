// Progress of the number or literal being lexed, and a finished number's
// value. Owned by value by the reader; the small fields take three bytes,
// and nothing here grows with the length of a number.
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

// The most significant digits a number keeps: every 19-digit decimal fits
// 64 bits, so a number of up to 19 significant digits is held exactly.
constexpr int JSON_SIGNIFICAND_DIGITS = 19;

// While a number streams past, lexNumber keeps it as a decimal:
// `significand` times ten to the power `scale`, times ten to the power of
// the written exponent (`exponent`, its sign in `notation`). The reader
// turns that into `real` and `integer` once the number has ended, so the
// digits are converted once, with a single rounding.
struct JsonLexState {
    unsigned char step : 4;      // state machine step, 0 = token start
    unsigned char status : 2;    // how the token ended; 0 = not (yet)
    unsigned char negative : 1;  // leading minus
    // The integer form left int64 (`integer` is then held at the bound with
    // the number's sign), or the value left the range of a double (`real`
    // is then an infinity).
    unsigned char overflow : 1;
    // PERF NOTE: the four fields above fill their byte; the two below are
    // bytes of their own, so that a lexer writes each with one store and
    // never reads back a byte it has just written.
    unsigned char notation;  // JSON_NOTATION_*
    // A non-zero digit after the 19th significant one was dropped: the
    // decimal above lies a little below the number as written.
    unsigned char truncated;
    unsigned int exponent;           // magnitude as written, held at UINT_MAX beyond it
    long long scale;                 // power of ten of the significand's last digit
    unsigned long long significand;  // the first 19 significant digits
    double real;                     // the value, once the number has ended
    long long integer;               // the value truncated toward zero, saturated
};

}  // namespace json
