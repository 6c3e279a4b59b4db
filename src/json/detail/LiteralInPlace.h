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

// The byte after the literal `f` whose other letters should start at `p`
// (held up to `end`; null: a text that ends at its NUL), where they are
// there and it is one the source holds and ASCII; else 0. In a text every
// byte compared is there: the ones before it matched, so none of them was
// its NUL.
inline unsigned literalEnd(const char* p, const char* end, const LiteralForm& f) {
    if (end != nullptr && static_cast<unsigned long long>(end - p) < f.n + 1) return 0;
    for (unsigned i = 0; i < f.n; ++i) {
        if (p[i] != f.rest[i]) return 0;
    }
    const auto after = static_cast<unsigned char>(p[f.n]);
    return after < 0x80 ? after : 0;
}

// The lexer's state as lexLiteral leaves it at the literal's end.
inline void endLiteral(JsonLexState& st, const LiteralForm& f) {
    st.step = f.step & 0x0F;
    st.status = f.status & 0x03;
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
    const unsigned after = literalEnd(token.first(), token.end, f);
    if (after == 0 || (delimited && !endsScalar(after))) return false;
    if (!InPlaceToken::fits(s, f.n)) return false;
    token.take(s, f.n);
    endLiteral(st, f);
    return true;
}

inline bool lexLiteralInPlace(lex::LexSource& s, JsonLexState& st, bool delimited = false) {
    InPlaceToken token;
    return token.open(s) && lexLiteralInPlace(s, st, token, delimited);
}

}  // namespace detail
}  // namespace json
