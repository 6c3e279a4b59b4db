// Numbers and the literals true, false and null.
#include "detail/NumberDigits.h"
#include "json/JsonUtility.h"

namespace json {

namespace {

// Consumes the current character: capture, then advance. An end of input is
// not a failure here (the token may end with the input); a closed or failed
// source is, and then `step` keeps its old value.
inline bool consume(lex::LexSource& source, JsonLexState& s, unsigned nextStep) {
    if (!source.capture(source.ch)) return false;
    if (!source.advanceImpl() && source.state < lex::LEX_STATE_EOF) return false;
    s.step = nextStep & 0x0F;
    return true;
}

inline bool atEnd(const lex::LexSource& source) {
    return source.state < 0 && source.state != source.initialState;
}

// Captures the offending character (the result does not matter) and stops.
// At end there is no character to show.
inline bool reject(lex::LexSource& source) {
    if (!atEnd(source)) source.capture(source.ch);
    return false;
}

}  // namespace

bool JsonUtility::lexNumber(lex::LexSource& source, JsonLexState& s) {
    if (source.state == source.initialState && !source.advanceImpl()) return false;
    const bool end = atEnd(source);
    const int c = end ? -1 : source.ch;
    const auto digit = static_cast<unsigned>(c - '0');
    switch (s.step) {
        case 0:
            s.status = JSON_LEX_NONE;
            s.negative = 0;
            s.overflow = 0;
            s.notation = JSON_NOTATION_PLAIN;
            s.truncated = 0;
            s.exponent = 0;
            s.scale = 0;
            s.significand = 0;
            s.real = 0.0;
            s.integer = 0;
            if (c == '-') {
                if (!consume(source, s, 1)) return false;
                s.negative = 1;
                return true;
            }
            [[fallthrough]];
        case 1:
            if (c == '0') return consume(source, s, 2);
            if (c >= '1' && c <= '9') {
                if (!consume(source, s, 8)) return false;
                s.significand = digit;
                return true;
            }
            return reject(source);
        case 2:
        case 8:
            if (s.step == 8 && digit <= 9) {
                if (!consume(source, s, 8)) return false;
                detail::addIntegerDigit(s, digit);
                return true;
            }
            if (c == 'e' || c == 'E') {
                if (!consume(source, s, 5)) return false;
                s.notation = JSON_NOTATION_EXPONENT;
                return true;
            }
            if (c == '.') {
                if (!consume(source, s, 3)) return false;
                s.notation = JSON_NOTATION_FRACTION;
                return true;
            }
            s.status = JSON_LEX_INTEGER;
            return false;
        case 3:
        case 4:
            if (digit <= 9) {
                if (!consume(source, s, 4)) return false;
                detail::addFractionDigit(s, digit);
                return true;
            }
            if (s.step == 3) return reject(source);
            if (c == 'e' || c == 'E') {
                if (!consume(source, s, 5)) return false;
                s.notation = JSON_NOTATION_EXPONENT;
                return true;
            }
            s.status = JSON_LEX_REAL;
            return false;
        case 5:
            if (c == '+') return consume(source, s, 6);
            if (c == '-') {
                s.notation = JSON_NOTATION_NEGATIVE_EXPONENT;
                return consume(source, s, 6);
            }
            [[fallthrough]];
        case 6:
        case 7:
            if (digit <= 9) {
                if (!consume(source, s, 7)) return false;
                detail::addExponentDigit(s, digit);
                return true;
            }
            if (s.step == 7) {
                s.status = JSON_LEX_REAL;
                return false;
            }
            return reject(source);
        default: return reject(source);
    }
}

bool JsonUtility::lexLiteral(lex::LexSource& source, JsonLexState& s) {
    // Per step: the letter expected, or 0 for a final step with its status.
    static constexpr char expected[16] = {0, 'u', 'l', 'l', 0, 'r', 'u', 'e', 0, 'a', 'l', 's', 'e', 0, 0, 0};
    static constexpr unsigned char finalStatus[16] = {
        0, 0, 0, 0, JSON_LEX_NULL, 0, 0, 0, JSON_LEX_TRUE, 0, 0, 0, 0, JSON_LEX_FALSE, 0, 0};
    const unsigned step = s.step;
    if (finalStatus[step] != 0) {
        s.status = finalStatus[step];
        return false;
    }
    const int c = atEnd(source) ? -1 : source.ch;
    if (step == 0) {
        if (c == 'n') return consume(source, s, 1);
        if (c == 't') return consume(source, s, 5);
        if (c == 'f') return consume(source, s, 9);
        return reject(source);
    }
    if (step >= 14 || c != expected[step]) return reject(source);
    return consume(source, s, step + 1);
}

}  // namespace json
