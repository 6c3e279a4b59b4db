// Incremental JSON token lexing straight off a source. Each call consumes at
// most one character (or one escape sequence) and leaves the source on the
// first code point it did not consume, so a token interrupted by a full
// capture buffer resumes exactly where it stopped. No state of their own.
#pragma once

#include "json/JsonLexState.h"
#include "lex/LexSource.h"

namespace json {

// Why undecorate stopped inside an escape.
constexpr int JSON_ESCAPE_INVALID = -1;
constexpr int JSON_ESCAPE_LONE_SURROGATE = -2;

class JsonUtility {
public:
    // Steps over tab, line feed, carriage return and space. True when the
    // source stands on something else or at end of input; false for any
    // other state (a source in its initial state is not advanced).
    static bool skipWhiteSpace(lex::LexSource& source);

    // Reads one string character, decoding an escape, into `codePoint`, and
    // with `capture` appends it to the capture buffer. False, consuming
    // nothing, at the closing quote, at a raw NUL, line feed or carriage
    // return, on a negative source state, or with LEX_STATE_OUT_OF_MEMORY
    // when fewer than four capture bytes are free (an escape is never
    // consumed without being captured). False after consuming part of a
    // malformed escape, the source on the offending character and
    // `codePoint` JSON_ESCAPE_INVALID (not an escape, or bad hexadecimal
    // digits) or JSON_ESCAPE_LONE_SURROGATE (a low surrogate alone, or a
    // high one without a low surrogate escape right after it); 0 when the
    // input ended inside the escape.
    static bool undecorate(lex::LexSource& source, int& codePoint, bool capture);

    // Four hexadecimal digits of a \u escape into `value` (0 becomes '?').
    static bool decodeUnicodeEscape(lex::LexSource& source, int& value);

    // Passes over the rest of a string by raw scan, without decoding or
    // capturing; a backslash and the byte after it go together. True at the
    // closing quote (consumed with `consumeQuote`).
    static bool skipStringPart(lex::LexSource& source, bool consumeQuote);

    // One character of a number: captures it, accumulates its value into
    // `lexState`. True to be called again; false when the token stops
    // (`status` then tells whether it is complete).
    static bool lexNumber(lex::LexSource& source, JsonLexState& lexState);

    // One letter of true, false or null (case-sensitive).
    static bool lexLiteral(lex::LexSource& source, JsonLexState& lexState);
};

}  // namespace json
