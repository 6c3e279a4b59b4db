// The literals true, false and null taken straight from the bytes a source
// holds.
#pragma once

#include "InPlaceToken.h"
#include "json/JsonLexState.h"
#include "lex/LexSource.h"

namespace json {
namespace detail {

// The literal whose first letter is `c`: its other letters, and the step
// and status lexLiteral ends it with.
struct LiteralForm {
    const char* rest;
    unsigned n;  // letters after the first
    unsigned char status;
    unsigned char step;
};

inline bool literalForm(int c, LiteralForm& f) {
    switch (c) {
        case 't': f = {"rue", 3, JSON_LEX_TRUE, 8}; return true;
        case 'f': f = {"alse", 4, JSON_LEX_FALSE, 13}; return true;
        case 'n': f = {"ull", 3, JSON_LEX_NULL, 4}; return true;
        default: return false;
    }
}

// PERF NOTE: a literal in one compare, where the source holds it and the
// character after it and the capture buffer has room for it. The result is
// what lexLiteral's steps would leave: the letters captured, `status` set
// with `step` on the literal's final step, the source on the character
// after it. Anything else (another word, a literal cut by the end of the
// bytes held or by the buffer's end, a non-ASCII character after it)
// returns false with nothing changed, and lexLiteral takes it a letter at
// a time.
// With `delimited` it also returns false unless whitespace, a comma or a
// closing bracket follows, so that a caller with stricter rules for what
// follows can leave a literal run into other letters to the general path.
inline bool lexLiteralInPlace(
    lex::LexSource& s, JsonLexState& st, const InPlaceToken& token, bool delimited) {
    LiteralForm f;
    if (!literalForm(s.ch, f)) return false;
    const unsigned long long n = f.n;
    const char* const rest = f.rest;
    const char* const p = token.first();
    if (token.end != nullptr && static_cast<unsigned long long>(token.end - p) < n + 1) return false;
    // In a text every byte compared is there: the ones before it matched,
    // so none of them was its NUL.
    for (unsigned long long i = 0; i < n; ++i) {
        if (p[i] != rest[i]) return false;
    }
    const auto after = static_cast<unsigned char>(p[n]);
    if (after == 0 || after >= 0x80 || (delimited && !endsScalar(after))) return false;
    if (!InPlaceToken::fits(s, n)) return false;
    token.take(s, n);
    st.step = f.step & 0x0F;
    st.status = f.status & 0x03;
    return true;
}

inline bool lexLiteralInPlace(lex::LexSource& s, JsonLexState& st, bool delimited = false) {
    InPlaceToken token;
    return token.open(s) && lexLiteralInPlace(s, st, token, delimited);
}

}  // namespace detail
}  // namespace json
