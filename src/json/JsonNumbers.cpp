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
    const int c = atEnd(source) ? -1 : source.ch;
    if (s.step == 0) detail::startNumber(s);
    unsigned next = 0;
    switch (detail::numberMove(s, c, next)) {
        case detail::NumberMove::TAKE:
            if (!consume(source, s, next)) return false;
            detail::takeNumberCharacter(s, c, next);
            return true;
        case detail::NumberMove::END: return false;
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
