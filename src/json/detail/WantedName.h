// Decoding of a wanted field name (caller's UTF-8) one code point at a time,
// for comparison with a document's decoded field name.
#pragma once

#include "ByteRuns.h"
#include "ByteWalker.h"
#include "json/JsonUtility.h"
#include "lex/LexSource.h"

namespace json {
namespace detail {

// The next code point of `p` into `cp`, advancing `p`; false at the end of
// the name and for bytes that cannot begin a character or a sequence cut by
// the NUL (such a name matches nothing from there on).
inline bool nextWanted(const char*& p, int& cp) {
    const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
    unsigned c = u[0];
    if (c == 0) return false;
    if (c < 0x80) {
        cp = static_cast<int>(c);
        ++p;
        return true;
    }
    int n;
    if ((c & 0xE0) == 0xC0) {
        n = 1;
        c &= 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        n = 2;
        c &= 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        n = 3;
        c &= 0x07;
    } else {
        return false;
    }
    for (int i = 1; i <= n; ++i) {
        if ((u[i] & 0xC0) != 0x80) return false;  // includes the NUL
        c = (c << 6) | (u[i] & 0x3F);
    }
    cp = static_cast<int>(c);
    p += n + 1;
    return true;
}

// Whether the document's code point `cp` is the next of the wanted name;
// advances the name past it when it is.
inline bool matchWanted(const char*& p, int cp) {
    const char* q = p;
    int want;
    if (!nextWanted(q, want) || want != cp) return false;
    p = q;
    return true;
}

// undecorate(s, cp, false), with the characters that stand for themselves
// taken inline.
inline bool nameCharacter(lex::LexSource& s, int& cp) {
    const int c = s.ch;
    if (s.state >= 0 && !endsString(c) && c != '\\') {
        cp = c;
        s.advanceImpl();
        return true;
    }
    return JsonUtility::undecorate(s, cp, false);
}

// How comparing a document's name with a wanted name ended.
enum class NameComparison {
    AT_QUOTE,    // every character matched up to the closing quote (still current)
    DIFFERS,     // a character differs; the rest of the name is still to pass
    UNREADABLE,  // a raw NUL, line feed, carriage return or malformed escape
    CUT,         // the input ended or the source failed inside the name
};

// Reads the name after its opening quote, one decoded character at a time,
// while it matches `wanted`, which is advanced past what matched. Nothing is
// captured. A plain character that differs stays current: the character
// after it is never decoded, so that the rest of the name is crossed as raw
// bytes, as a pass that never decoded it crosses them.
inline NameComparison compareName(lex::LexSource& s, const char*& wanted) {
    while (!(s.state == lex::LEX_STATE_OK && s.ch == '"')) {
        const int c = s.ch;
        if (s.state == lex::LEX_STATE_OK && !endsString(c) && c != '\\') {
            if (!matchWanted(wanted, c)) return NameComparison::DIFFERS;
            s.advanceImpl();
            continue;
        }
        int cp;
        if (!JsonUtility::undecorate(s, cp, false)) {
            return s.state <= lex::LEX_STATE_EOF ? NameComparison::CUT : NameComparison::UNREADABLE;
        }
        if (!matchWanted(wanted, cp)) return NameComparison::DIFFERS;
    }
    return NameComparison::AT_QUOTE;
}

// How a name compared in place ended.
enum class InPlaceName {
    PASSED,   // it differs; the rest of the string has been passed
    MATCHED,  // every character matched the whole wanted name; on the closing quote
    REFUSED,  // a prefix of the wanted name, an escape, or the end of the bytes held
};

// compareName, from the first character of a name, for as long as the name
// stays plain; a differing character leaves the rest of the string to pass.
// A character that cannot be part of a name (NUL, line feed, carriage
// return) is passed the same way with `passUnreadable`, as the seek does,
// and refused otherwise.
inline InPlaceName compareInPlace(ByteWalker& w, const char* wanted, bool passUnreadable) {
    for (;;) {
        const int c = w.ch();
        if (c == '"') return *wanted == '\0' ? InPlaceName::MATCHED : InPlaceName::REFUSED;
        if (c == '\\') return InPlaceName::REFUSED;
        if (c == 0 || c == '\n' || c == '\r') {
            if (!passUnreadable) return InPlaceName::REFUSED;
            break;
        }
        // As compareName: a differing character stays current.
        if (!matchWanted(wanted, c)) break;
        if (!w.advance()) return InPlaceName::REFUSED;
    }
    return w.passString() ? InPlaceName::PASSED : InPlaceName::REFUSED;
}

}  // namespace detail
}  // namespace json
