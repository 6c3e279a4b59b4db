// Whitespace, string characters and escapes.
#include "detail/ByteRuns.h"
#include "detail/ByteWalker.h"
#include "detail/HexDigit.h"
#include "json/JsonUtility.h"

namespace json {

bool JsonUtility::skipWhiteSpace(lex::LexSource& source) {
    detail::passWhiteSpace(source);
    return source.state >= lex::LEX_STATE_EOF;
}

namespace {

// A malformed escape: `why` in `codePoint`, unless the source failed or the
// input ended while it was read (then 0: the string is cut, not malformed).
inline bool malformedEscape(const lex::LexSource& source, int& codePoint, int why) {
    codePoint = source.state == lex::LEX_STATE_OK ? why : 0;
    return false;
}

}  // namespace

bool JsonUtility::decodeUnicodeEscape(lex::LexSource& source, int& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
        int d = detail::hexDigit(source.ch);
        if (d < 0) return false;
        value = value * 16 + d;
        if (!source.advanceImpl() && i < 3) return false;
    }
    if (value == 0) value = 0x3F;  // a NUL would end the captured C string
    return true;
}

bool JsonUtility::undecorate(lex::LexSource& source, int& codePoint, bool capture) {
    if (source.state < 0) return false;
    int c = source.ch;
    if (detail::endsString(c)) return false;
    if (capture && source.captureRoom() < 4) {
        source.state = lex::LEX_STATE_OUT_OF_MEMORY;
        return false;
    }
    if (c != '\\') {
        codePoint = c;
        if (capture) source.appendCodePoint(c);  // room was made sure of above
        source.advanceImpl();
        return true;
    }
    // Inside an escape a false result tells why in `codePoint`: 0 when the
    // input ended or the source failed, else what was wrong with it.
    codePoint = 0;
    if (!source.advanceImpl()) return false;
    switch (source.ch) {
        case '"':
        case '/':
        case '\\': codePoint = source.ch; break;
        case 'b': codePoint = 8; break;
        case 'f': codePoint = 12; break;
        case 'n': codePoint = 10; break;
        case 'r': codePoint = 13; break;
        case 't': codePoint = 9; break;
        case 'u': {
            if (!source.advanceImpl()) return false;
            if (!decodeUnicodeEscape(source, codePoint))
                return malformedEscape(source, codePoint, JSON_ESCAPE_INVALID);
            if (codePoint >= 0xDC00 && codePoint <= 0xDFFF) {
                return malformedEscape(source, codePoint, JSON_ESCAPE_LONE_SURROGATE);
            }
            if (codePoint >= 0xD800 && codePoint <= 0xDBFF) {
                // A high surrogate pairs with a low surrogate escape right
                // after it, and with nothing else.
                if (source.ch != '\\') return malformedEscape(source, codePoint, JSON_ESCAPE_LONE_SURROGATE);
                if (!source.advanceImpl()) return false;
                if (source.ch != 'u') return malformedEscape(source, codePoint, JSON_ESCAPE_LONE_SURROGATE);
                if (!source.advanceImpl()) return false;
                int low;
                if (!decodeUnicodeEscape(source, low))
                    return malformedEscape(source, codePoint, JSON_ESCAPE_INVALID);
                if (low < 0xDC00 || low > 0xDFFF)
                    return malformedEscape(source, codePoint, JSON_ESCAPE_LONE_SURROGATE);
                codePoint = codePoint * 1024 + low - 0x35FDC00;
            }
            return capture ? source.capture(codePoint) : true;
        }
        default:
            return malformedEscape(source, codePoint, JSON_ESCAPE_INVALID);  // the source stays on the letter
    }
    if (capture && !source.capture(codePoint)) return false;
    source.advanceImpl();
    return true;
}

bool JsonUtility::skipStringPart(lex::LexSource& source, bool consumeQuote) {
    if (source.state == source.initialState && !source.advanceImpl()) return false;
    // PERF NOTE: the same steps over the bytes the source holds, without a
    // call each; where one cannot be taken there, the loop below does it
    // all from the start.
    detail::ByteWalker walker(source);
    if (walker.valid() && walker.passString(consumeQuote)) {
        walker.commit();
        return true;
    }
    if (source.ch == '"' && source.hasCurrent()) {
        if (consumeQuote) source.advanceImpl();
        return true;
    }
    for (;;) {
        if (!source.skipToAny("\"\\")) return false;
        if (source.ch == '"') {
            // End of input right after the closing quote ends the string
            // well; only a failure of the source is an error.
            return !consumeQuote || source.advanceImpl() || source.state == lex::LEX_STATE_EOF;
        }
        // The escaped character is passed over unread, but a NUL is no
        // character of a string: the source stays on it.
        if (!source.advanceImpl() || source.ch == 0 || !source.advanceImpl()) return false;
    }
}

}  // namespace json
